// Keyed configuration files: the sectioned "[section]" / "option=value" text files in which the
// suite keeps client records and settings. The reading rules are shared with the suite's other
// programs, so they are a file format; every file the writer here produces reads back under them.
#pragma once

#include "clients/outcome.hpp"

#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace clients {

// "section.option" (both lower-cased by the readers) -> value, plus "__filename" -> the path a
// mapping was loaded from. A key without a dot other than "__filename" is misnamed, and so is
// one whose only dot is its first character (it names no section).
using Mapping = std::map<std::string, std::string>;

// Group -> members, in the mapping's key order.
using GroupMap = std::map<std::string, std::vector<std::string>>;

// The file cannot be opened for reading; the text is "no config file", and `reason` says why in
// the system's words.
struct ConfigFileMissing : std::runtime_error {
    explicit ConfigFileMissing(std::string why = {})
        : std::runtime_error("no config file"), reason(std::move(why)) {}
    std::string reason;
};

// The text breaks the reading rules: a missing first section header, bad lines (every one is
// named), or a reference that cannot be resolved.
struct ConfigParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The writer cannot put the mapping into the keyed form so that it reads back as it is: a
// section or option name that the reading rules would take otherwise, or a value they would
// change. The text names the section and the option; nothing has been written.
struct ConfigUnwritable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the file at `path` (found without regard to letter case) on top of a copy of `start`,
// and adds "__filename" -> `path` as passed. Throws ConfigFileMissing or ConfigParseError.
Mapping LoadConfig(const std::string& path, const Mapping& start = {});

// The same over text held in memory, without "__filename". Throws ConfigParseError.
Mapping LoadConfigString(std::string_view text, const Mapping& start = {});

// Reads the first 100000 bytes of a file of option lines without any section header into
// option -> value on top of a copy of `start`; options under headers the file has are left out.
// A file that cannot be opened gives the copy. Throws ConfigParseError.
Mapping LoadSingleConfig(const std::string& path, const Mapping& start = {});

// Groups the keys that hold a dot. Without `count` (or when it exceeds the key's number of
// dot-separated parts) the group is the key up to its last dot; otherwise the first count + 1
// parts. The member is the rest.
GroupMap MakesXdict(const Mapping& mapping, std::optional<std::size_t> count = std::nullopt);

// The value of `key`, or nothing when the mapping has no such key.
std::optional<std::string> value_of(const Mapping& mapping, const std::string& key);

// Orders texts by their leading decimal number, numbers before texts, texts byte by byte:
// -1, 0 or 1. Equal numbers are equal whatever follows them ("14" and "14m").
int numsort(std::string_view a, std::string_view b);

// Whether the reader skips `line`: empty or whitespace only, first character "#" or ";", or a
// first word "rem" in any letter case.
bool _iscommentline(std::string_view line);

// Key order of the leftover phase of the writer; sections and options are written in byte order
// unless the sections are to follow their leading numbers.
enum class SortMode {
    bytes,   // byte order
    numeric, // sections by leading number (numsort), each section's options in byte order
};

// Writes `mapping` to `out` and returns the number of misnamed keys (never written). When the
// mapping has "__filename", the lines of that file are merged: its comments and the order of its
// sections and options are kept, values are replaced in place, options and sections the mapping
// no longer holds are dropped. Everything left is appended afresh, each section after an empty
// line. A value holding line breaks is written as continuation lines, and so is one whose first
// line the reader would cut or change after the "=" (" ;", two double quotes). A key with more
// than one dot is cut at its first dot where the two parts read back as its section and option,
// else at the next such dot. The text reads back as the mapping (names in lower case, values
// without surrounding blanks) or nothing is written and ConfigUnwritable is thrown. Stream failures
// throw.
int WriteConfigFD(std::ostream& out, const Mapping& mapping, SortMode sort = SortMode::bytes);

// What WriteConfig came to: `done` (with the number of misnamed keys, never written),
// `no_target` or `not_written`, and why.
struct ConfigWritten {
    Outcome outcome = Outcome::done;
    std::string reason;
    int misnamed = 0;
    bool ok() const { return outcome == Outcome::done; }
};

// Writes `mapping` afresh (no merge) to `newname`, or, without one, in place of the file named
// by its "__filename": the new content goes to that path followed by "$$" and then replaces the
// file in one step, so a failure leaves the old file whole. A mapping that the keyed form cannot
// hold is `not_written`, the file left as it was. A symbolic link in the file's place
// is followed only when it leads into the folder `links_within` (the client data folder, for a
// client's files); one that leads out of it is not written through.
ConfigWritten WriteConfig(const Mapping& mapping, const std::string& links_within,
                          const std::optional<std::string>& newname = std::nullopt,
                          SortMode sort = SortMode::bytes);

} // namespace clients

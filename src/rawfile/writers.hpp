// Writers of raw recording files: the client fields of a header, a trimmed copy for a study
// data pool, and whole files built from sample values (demonstration and test recordings).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rawfile {

// Scale factor written, and divided out of the values, when the caller gives none.
constexpr double DUMMYSCALEFACTOR = 0.06904;

// Sites of the first four channels when the caller names none.
extern const std::vector<std::string> DEFAULT_SITES;

// Result codes of writeheader and MakeRawPartial.
enum WriteResult {
    WRITE_OK = 0,
    WRITE_CANNOT_OPEN = 1,     // cannot open for update (MakeRawPartial: the old file, for reading)
    WRITE_NO_HEADER = 2,       // header cannot be read
    WRITE_BAD_HEADER = 3,      // header cannot be unpacked
    WRITE_NOT_RAWD = 4,        // filetype is not "RAWD"
    WRITE_BAD_FORMAT = 5,      // format not accepted
    WRITE_CANNOT_WRITE = 6,    // the new file cannot be written: it exists, or making, writing,
                               // flushing or naming it failed
    WRITE_BAD_RANGE = 7,       // last sample before the first one
    PARTIAL_SHORT_BLOCK = 10,  // a channel's first block head cannot be read
    PARTIAL_EMPTY_BLOCK = 11,  // a channel's first block has length 0
    PARTIAL_OUT_OF_RANGE = 12, // the old file does not hold every sample of the range
    PARTIAL_DAMAGED = 13,      // a chain or the fixed part of the old file is damaged, or the file
                               // changed while it was copied
};

// Replaces the client code and name of the header at `path` (NUL-filled or cut to 32 and 64
// bytes). `protocol` is not used.
WriteResult writeheader(std::string_view path, std::string_view clientcode,
                        std::string_view clientname, std::string_view protocol = {});

// What a trimmed copy came to.
struct PartialResult {
    WriteResult code = WRITE_OK;
    std::string reason; // for a failure: what was wrong, in the system's words where it spoke
};

// Writes `newpath` as a copy of the recording `oldpath` for a study data pool: its client named
// "STDYDATAPOOL" with the last 60 characters of `oldpath`, and, given a first sample, every
// channel keeping the samples first..last (clock ticks; a channel of sample-rate divisor d keeps
// samples first / d on, (last - first + 1) / d of them) wherever they lie in its chain of
// blocks, and every amplitude stream the frames of the same stretch of time. The copy is laid
// out anew in the old file's format: the fixed part, the control blocks as they are, then one
// block per channel and one per stream; an embedded summary is not carried over.
// Every chain is checked, and a range the old file does not hold refused, before anything is
// written. `oldpath` is only read; `newpath` gets its name only once it is complete and on the
// disk, never over an existing file, and a failed copy leaves nothing behind. Memory holds a
// few pieces of 256 KiB and the block offsets of one chain at a time, whatever the range.
PartialResult MakeRawPartial(std::string_view newpath, std::string_view oldpath,
                             std::optional<std::uint32_t> first = std::nullopt,
                             std::uint32_t last = 0);

// The same for whole seconds at the old file's clock rate: from second `from` up to, not
// including, second `to`.
PartialResult MakeRawPartialSeconds(std::string_view newpath, std::string_view oldpath,
                                    std::uint32_t from, std::uint32_t to);

// The client of a recording built by create_pseudo_file.
struct UserRecord {
    std::string clientcode = "DEMO0001";
    std::string clientname = "Demonstration Client";
    std::uint32_t birthdate = 723181; // 1981-01-01
    std::string sex = "F";            // its first character is stored
};

// Writes a whole recording: format 110 for more than 2 channels, else 106; an odd channel count
// is made even by repeating the last channel; every channel is written with the first one's
// length (shorter ones filled up with 0). Channels that do not fit the descriptor table (none,
// or more than 16) give no file.
enum PseudoResult {
    PSEUDO_WRITTEN = 0,
    PSEUDO_NOT_WRITTEN = 1, // the channels do not fit, or the file cannot be created or written
};
PseudoResult
create_pseudo_file(std::string_view path, std::uint16_t clockrate,
                   std::vector<std::vector<double>> channels, std::string_view comment = "",
                   const std::vector<std::string>& sites = DEFAULT_SITES,
                   const std::optional<std::vector<double>>& scalefactors = std::nullopt,
                   const UserRecord& user = UserRecord{});

// One control block (next offset 0): a text mark with `comment` when it is not empty, then one
// site record per site (action 0x4000 + i), all at time 0.
std::string _makecb(std::string_view comment, const std::vector<std::string>& sites);

// One data block (next offset 0) of `values`, each divided by `scalefactor` when one is given,
// truncated toward zero and clamped to the i16 range.
std::string _reformat(std::optional<double> scalefactor, const std::vector<double>& values);

} // namespace rawfile

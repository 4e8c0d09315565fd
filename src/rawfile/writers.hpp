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

// How writeheader and MakeRawPartial ended, numbered as the suite numbers their result codes.
enum class WriteOutcome {
    ok = 0,
    cannot_open = 1,   // cannot open for update (MakeRawPartial: the old file, for reading)
    no_header = 2,     // header cannot be read
    bad_header = 3,    // header cannot be unpacked
    not_rawd = 4,      // filetype is not "RAWD"
    bad_format = 5,    // format not accepted
    cannot_write = 6,  // the new file cannot be written: it exists, or making, writing, flushing
                       // or naming it failed
    bad_range = 7,     // last sample before the first one
    short_block = 10,  // a channel's first block head cannot be read
    empty_block = 11,  // a channel's first block has length 0
    out_of_range = 12, // the old file does not hold every sample of the range
    damaged = 13,      // a chain or the fixed part of the old file is damaged, or the file
                       // changed while it was copied
};

// The result code callers and the command line show.
constexpr int code(WriteOutcome outcome) { return static_cast<int>(outcome); }

// What a write came to: its outcome and, for a failure, what was wrong, in the system's words
// where it spoke.
struct WriteResult {
    WriteOutcome outcome = WriteOutcome::ok;
    std::string reason;
    bool ok() const { return outcome == WriteOutcome::ok; }
};

// Replaces the client code and name of the header at `path` (NUL-filled or cut to 32 and 64
// bytes). `protocol` is not used.
WriteResult writeheader(std::string_view path, std::string_view clientcode,
                        std::string_view clientname, std::string_view protocol = {});

// Writes `newpath` as a copy of the recording `oldpath` for a study data pool: its client named
// "STDYDATAPOOL" with the last 60 characters of `oldpath`, and, given a first sample, every
// channel keeping the samples first..last (clock ticks; a channel of sample-rate divisor d keeps
// samples first / d on, (last - first + 1) / d of them) wherever they lie in its chain of
// blocks, and every amplitude stream the frames of the same stretch of time. The copy is laid
// out anew in the old file's format: the fixed part (below format 110 with the whole extra
// header as the readers read it, 60 bytes at 570), the control blocks as they are, then one
// block per channel and one per stream; an embedded summary is not carried over.
// Every chain is checked, and a range the old file does not hold refused (any range, when no
// channel and no stream has blocks), before anything is written. `oldpath` is only read; `newpath`
// gets its name only once it is complete and on the disk, never over an existing file, and a failed
// copy leaves nothing behind. Memory holds a few pieces of 256 KiB and the block offsets of one
// chain at a time, whatever the range.
WriteResult MakeRawPartial(std::string_view newpath, std::string_view oldpath,
                           std::optional<std::uint32_t> first = std::nullopt,
                           std::uint32_t last = 0);

// The same for whole seconds at the old file's clock rate: from second `from` up to, not
// including, second `to`.
WriteResult make_raw_partial_seconds(std::string_view newpath, std::string_view oldpath,
                                     std::uint32_t from, std::uint32_t to);

// The client of a recording built by create_pseudo_file.
struct UserRecord {
    std::string clientcode = "DEMO0001";
    std::string clientname = "Demonstration Client";
    std::uint32_t birthdate = 723181; // 1981-01-01
    std::string sex = "F";            // its first character is stored
};

// How writing a pseudo-file ended, numbered as the suite numbers create_pseudo_file's result.
enum class PseudoOutcome {
    written = 0,
    not_written = 1, // the channels do not fit, or the file cannot be created or written
};

struct PseudoResult {
    PseudoOutcome outcome = PseudoOutcome::written;
    std::string reason; // why not written
    bool ok() const { return outcome == PseudoOutcome::written; }
};

// Writes a whole recording: format 110 for more than 2 channels, else 106; an odd channel count
// is made even by repeating the last channel; every channel is written with the first one's
// length (shorter ones filled up with 0). Channels that do not fit the descriptor table (none,
// or more than 16) give no file.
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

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
    WRITE_CANNOT_OPEN = 1,     // cannot open for update
    WRITE_NO_HEADER = 2,       // header cannot be read
    WRITE_BAD_HEADER = 3,      // header cannot be unpacked
    WRITE_NOT_RAWD = 4,        // filetype is not "RAWD"
    WRITE_BAD_FORMAT = 5,      // format not accepted
    WRITE_CANNOT_COPY = 6,     // the copy cannot be made: the new path exists, or a copy failed
    WRITE_BAD_RANGE = 7,       // last sample before the first one
    PARTIAL_SHORT_BLOCK = 10,  // a channel's first block head cannot be read
    PARTIAL_EMPTY_BLOCK = 11,  // a channel's first block has length 0
    PARTIAL_OUT_OF_RANGE = 12, // the kept samples reach past a channel's first block
};

// Replaces the client code and name of the header at `path` (NUL-filled or cut to 32 and 64
// bytes). `protocol` is not used.
WriteResult writeheader(std::string_view path, std::string_view clientcode,
                        std::string_view clientname, std::string_view protocol = {});

// Copies `oldpath` to `newpath`, names the copy's client "STDYDATAPOOL" with the last 60
// characters of `oldpath`, and, given a first sample, trims each channel's first data block to
// the samples first..last (at the channel's sample-rate divisor) by writing a new block head in
// front of the kept range; that block ends the copy's chain, and a range reaching past it is
// refused. Returns a WriteResult; with several failing channels the last one's.
// `oldpath` is only read. An existing `newpath` is never replaced, and a copy whose header
// rewrite or trim failed is removed again.
WriteResult MakeRawPartial(std::string_view newpath, std::string_view oldpath,
                           std::optional<std::uint32_t> first = std::nullopt,
                           std::uint32_t last = 0);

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

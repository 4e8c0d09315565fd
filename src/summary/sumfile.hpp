// Summary files (.SUM): the session records, the block decoders, the reader that builds a
// session, and the light header operations that date a file and rewrite its identity.
#pragma once

#include "summary/decoders.hpp"
#include "summary/records.hpp"

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace summary {

// The highest version the reader knows, and every version it accepts.
constexpr int headerversion = 118;
constexpr std::array<int, 8> validversions = {104, 106, 108, 110, 112, 114, 116, 118};
bool is_valid_version(int version);

constexpr std::size_t HEADER_SIZE = 292;
constexpr std::size_t HEADER118_SIZE = 81;
constexpr int HOLD_TIME = 10;    // seconds within which like events collapse into one
constexpr int MAX_PERIODS = 128; // later period blocks are skipped
constexpr int PERIOD_END_MAX = 5398;
constexpr int PERIOD_START_MAX = 5396;
constexpr int MIN_SECONDS = 3; // a shorter data run gives no session

// Why a load gave no session. Several reasons share one message, so callers that must tell them
// apart look here.
enum class SumFailure {
    none,
    cannot_open,           // the file cannot be opened
    header_unreadable,     // the header cannot be read
    short_header,          // the file ends inside the header
    not_sumd,              // the magic is not "SUMD"
    bad_version,           // a version not accepted
    no_streams,            // a stream count of 0 or below
    short_format_string,   // fewer format letters than streams
    bad_date,              // a day or time the calendar does not hold
    extension_unreadable,  // the header extension of 118 cannot be read
    short_extension,       // the file ends inside the header extension
    block_head_unreadable, // a block head cannot be read
    short_block_head,      // the file ends inside a block head
    block_unreadable,      // a block cannot be read
    incomplete_block,      // a block's size reaches past the end of the file or into its head
    undecodable_block,     // a block's payload cannot be decoded
    no_data,               // no DATA block
    too_short,             // fewer than MIN_SECONDS of data
};

// The outcome of one load: a whole session, or nothing and the reason. `error` is the message
// printed at a non-zero print level (without the trailing line end); a data run under
// MIN_SECONDS, which prints nothing, gives "*****data length below 3".
struct SumLoad {
    std::optional<SumFile> session;
    std::string error;
    SumFailure reason = SumFailure::none;
};

// Loads the summary that starts `baseposition` bytes into `in`, a stream opened in binary mode.
// `details` false skips AVERAGE blocks. `prt` 0 prints nothing; 1 and above print the failure
// message and a trace on standard output; 3 and above also trace each block read and let a
// DecodeError reach the caller after its message. The stream belongs to the caller, which closes
// it; every load is independent of the ones before it.
SumLoad load_sum_file(std::istream& in, bool details = true, int prt = 0,
                      const std::string& filename = "", std::uint64_t baseposition = 0);

// load_sum_file(in, false, 0, filename) without the per-second records: the same files load,
// with the same header, periods, events and `number_seconds`, and the same files fail, with the
// same reason and message; but `seg`, `pct`, `avg`, `periph` and `zscore` stay empty, so that
// the memory a load takes does not grow with the session's length. For callers that need the
// periods and thresholds alone.
SumLoad load_sum_outline(std::istream& in, const std::string& filename = "");

// load_sum_file() of an open stream, the session alone.
std::optional<SumFile> get_sum_file_fd(std::istream& in, bool details = true, int prt = 0,
                                       const std::string& filename = "",
                                       std::uint64_t baseposition = 0);

// Opens `filename` read-only and loads it as a stand-alone summary; the file is closed again
// before this returns. An unopenable file gives "*****unable to open" and the name.
SumLoad load_sum_file(const std::string& filename, bool details = true, int prt = 0);
std::optional<SumFile> get_sum_file(const std::string& filename, bool details = true, int prt = 0);

// Merges runs of per-second records, in the order given, into one run: a gap between runs is
// filled with copies of the last record before it; a run that overlaps is appended as it is; a
// run without records adds nothing. The merged run keeps the first run's start and type and is
// returned as a list of one.
std::vector<DataSeg> combine_possible_segments(const std::vector<DataSeg>& runs);

// The number of records combine_possible_segments() gives for runs of these extents.
std::size_t merged_records(const std::vector<RunExtent>& runs);

// -1, 0 or 1 as a's start is before, at or after b's.
int evtime_sort(const EventSeg& a, const EventSeg& b);

// Collapses bursts of like THRESH, FREQ, SCALE, SITE and MODE events within HOLD_TIME seconds of
// the burst's first one into its last one placed at the first one's second, then orders all
// events by second, keeping the order of events on the same second.
std::vector<EventSeg> collapse_events(const std::vector<EventSeg>& events);

// A session converted from the suite's older summary form: per period a heading value, a length
// in seconds, a third value and one (x, value) pair per band.
struct OldPeriodEntry {
    double head = 0;
    int length = 0;
    double third = 0;
    std::vector<std::pair<double, double>> pairs;
};
struct OldSession {
    std::vector<OldPeriodEntry> perlist;
    std::size_t bands = 0;
    std::vector<std::vector<double>> data;
};

// Builds per-second rows for an old-form session, stores them in `fobj.data` and returns them:
// for each period a row of its heading value, the running second and its band values repeated
// length + 1 times; between periods a row of 0, the running second and the band values repeated
// 11 times. At `prt` 1 and above each period is traced. Throws std::out_of_range when a period has
// fewer pairs than `bands`.
std::vector<std::vector<double>> make_data(OldSession& fobj, int prt = 0);

// ---- Dating and identity (header only; these never load the whole session)

// "YYYY-MM-DD HH:MM" of a header's day number and seconds after midnight, or nothing when the
// day lies outside years 1 to 9999 or the time outside one day.
std::optional<std::string> date_time_text(std::uint32_t datecode, std::uint32_t timecode);

// The date and time of the summary file at `pathname` followed by its recorded length
// (" {%2d:%02d}", or "{err1}"/"{err2}" when the length cannot be measured), or nothing.
std::optional<std::string> sumdate(const std::string& pathname, int prt = 0);

// sumdate() of a summary read from `in` from its current position.
std::optional<std::string> sumdate_fd(std::istream& in, int prt = 0);

// The date and time text of summary file content held in memory, or nothing.
std::optional<std::string> sumdatefromstring(std::string_view data, int prt = 0);

// The length suffix measured from the stored sizes of the DATA blocks that follow; `in` stands
// just after the 292-byte header. `fmt` is the file version and `streams` its stream count.
std::string _sumlength(std::istream& in, int fmt, int streams);

// The outcome of writeheader; the values are the status codes the suite gives for them. On every
// failure the file is left as it was.
enum class HeaderRewrite {
    done = 0,
    cannot_write = 1, // not open for reading and writing, or the new copy not written
    read_error = 2,   // the file cannot be read
    short_header = 3, // the file ends inside the header
    not_sumd = 4,     // the magic is not "SUMD"
    bad_version = 5,  // a version not accepted
};

// Rewrites the protocol code, client identifier and client full name of a summary header; the
// rest of the file is kept byte for byte. The new content is written to a temporary file in the
// same folder and renamed over the old one.
HeaderRewrite writeheader(const std::string& filename, std::string_view id,
                          std::string_view fullname, std::string_view proto);

} // namespace summary

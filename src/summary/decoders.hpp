// Decoders of the block payloads of a summary file. Each takes the payload bytes and the block's
// timestamp, plus what its layout needs, and gives the decoded record. A payload that does not
// fit its layout throws DecodeError; the reader turns that into a failed load.
#pragma once

#include "summary/records.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace summary {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// At most this many per-second records are taken from one block (90 minutes).
constexpr std::size_t MAX_RECORDS = 5400;

// A fixed-width text field as a string: empty when its first byte is above 127, otherwise NULs
// become spaces and surrounding white space goes.
std::string nonull(std::string_view field);

// Per-second records of `count` s16 values each (count > 0).
DataSeg data_part(std::string_view payload, int timestamp, int count);

// Where data_part() would put its records, and how many, found without decoding a value; it
// fails where data_part() fails.
RunExtent data_extent(std::string_view payload, int timestamp, int count);

// Exactly `streams` u16 thresholds in hundredths.
EventSeg thresh_part(std::string_view payload, int timestamp, int streams);

// Exactly `streams` pairs of u16 band edges in thousandths of a hertz.
EventSeg freq_part(std::string_view payload, int timestamp, int streams);

// Exactly `streams` s16 scales in hundredths, truncated toward zero.
EventSeg scale_part(std::string_view payload, int timestamp, int streams);

// A site event (none when no valid site name is left) and the mode event every site block gives.
struct SiteParts {
    std::optional<EventSeg> site;
    EventSeg mode;
};
SiteParts site_part(std::string_view payload, int timestamp, int lowpass);

// Exactly 36 bytes: mode text and sixteen reward directions.
EventSeg mode_part(std::string_view payload, int timestamp);

// A u16 text length and the text.
EventSeg mark_part(std::string_view payload, int timestamp);

// What a period payload needs from the file it comes from. Site names found in the period are
// added to `allsitelist`.
struct PeriodContext {
    int streams = 0;
    int lowpass = 0;
    int version = 0;
    std::string formatstring;
    std::set<std::string>* allsitelist = nullptr;
};
// A period, or nothing when its leading word is above 128.
std::optional<Per> period_part(std::string_view payload, int timestamp, const PeriodContext& ctx);

// The records left after all-zero ones are dropped (nothing when none is left) and the kind word
// (0 when nothing is returned).
struct ZscoreParts {
    std::optional<DataSeg> run;
    int kind = 0;
};
ZscoreParts zscore_part(std::string_view payload, int timestamp, int version);

// One control record; its data is returned as stored. At `prt` 1 and above a record whose data
// begins with '{' is noted on standard output.
MiscRecord misc_part(std::string_view payload, int prt = 0);

} // namespace summary

// The records a loaded summary file lives in: the session, its training periods, its events and
// its runs of per-second records, and the block kind codes with their labels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace summary {

// Block kind codes of a summary file.
constexpr int SUM_DATA = 0;
constexpr int SUM_THRESH = 1;
constexpr int SUM_AVERAGE = 2;
constexpr int SUM_PERCENT = 3;
constexpr int SUM_FREQ = 4;
constexpr int SUM_SCALE = 5;
constexpr int SUM_SITE = 6;
constexpr int SUM_PERIOD = 7;
constexpr int SUM_MODE = 8;
constexpr int SUM_MARK = 9;
constexpr int SUM_PERIPH = 10;
constexpr int SUM_ZSCORE = 11;
// A mark kind with this bit set carries one control record of the raw file's kind.
constexpr int SUM_MISC = SUM_MARK | 256;

// Labels of the kinds, indexed by code; they become the `type_name` of events.
inline const std::array<std::string, 12> NAMES = {"DATA   ", "THRESH ", "AVERAGE", "PERCENT",
                                                  "FREQ   ", "SCALE  ", "SITE   ", "PERIOD ",
                                                  "MODE   ", "MARK   ", "PERIPH",  "ZSCORE"};

// One training period.
struct Per {
    int start = 0;      // first second (block timestamp); at most 5396 after a load
    int end = 0;        // last second, inclusive: start + delta_time - 1; at most 5398 after a load
    int delta_time = 0; // length in seconds as stored, never adjusted
    int delta_score = 0;
    int period_number = 0; // 1-based order of acceptance
    int overall_reward = 0;
    std::string gameused;
    std::vector<std::array<double, 5>>
        xdata; // four extra bands: ampl, percent, thresh, low Hz, high Hz
    std::vector<std::string> sitelist = {"Unknown"};
    std::vector<std::string> freqtext; // one band text per stream
    std::vector<double> ampl;          // per stream, microvolts
    std::vector<double> thresh;        // per stream, microvolts
    std::vector<double> percent;       // per stream
    std::optional<int> eyes;           // set by the timeline when it meets the period's END
};

// One event at a second of the session.
struct EventSeg {
    explicit EventSeg(int kind);

    int start = 0;
    int type;
    std::string type_name;                       // the kind's label; "BEGIN" or "END" for periods
    std::vector<double> thresh;                  // THRESH: microvolts, one per stream
    std::vector<int> reward_directions;          // MODE from a mode block: 16 values; else empty
    std::string feedbackmode;                    // MODE
    std::string markdata;                        // MARK
    std::vector<std::pair<double, double>> freq; // FREQ: (low, high) in hertz, one per stream
    std::vector<int> scale;                      // SCALE: one per stream
    std::vector<std::string> sites;              // SITE
    std::optional<std::size_t> period;           // period events: position of their Per in `per`
    int overall_reward = 0;                      // END events: the period's overall reward
};

// A run of per-second records, `width` values each, stored back to back.
struct DataSeg {
    int start = 0; // second of the first record
    int end = 0;   // second of the last record
    int type = -1; // SUM_DATA, SUM_AVERAGE, SUM_PERCENT, SUM_PERIPH or SUM_ZSCORE
    int width = 0; // values per record
    std::vector<std::int16_t> data;
    std::optional<int> kindcode; // z-score runs only: the block's kind word

    std::size_t records() const { return width > 0 ? data.size() / width : 0; }
    std::span<const std::int16_t> record(std::size_t i) const {
        return std::span<const std::int16_t>(data).subspan(i * width, width);
    }
};

// The seconds a run of per-second records covers and how many records it holds, without them.
struct RunExtent {
    int start = 0;
    int end = 0;
    std::size_t records = 0;
};

// One control record carried by a misc block.
struct MiscRecord {
    int action = 0;
    std::uint32_t time = 0; // raw-file frames
    std::string data;
};

// A loaded summary session.
struct SumFile {
    std::string fname;
    int version = 0;
    std::string uname;          // client's full name
    std::string ucode;          // client identifier
    std::uint32_t datecode = 0; // day 1 = 0001-01-01
    std::uint32_t timecode = 0; // seconds after midnight
    std::string datestring;     // YYYY-MM-DD
    std::string timestring;     // HH:MM
    std::string simpledate;     // "15 Jun 14"
    std::string formatstring = "CCIRI";
    int number_periods = 0;
    int number_seconds = 0; // records in seg[0]
    int number_streams = 0;
    int number_lowpass = 0;
    std::vector<DataSeg> seg; // the one merged DATA run
    std::vector<Per> per;
    std::vector<std::string> sitelist = {"Unknown"};
    std::vector<DataSeg> pct;
    std::vector<DataSeg> avg;
    std::vector<DataSeg> periph;
    std::vector<EventSeg> events; // collapsed, sorted by start
    std::vector<MiscRecord> misc;
    int has_total_in_percent = 0;
    int lcode = 0;
    std::string gameid;
    std::vector<DataSeg> zscore; // not merged
    int zscore_kind = 0;
    int number_periph = 0;
    std::array<double, 20> multiplier = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0,
                                         1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
};

inline EventSeg::EventSeg(int kind)
    : type(kind), type_name(kind >= 0 && kind < static_cast<int>(NAMES.size()) ? NAMES[kind] : "") {
}

} // namespace summary

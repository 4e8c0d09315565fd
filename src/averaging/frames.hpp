// The frames of a session as the report takes them: the raw file and its summary opened and
// checked in the report's order, the three amplitude streams, the frame range of each period,
// the threshold in force at a frame and the artifact rule with its hold-off. The report and the
// exports that show what it left out both build on these, so they can never disagree.
#pragma once

#include "averaging/averaging.hpp"
#include "averaging/stream.hpp"
#include "platform/bytes.hpp"
#include "platform/hundredths.hpp"
#include "rawfile/rawfile.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace averaging {

// The value in microvolts of the i-th frame of a span of stored values.
inline double value_at(std::string_view span, std::size_t i) {
    return platform::stream_microvolts(bytes::i16le_at(span, 2 * i));
}

// A raw file and its summary, checked as the report checks them: opened, its extra-data bit, its
// format string, its amplitude chain (not looping back), its summary found and loaded. A file that
// fails a check has no `raw`, its `status` says which check and `message` is the report's "****"
// line.
struct CheckedSession {
    DataStatus status = DataStatus::averaged;
    std::string message;
    std::unique_ptr<rawfile::RawFile> raw;
    std::optional<summary::SumFile> sum; // periods and thresholds only (the outline load)
    std::string sumpath;                 // the summary file read, or looked for when there is none
};
CheckedSession check_session(const std::string& path);

// The three streams the report averages.
struct Streams {
    Stream raw, theta, beta;
};

// Streams 0, 2 and 3 of the file. A stream that cannot be found, or whose file ends before its
// announced values, has no frames.
Streams open_streams(rawfile::RawFile& raw);

// The frames all three streams hold.
inline std::size_t common_frames(const Streams& s) {
    return std::min({s.raw.length, s.theta.length, s.beta.length});
}

// Streams the file ended inside while they were read become streams without frames, as they
// would have been had the file been that short when it was opened. True when there were any.
bool drop_cut_streams(Streams& s);

// The threshold in force at a frame, looked up once per second.
class FrameThreshold {
  public:
    FrameThreshold(const ThreshList& list, int forced) : list_(list), forced_(forced) {}
    double at(std::size_t frame) {
        if (forced_ != 0)
            return forced_;
        const int second = static_cast<int>(frame / FRAMES_PER_SECOND);
        if (second != second_) {
            second_ = second;
            value_ = thresh_at(list_, second).value_or(0.0);
        }
        return value_;
    }
    // The forced threshold, or 0 when the session's own are in force.
    int forced() const { return forced_; }

  private:
    const ThreshList& list_;
    int forced_;
    int second_ = -1;
    double value_ = 0.0;
};

// Frames [first, end).
struct FrameRun {
    std::size_t first = 0, end = 0;
    bool operator==(const FrameRun&) const = default;
};

// The frames a period's line averages: from the first frame of its start second to the first
// frame of its end second, cut where the three streams end (`cut` then).
struct PeriodRange {
    FrameRun frames;
    bool cut = false;
};
PeriodRange period_range(const summary::Per& per, std::size_t available);

// The artifact rule: a frame at or over the threshold is an artifact and starts a hold-off; a
// frame is admitted once HOLD_OFF frames have passed since the last artifact. `since` counts the
// frames since the last artifact up to HOLD_OFF; a period starts at HOLD_OFF (no hold-off).
inline int frames_since_artifact(int since, bool artifact) {
    return artifact ? 0 : std::min(since + 1, HOLD_OFF);
}
inline bool admitted(int since) { return since == HOLD_OFF; }

// Each period of `sum` as the report averages it: its number, its frames, and the runs of them
// that the report leaves out (artifacts at the threshold in force, or at `forced` when it is not
// 0, and the frames they hold off), in frame order.
struct PeriodFrames {
    int period_number = 0;
    FrameRun frames;
    std::vector<FrameRun> left_out;
};
std::vector<PeriodFrames> period_frames(Streams& s, const summary::SumFile& sum,
                                        const ThreshList& list, int forced);

} // namespace averaging

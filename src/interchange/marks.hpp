// What happened when in a session, on the recording's clock, for the tools that show or analyse
// a recording: the training periods over the frames the report averages, every change of the
// threshold in force, the control records the suite logged, and the stretches of frames the
// report leaves out as artifacts.
#pragma once

#include "averaging/frames.hpp"
#include "rawfile/controlrecords.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace interchange {

enum class MarkKind {
    period,    // "Period 3"
    threshold, // "Threshold 60 uV": the threshold the report tests frames against
    event,     // a control record: feedback start, pause, reward, key, text mark, ...
    artifact,  // "Artifact": frames the report does not admit
    data_end,  // padding after the end of a signal's data
};

// A mark's time and length in frames of the amplitude clock (256 a second).
struct Mark {
    MarkKind kind = MarkKind::period;
    std::uint64_t frame = 0;
    std::uint64_t frames = 0; // 0: an instant
    std::string text;         // UTF-8
};

// The kind's name in counts and tables: "period", "threshold", "event", "artifact", "data_end".
std::string kind_name(MarkKind kind);

// The periods, each over exactly the frames its report line averages, and within them the runs
// the report leaves out, in frame order.
std::vector<Mark> period_marks(const std::vector<averaging::PeriodFrames>& periods);

// The threshold in force as the report tests frames: with `forced` not 0 that one value from the
// start, else each change of element 0 of the session's sets, the first from the start (a
// second before the first threshold event takes the first set).
std::vector<Mark> threshold_marks(const averaging::ThreshList& list, int forced);

// The control records as marks with their actions' names ("Feedback start", "Pause", "Reward",
// "Key F11", "Mark: text", ...). Site records name channels and are no marks. Text marks may
// hold names: with `without_texts` they are left out.
std::vector<Mark> control_marks(const std::vector<rawfile::ControlRecord>& records,
                                bool without_texts);

// The electrode site of each of the 16 channel slots ("" where none is known), as the control
// records set them.
std::array<std::string, 16> channel_sites(const std::vector<rawfile::ControlRecord>& records);

// The mark's text in a record of the amplitude clock, e.g. "Threshold 60 uV".
std::string threshold_text(double microvolts);

} // namespace interchange

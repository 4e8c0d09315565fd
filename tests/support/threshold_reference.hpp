// The threshold changes of a session as its event timeline gives them: the timeline is built and
// walked second by second, each second taking the set of its last threshold-kind record when
// that set is not empty. The fast reading (summary::threshold_changes) is checked against it by
// the summary tests and the summary fuzz target.
#pragma once

#include "summary/sumcalc.hpp"

#include <vector>

namespace reference {

inline std::vector<summary::ThreshChange> threshold_changes(summary::SumFile fobj) {
    const summary::Timeline timeline = summary::make_all_events(fobj);
    std::vector<summary::ThreshChange> changes;
    summary::Setting<std::vector<double>> current;
    for (const auto& [second, records] : timeline.seconds) {
        summary::Setting<std::vector<double>> taken;
        for (const summary::Events& record : records)
            if (record.type == summary::SUM_THRESH)
                taken = record.Thresh;
        // A set in force again (a filler record repeats it) is no change.
        if (taken && !taken->empty() && taken != current) {
            current = taken;
            changes.push_back({second, *taken});
        }
    }
    return changes;
}

} // namespace reference

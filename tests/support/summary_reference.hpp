// References the summary tests and the summary fuzz target check the lighter readings against:
// the threshold changes as the event timeline gives them, and the outline load as the whole load
// gives it.
#pragma once

#include "summary/sumcalc.hpp"
#include "summary/sumfile.hpp"

#include <vector>

namespace reference {

// The threshold changes of a session as its event timeline gives them: the timeline is built and
// walked second by second, each second taking the set of its last threshold-kind record when
// that set is not empty.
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

// Whether an outline load gave what the whole load without details gave: the same outcome and
// message, and for a session the same header, periods, events and number of seconds, with no
// per-second records.
inline bool same_outline(const summary::SumLoad& whole, const summary::SumLoad& outline) {
    if (whole.reason != outline.reason || whole.error != outline.error ||
        whole.session.has_value() != outline.session.has_value())
        return false;
    if (!whole.session)
        return true;
    const summary::SumFile& a = *whole.session;
    const summary::SumFile& b = *outline.session;
    if (!b.seg.empty() || !b.pct.empty() || !b.avg.empty() || !b.periph.empty() ||
        !b.zscore.empty())
        return false;
    if (a.datestring != b.datestring || a.timestring != b.timestring ||
        a.number_seconds != b.number_seconds || a.number_streams != b.number_streams ||
        a.per.size() != b.per.size() || a.events.size() != b.events.size())
        return false;
    for (std::size_t i = 0; i < a.per.size(); ++i)
        if (a.per[i].start != b.per[i].start || a.per[i].end != b.per[i].end ||
            a.per[i].delta_time != b.per[i].delta_time ||
            a.per[i].period_number != b.per[i].period_number)
            return false;
    for (std::size_t i = 0; i < a.events.size(); ++i)
        if (a.events[i].start != b.events[i].start || a.events[i].type != b.events[i].type ||
            a.events[i].thresh != b.events[i].thresh)
            return false;
    return true;
}

} // namespace reference

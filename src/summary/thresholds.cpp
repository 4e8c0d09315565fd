// The threshold changes of a session, read from its threshold events without building the
// timeline.
#include "summary/sumcalc.hpp"

namespace summary {

// The timeline's per-second reading takes, at each second, the last threshold-kind record of the
// second, and only a non-empty set changes what is in force. A second's threshold-kind records
// are its threshold events in order; a second without events gets one filler record, which can
// only repeat the set already in force (its kind is the threshold kind only when the last event
// before it was a threshold event, whose set was taken at its own second). So the changes are the
// seconds whose last threshold event carries a non-empty set.
std::vector<ThreshChange> threshold_changes(const SumFile& fobj) {
    std::vector<ThreshChange> changes;
    const std::vector<EventSeg>& events = fobj.events;
    for (std::size_t i = 0; i < events.size();) {
        const int second = events[i].start;
        const EventSeg* last = nullptr;
        for (; i < events.size() && events[i].start == second; ++i)
            if (events[i].type == SUM_THRESH)
                last = &events[i];
        if (last && !last->thresh.empty())
            changes.push_back({second, last->thresh});
    }
    return changes;
}

} // namespace summary

// Collapsing bursts of like events and ordering the events of a session by second.
#include "summary/sumfile.hpp"

#include <algorithm>
#include <map>

namespace summary {

int evtime_sort(const EventSeg& a, const EventSeg& b) {
    return a.start < b.start ? -1 : (a.start > b.start ? 1 : 0);
}

std::vector<EventSeg> collapse_events(const std::vector<EventSeg>& events) {
    // Open runs by kind: the anchor's second and the latest member.
    struct Run {
        int anchor_start;
        EventSeg latest;
    };
    std::map<int, Run> open;
    std::vector<EventSeg> emitted;
    auto emit = [&emitted](const Run& run) {
        EventSeg event = run.latest;
        event.start = run.anchor_start;
        emitted.push_back(std::move(event));
    };
    for (const EventSeg& event : events) {
        if (event.type == SUM_MARK || event.type == SUM_PERIOD) {
            emitted.push_back(event);
            continue;
        }
        auto found = open.find(event.type);
        if (found == open.end()) {
            open.emplace(event.type, Run{event.start, event});
        } else if (event.start - found->second.anchor_start <= HOLD_TIME) {
            found->second.latest = event;
        } else {
            emit(found->second);
            found->second = Run{event.start, event};
        }
    }
    for (const auto& [kind, run] : open)
        emit(run);
    std::stable_sort(emitted.begin(), emitted.end(),
                     [](const EventSeg& a, const EventSeg& b) { return evtime_sort(a, b) < 0; });
    return emitted;
}

} // namespace summary

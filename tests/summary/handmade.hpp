// Sessions made by hand, without a file, for the tests of what is computed over a loaded session.
#pragma once

#include "summary/sumfile.hpp"

#include <vector>

namespace testsupport {

// A session with `seconds` seconds of data whose events are given in timeline order as they are.
inline summary::SumFile by_hand(int seconds, std::vector<summary::EventSeg> events,
                                std::vector<summary::Per> periods = {}) {
    summary::SumFile fobj;
    summary::DataSeg run;
    run.type = summary::SUM_DATA;
    run.width = 1;
    run.data.assign(static_cast<std::size_t>(seconds), 0);
    fobj.seg = {run};
    fobj.events = std::move(events);
    fobj.per = std::move(periods);
    return fobj;
}

inline summary::EventSeg event(int kind, int start) {
    summary::EventSeg e(kind);
    e.start = start;
    return e;
}

} // namespace testsupport

// Fuzz target over the summary reader (against the outline load), the event timeline (against
// the threshold reading), the statistics and the dating of summary files. The first input byte
// also serves as a base offset, so that summaries inside a larger file are walked too.
#include "summary/sumcalc.hpp"
#include "summary/sumfile.hpp"
#include "summary_reference.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

void exercise(summary::SumFile& fobj) {
    // The threshold changes read from the events must be the ones the built timeline gives.
    if (summary::threshold_changes(fobj) != reference::threshold_changes(fobj))
        std::abort();
    try {
        // As `tamrel-avg stats` does, for each stream (the first few: the work grows with each).
        for (int chan = 0; chan < std::min(fobj.number_streams, 4); ++chan) {
            for (const summary::Per& per : fobj.per)
                summary::compute_sd(fobj, per, chan);
            summary::compute_sd_total(fobj, chan);
        }
        // The first ten minutes: every second of a range is looked up in every period.
        summary::compute_sd_group(fobj, 0, std::min(fobj.number_seconds, 600), 0);
    } catch (const std::out_of_range&) {
        // A period reaching past the data is the caller's to handle.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const bool details : {true, false}) {
        std::istringstream in(input);
        if (auto fobj = summary::get_sum_file_fd(in, details))
            exercise(*fobj);
    }
    {
        // The outline load must load and fail as the whole load without details does.
        std::istringstream whole(input), outline(input);
        if (!reference::same_outline(summary::load_sum_file(whole, false),
                                     summary::load_sum_outline(outline)))
            std::abort();
    }
    if (size > 0) {
        std::istringstream in(input);
        summary::get_sum_file_fd(in, true, 0, "", data[0] % 16);
    }
    std::istringstream in(input);
    summary::sumdate_fd(in);
    summary::sumdatefromstring(input);
    return 0;
}

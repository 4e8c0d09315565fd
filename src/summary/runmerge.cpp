// Merging runs of per-second records into one run over the whole session.
#include "summary/sumfile.hpp"

#include <algorithm>
#include <optional>

namespace summary {

namespace {

// Records held flat across the gap before each run; a run without records has nothing to hold or
// to add.
std::vector<std::size_t> gaps_before(const std::vector<RunExtent>& runs) {
    std::vector<std::size_t> gaps(runs.size(), 0);
    std::optional<int> running_end;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].records == 0)
            continue;
        if (running_end && *running_end + 1 < runs[r].start)
            gaps[r] = static_cast<std::size_t>(runs[r].start - *running_end - 1);
        running_end = runs[r].end;
    }
    return gaps;
}

} // namespace

std::size_t merged_records(const std::vector<RunExtent>& runs) {
    const std::vector<std::size_t> gaps = gaps_before(runs);
    std::size_t total = 0;
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (runs[r].records != 0)
            total += gaps[r] + runs[r].records;
    return total;
}

std::vector<DataSeg> combine_possible_segments(const std::vector<DataSeg>& runs) {
    std::vector<DataSeg> out(1);
    if (runs.empty())
        return out;
    DataSeg merged;
    merged.start = runs[0].start;
    merged.type = runs[0].type;
    merged.width = runs[0].width;
    merged.kindcode = runs[0].kindcode;
    // The gaps need only whether a run holds anything: its values stand in for its records.
    std::vector<RunExtent> extents;
    for (const DataSeg& run : runs)
        extents.push_back({run.start, run.end, run.data.size()});
    const std::vector<std::size_t> gaps = gaps_before(extents);
    const std::size_t width = static_cast<std::size_t>(merged.width);
    std::size_t total = 0;
    for (std::size_t r = 0; r < runs.size(); ++r)
        total += gaps[r] * width + runs[r].data.size();
    merged.data.reserve(total);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].data.empty())
            continue;
        const std::size_t last = merged.data.size() - std::min(merged.data.size(), width);
        for (std::size_t g = 0; g < gaps[r]; ++g)
            for (std::size_t v = 0; v < width; ++v)
                merged.data.push_back(merged.data[last + v]);
        merged.data.insert(merged.data.end(), runs[r].data.begin(), runs[r].data.end());
    }
    merged.end = merged.start + static_cast<int>(merged.records()) - 1;
    out[0] = std::move(merged);
    return out;
}

} // namespace summary

// Standard deviations of per-second DATA values over training periods and time ranges.
#include "summary/sumcalc.hpp"

#include "platform/hundredths.hpp"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace summary {

namespace {

// Element `chan` of record `second` of the merged run, in hundredths.
int stored_value(const DataSeg& run, int second, int chan) {
    // The second serves directly as the record index, without regard to `run.start`. The check on
    // `chan` matters because indexing the span below is unchecked.
    if (second < 0 || static_cast<std::size_t>(second) >= run.records() || chan < 0 ||
        chan >= run.width)
        throw std::out_of_range("second " + std::to_string(second) + " or stream " +
                                std::to_string(chan) + " outside the summary data");
    return run.record(static_cast<std::size_t>(second))[static_cast<std::size_t>(chan)];
}

// The error figures of a merged run that cannot be used, if it cannot.
std::optional<SdFigures> unusable(const SumFile& fobj) {
    // The empty test must come first, since it guards `seg[0]`. A session without a merged run is
    // thus reported as `not_data`, not `no_records`.
    if (fobj.seg.empty() || fobj.seg[0].type != SUM_DATA)
        return SdFigures{SdOutcome::not_data};
    if (fobj.seg[0].records() == 0)
        return SdFigures{SdOutcome::no_records};
    return std::nullopt;
}

// Mean and spread of value(i) over the seconds startt <= i < endt that `counted` admits.
template <typename Value, typename Counted>
SdFigures spread(int startt, int endt, std::optional<double> avgval, Value value, Counted counted) {
    SdFigures out;
    out.start = startt;
    out.end = endt;
    // A given mean skips the first pass, so values are read once instead of twice.
    if (avgval) {
        out.mean = *avgval;
    } else {
        for (int i = startt; i < endt; ++i) {
            if (!counted(i))
                continue;
            out.sum += value(i);
            ++out.count;
        }
        // With nothing counted the sum is still 0, which avoids dividing by zero.
        out.mean = out.count ? out.sum / out.count : out.sum;
    }
    // The second pass counts again from zero; otherwise a computed mean would leave the count
    // doubled.
    out.count = 0;
    for (int i = startt; i < endt; ++i) {
        if (!counted(i))
            continue;
        const double d = out.mean - value(i);
        out.varsum += d * d;
        ++out.count;
    }
    // Divides by count - 1, so fewer than two values give 0. Values 1, 2, 3 have mean 2 and varsum
    // 2, hence sd 1.
    out.sd = out.count > 1 ? std::sqrt(out.varsum / (out.count - 1)) : 0.0;
    return out;
}

} // namespace

SdFigures compute_sd(const SumFile& fobj, const Per& per, int chan, std::optional<double> avgval,
                     std::optional<int> tstart, std::optional<int> tend) {
    if (auto error = unusable(fobj))
        return *error;
    const DataSeg& run = fobj.seg[0];
    // A period with start 10 and end 19 is read over seconds 10 to 18, nine values.
    return spread(
        tstart.value_or(per.start), tend.value_or(per.end), avgval,
        [&](int i) { return platform::summary_hundredths(std::abs(stored_value(run, i, chan))); },
        [](int) { return true; });
}

double compute_sd_total(const SumFile& fobj, int chan, std::optional<std::size_t> first,
                        std::optional<std::size_t> last) {
    // Slice bounds as the suite gives them: `last` inclusive; 0 or none for both is everything.
    std::size_t from = 0;
    std::size_t to = fobj.per.size();
    const bool has_last = last && *last != 0;
    // `to` is exclusive, hence the + 1: first 0 with last 3 takes positions 0 to 3. After a
    // non-zero `first`, a `last` of 0 makes the range empty and the result 0.
    if (!first || *first == 0) {
        if (has_last)
            to = *last + 1;
    } else {
        from = *first;
        if (last)
            to = *last == 0 ? 0 : *last + 1;
    }
    to = std::min(to, fobj.per.size());
    if (from >= to)
        return 0.0;

    double grand_sum = 0.0;
    int grand_count = 0;
    for (std::size_t p = from; p < to; ++p) {
        // This pass needs only each period's sum and count; its own mean and sd are ignored.
        const SdFigures figures = compute_sd(fobj, fobj.per[p], chan);
        if (figures.outcome != SdOutcome::measured)
            continue;
        grand_sum += figures.sum;
        grand_count += figures.count;
    }
    if (grand_count == 0)
        return 0.0;
    const double grand_mean = grand_sum / grand_count;
    double total_variance = 0.0;
    for (std::size_t p = from; p < to; ++p) {
        // Passing the pooled mean measures deviations from it, so differences between periods
        // count too. Periods holding 1, 3 and 5, 7 have mean 4 and a total of 20, giving sqrt(20 /
        // 3), about 2.58.
        const SdFigures figures = compute_sd(fobj, fobj.per[p], chan, grand_mean);
        if (figures.outcome == SdOutcome::measured)
            total_variance += figures.varsum;
    }
    return grand_count > 1 ? std::sqrt(total_variance / (grand_count - 1)) : 0.0;
}

int _perss(int timv, const SumFile& fobj) {
    // Where periods overlap, the earliest in the list wins.
    for (const Per& per : fobj.per)
        if (per.start <= timv && timv <= per.end)
            return per.period_number;
    return 0;
}

int compute_end_period(const SumFile& fobj, int startt, int endt, int prt) {
    int found = 0;
    // Seconds outside periods leave `found` alone. With periods at 0..9 and 20..29, the range
    // 5..15 gives the first and 5..25 the second.
    for (int second = startt; second <= endt; ++second)
        if (const int number = _perss(second, fobj))
            found = number;
    if (prt && found == 0) {
        std::cout << "start,end " << startt << " " << endt << '\n';
        for (const Per& per : fobj.per)
            std::cout << per.period_number << " " << per.start << " " << per.end << '\n';
    } else if (prt) {
        std::cout << "found pernum " << found << " " << startt << " " << endt << '\n';
    }
    return found;
}

SdFigures compute_sd_group(const SumFile& fobj, int startt, int endt, int chan,
                           std::optional<double> avgval) {
    if (auto error = unusable(fobj))
        return *error;
    const DataSeg& run = fobj.seg[0];
    // `spread` asks the period test before reading a value, so a second outside every period is
    // never looked up and cannot throw, even past the data. If no second qualifies, the outcome is
    // still `measured`, with count 0.
    return spread(
        startt, endt, avgval,
        [&](int i) { return platform::summary_hundredths(stored_value(run, i, chan)); },
        [&](int i) { return _perss(i, fobj) != 0; });
}

} // namespace summary

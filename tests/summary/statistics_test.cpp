/*
 * Checks the deviation figures and period lookups computed from a session built in memory, with
 * expected numbers small enough to work out by hand. A list of values becomes a two-stream data
 * run with its periods, and the tests pass that session to the functions under test. Stored values
 * are hundredths, so 1000 counts as 10.0. Ranges leave out their end second, and results divide by
 * the count less one. The period and pooled deviations take absolute values, the group deviation
 * keeps the sign.
 */
#include "summary/sumcalc.hpp"

#include "capture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace summary;

namespace {

// A session whose stream 0 holds `values` (hundredths) and stream 1 their negatives.
SumFile with_values(const std::vector<std::int16_t>& values,
                    std::vector<std::pair<int, int>> periods) {
    SumFile fobj;
    DataSeg run;
    run.type = SUM_DATA;
    run.width = 2;
    for (const std::int16_t v : values) {
        // The two streams are interleaved, one pair per second, which is the layout that width 2
        // announces.
        run.data.push_back(v);
        run.data.push_back(static_cast<std::int16_t>(-v));
    }
    // The end is the last second itself, not one past it: 30 values give 29.
    run.end = static_cast<int>(values.size()) - 1;
    fobj.seg = {run};
    int number = 0;
    for (const auto& [start, end] : periods) {
        Per per;
        per.start = start;
        per.end = end;
        // Numbers start at 1, so a lookup can return 0 for "no period".
        per.period_number = ++number;
        fobj.per.push_back(per);
    }
    return fobj;
}

// Second i holds i microvolts. A count above 328 would no longer fit, since 100 * 328 exceeds the
// 16-bit range.
std::vector<std::int16_t> ramp(int count) {
    std::vector<std::int16_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(static_cast<std::int16_t>(100 * i));
    return values;
}

} // namespace

TEST(SummaryStatistics, PeriodDeviationLeavesTheLastSecondOut) {
    const SumFile fobj = with_values(ramp(30), {{10, 19}});
    const SdFigures f = compute_sd(fobj, fobj.per[0], 0);
    EXPECT_EQ(f.count, 9);
    EXPECT_EQ(f.start, 10);
    EXPECT_EQ(f.end, 19);
    EXPECT_DOUBLE_EQ(f.sum, 126.0); // 10 + ... + 18
    EXPECT_DOUBLE_EQ(f.mean, 14.0);
    // The deviations from 14 run from -4 to 4, so the squares add up to 2 * (16 + 9 + 4 + 1) = 60.
    EXPECT_DOUBLE_EQ(f.varsum, 60.0);
    EXPECT_DOUBLE_EQ(f.sd, std::sqrt(60.0 / 8));
    // Stream 1 holds the negatives: the absolute values give the same figures.
    EXPECT_DOUBLE_EQ(compute_sd(fobj, fobj.per[0], 1).sd, f.sd);

    // A mean given by the caller replaces the computed one and leaves the sum at 0. Seconds 0, 1
    // and 2 then lie 10, 9 and 8 away from it.
    const SdFigures given = compute_sd(fobj, fobj.per[0], 0, 10.0, 0, 3);
    EXPECT_EQ(given.sum, 0.0);
    EXPECT_EQ(given.mean, 10.0);
    EXPECT_DOUBLE_EQ(given.varsum, 100.0 + 81.0 + 64.0);
    // Seconds 5 to 6 count a single value, where dividing by the count less one would divide by
    // zero; the result is 0 instead.
    EXPECT_EQ(compute_sd(fobj, fobj.per[0], 0, std::nullopt, 5, 6).sd, 0.0);
}

TEST(SummaryStatistics, UnusableRunsAndRangesOutsideTheData) {
    SumFile fobj = with_values(ramp(5), {{0, 4}});
    // The data ends at second 4, so a range that needs second 5 throws rather than being cut
    // short.
    EXPECT_THROW(compute_sd(fobj, fobj.per[0], 0, std::nullopt, 0, 6), std::out_of_range);
    EXPECT_THROW(compute_sd(fobj, fobj.per[0], 2), std::out_of_range);
    EXPECT_THROW(compute_sd_group(fobj, 0, 3, 5), std::out_of_range);

    EXPECT_EQ(compute_sd(fobj, fobj.per[0], 0).outcome, SdOutcome::measured);
    // A run of another type is reported through the outcome with zero figures, not by an
    // exception.
    fobj.seg[0].type = SUM_PERCENT;
    for (const SdFigures& f : {compute_sd(fobj, fobj.per[0], 0), compute_sd_group(fobj, 0, 3, 0)}) {
        EXPECT_EQ(f.outcome, SdOutcome::not_data);
        EXPECT_EQ(f.count, 0);
        EXPECT_EQ(f.sd, 0.0);
    }
    EXPECT_EQ(compute_sd_total(fobj, 0), 0.0);
    // A fresh segment of the right type holds no records, which is told apart from a wrong type.
    fobj.seg[0] = DataSeg();
    fobj.seg[0].type = SUM_DATA;
    EXPECT_EQ(compute_sd(fobj, fobj.per[0], 0).outcome, SdOutcome::no_records);
    EXPECT_EQ(compute_sd_group(fobj, 0, 3, 0).outcome, SdOutcome::no_records);
    EXPECT_EQ(compute_sd_total(fobj, 0), 0.0);
}

TEST(SummaryStatistics, PooledDeviationOverASliceOfPeriods) {
    // Periods of constant values 1, 2, 3 and 4 (microvolts), three counted seconds each.
    std::vector<std::int16_t> values;
    for (int p = 1; p <= 4; ++p)
        values.insert(values.end(), 4, static_cast<std::int16_t>(100 * p));
    const SumFile fobj = with_values(values, {{0, 3}, {4, 7}, {8, 11}, {12, 15}});
    // Deviation around the mean of all values together. It needs at least two values: {1, 1, 1, 2,
    // 2, 2} has mean 1.5, squares adding up to 1.5, and gives sqrt(1.5 / 5).
    auto pooled = [](std::vector<double> xs) {
        double mean = 0;
        for (double x : xs)
            mean += x / xs.size();
        double var = 0;
        for (double x : xs)
            var += (x - mean) * (x - mean);
        return std::sqrt(var / (xs.size() - 1));
    };
    // The slice counts periods from 0 and includes both ends, so 1 to 2 takes the periods of value
    // 2 and 3.
    EXPECT_DOUBLE_EQ(compute_sd_total(fobj, 0, 1, 2), pooled({2, 2, 2, 3, 3, 3}));
    EXPECT_DOUBLE_EQ(compute_sd_total(fobj, 0), pooled({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
    // First and last both 0 mean the whole session, not just the first period.
    EXPECT_DOUBLE_EQ(compute_sd_total(fobj, 0, 0, 0), compute_sd_total(fobj, 0));
    EXPECT_DOUBLE_EQ(compute_sd_total(fobj, 0, 0, 1), pooled({1, 1, 1, 2, 2, 2}));
    EXPECT_DOUBLE_EQ(compute_sd_total(fobj, 0, 2), pooled({3, 3, 3, 4, 4, 4}));
    // A last period of 0 has no such meaning after a later first one: the slice is empty and gives
    // 0.
    EXPECT_EQ(compute_sd_total(fobj, 0, 2, 0), 0.0);
    EXPECT_EQ(compute_sd_total(fobj, 0, 9), 0.0);
}

TEST(SummaryStatistics, PeriodLookups) {
    const SumFile fobj = with_values(ramp(40), {{5, 9}, {9, 12}, {20, 25}});
    // Second 9 ends period 1 and starts period 2; the earlier period wins.
    EXPECT_EQ(_perss(9, fobj), 1);
    EXPECT_EQ(_perss(12, fobj), 2);
    EXPECT_EQ(_perss(4, fobj), 0);
    EXPECT_EQ(compute_end_period(fobj, 0, 15), 2);
    EXPECT_EQ(compute_end_period(fobj, 13, 19), 0);

    // With the last argument set, a range without a period prints itself and the list of periods,
    // while a successful search prints one line.
    const std::string printed = testsupport::printed([&] {
        compute_end_period(fobj, 13, 19, 1);
        compute_end_period(fobj, 0, 30, 1);
    });
    EXPECT_EQ(printed, "start,end 13 19\n1 5 9\n2 9 12\n3 20 25\nfound pernum 3 0 30\n");
}

TEST(SummaryStatistics, GroupDeviationCountsInPeriodSecondsWithSign) {
    // Both ends of a period count here, so second 3 is in, unlike in the period deviation.
    const SumFile fobj = with_values(ramp(40), {{2, 3}, {10, 11}});
    const SdFigures f = compute_sd_group(fobj, 0, 11, 1);
    EXPECT_EQ(f.count, 3); // 2, 3 and 10; 11 is the range's end
    EXPECT_DOUBLE_EQ(f.sum, -15.0);
    EXPECT_DOUBLE_EQ(f.mean, -5.0);
    EXPECT_DOUBLE_EQ(f.varsum, 9.0 + 4.0 + 25.0);
    EXPECT_EQ(f.start, 0);
    EXPECT_EQ(f.end, 11);
}

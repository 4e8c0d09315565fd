/*
 * Checks the two calculations behind the header's numbers: the record length and sample counts
 * that follow from the signals' rates, and the pair of 8-character texts that stands for a gain.
 * Both give an empty result for input the header cannot carry, which the last test of each group
 * covers. For gains, reader_value() recomputes physical values from the texts alone, so the error
 * that fit_gain() reports is measured from the reader's side.
 */
#include "edf/edf.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using edf::Rate;

TEST(PlanRecords, OneSecondWhereEverySignalHasWholeSamplesElseTheShortestThatGivesThem) {
    struct Case {
        std::vector<Rate> rates;
        std::uint32_t seconds;
        std::vector<std::uint32_t> samples;
    };
    // A rate is samples per seconds, and the length is the least common multiple of the seconds
    // once each rate is in lowest terms: 1/2 and 1/3 need 6 s with 3 and 2 samples, while 512/2
    // reduces to 256/1 and needs 1 s.
    const std::vector<Case> cases = {
        {{{256, 1}}, 1, {256}},
        {{{256, 1}, {128, 1}}, 1, {256, 128}},
        {{{256, 3}}, 3, {256}}, // a third of a 256 Hz clock
        {{{256, 1}, {256, 3}}, 3, {768, 256}},
        {{{512, 2}}, 1, {256}}, // 256 Hz written as a fraction
        {{{1, 2}, {1, 3}}, 6, {3, 2}},
        {{{1, 7}, {1, 5}}, 35, {5, 7}},
    };
    for (const Case& c : cases) {
        const auto plan = edf::plan_records(c.rates);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->seconds, c.seconds);
        EXPECT_EQ(plan->samples, c.samples);
    }
}

TEST(PlanRecords, NoPlanForARateOfNothingOrRecordsTheHeaderCannotCount) {
    EXPECT_FALSE(edf::plan_records({{256, 1}, {0, 1}}));
    EXPECT_FALSE(edf::plan_records({{256, 0}}));
    // Coprime periods whose least common multiple passes 99999999 seconds.
    EXPECT_FALSE(edf::plan_records({{1, 99991}, {1, 99989}}));
    // 100000000 samples in one record need a ninth digit.
    EXPECT_FALSE(edf::plan_records({{100000000, 1}}));
    EXPECT_TRUE(edf::plan_records({{99999999, 1}}));
}

// What a reader computes from the texts: pmin + (d + 32768) x (pmax - pmin) / 65535.
double reader_value(const edf::GainFit& fit, int d) {
    const double low = std::strtod(fit.physical_min.c_str(), nullptr);
    const double high = std::strtod(fit.physical_max.c_str(), nullptr);
    // 65536 stored values span 65535 steps, so d = 32767 lands on the maximum. The order of
    // operations matters: max_error is compared with this result to within 4 units in the last
    // place.
    return low + (d + 32768) * ((high - low) / 65535);
}

TEST(FitGain, TheTextsOfExactGainsAreTheirMinimumAndMaximumThemselves) {
    struct Case {
        double gain;
        const char* min;
        const char* max;
    };
    const std::vector<Case> cases = {
        {0.1, "-3276.8", "3276.7"},
        {0.05, "-1638.4", "1638.35"},
        {0.01, "-327.68", "327.67"},
        {1, "-32768", "32767"},
        {0.5, "-16384", "16383.5"},
        {0.001, "-32.768", "32.767"},
        {0.00001, "-0.32768", "0.32767"},
        {100, "-3276800", "3276700"},
        {0.3, "-9830.4", "9830.1"},
        {-0.1, "3276.8", "-3276.7"}, // a negative gain: the minimum above the maximum
    };
    for (const Case& c : cases) {
        const auto fit = edf::fit_gain(c.gain);
        ASSERT_TRUE(fit) << c.gain;
        EXPECT_TRUE(fit->exact) << c.gain;
        EXPECT_EQ(fit->physical_min, c.min);
        EXPECT_EQ(fit->physical_max, c.max);
        EXPECT_EQ(fit->max_error, 0);
        // In doubles a reader comes within rounding of d x gain.
        for (const int d : {-32768, -1, 0, 1, 12345, 32767})
            EXPECT_NEAR(reader_value(*fit, d), d * c.gain, 1e-9 * std::fabs(c.gain) * 32768);
    }
}

TEST(FitGain, OtherGainsComeWithinHalfAStepAndSayHowNear) {
    // 0.0390625 is exact in binary yet belongs here: its minimum is -1280, but its maximum
    // 1279.9609375 needs 12 characters.
    for (const double gain : {0.06904, -0.06904, 0.123, 1.0 / 3, 0.0390625, 7.25e-3}) {
        const auto fit = edf::fit_gain(gain);
        ASSERT_TRUE(fit) << gain;
        EXPECT_FALSE(fit->exact) << gain;
        EXPECT_LE(fit->physical_min.size(), 8u);
        EXPECT_LE(fit->physical_max.size(), 8u);
        EXPECT_GT(fit->max_error, 0);
        EXPECT_LE(fit->max_error, std::fabs(gain) / 2);
        double worst = 0;
        for (int d = -32768; d <= 32767; ++d)
            worst = std::max(worst, std::fabs(reader_value(*fit, d) - d * gain));
        EXPECT_DOUBLE_EQ(fit->max_error, worst) << gain;
    }
    const auto fit = edf::fit_gain(0.06904);
    EXPECT_EQ(fit->physical_min, "-2262.3");  // -2262.30272
    EXPECT_EQ(fit->physical_max, "2262.234"); // 2262.23368
    // The error grows or shrinks evenly with d, so the worst lies at an end: 0.00272 at the
    // minimum against 0.00032 at the maximum.
    EXPECT_NEAR(fit->max_error, 0.00272, 1e-9);
}

TEST(FitGain, NoFitForNoGainOrOneThatEightCharactersCannotCarry) {
    const double infinity = HUGE_VAL;
    // For 1000 the minimum -32768000 already takes 9 characters; for 1e-9 the decimals that fit
    // are far coarser than half a step.
    for (const double gain : {0.0, -0.0, std::nan(""), infinity, -infinity, 1000.0, 1e-9, 1e300})
        EXPECT_FALSE(edf::fit_gain(gain)) << gain;
}

} // namespace

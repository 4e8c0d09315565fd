#include "trend/progress.hpp"
#include "trend/student_t.hpp"

#include "sessions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using averaging::FileReport;
using testsupport::all_artifacts;
using testsupport::averaged;
using testsupport::failed;
using testsupport::period;

namespace {

// A course of one-period sessions on consecutive days of September with the given TBRs (B 10,
// T ten times the TBR).
trend::Progress course_with(const std::vector<double>& tbrs) {
    std::vector<FileReport> files;
    for (std::size_t i = 0; i < tbrs.size(); ++i) {
        char date[32];
        std::snprintf(date, sizeof date, "2026-09-%02d", static_cast<int>(i) + 1);
        files.push_back(averaged("/c/S" + std::to_string(i) + ".RAW", date, "10:00",
                                 {period(1, 10 * tbrs[i], 10, tbrs[i])}));
    }
    return trend::progress_of(trend::course_of(files, 0, "C1"));
}

} // namespace

TEST(StudentT, QuantilesMatchThePublishedTable) {
    const struct {
        int df;
        double t;
    } table[] = {{1, 12.7062}, {2, 4.3027},   {3, 3.1824},      {8, 2.3060},
                 {30, 2.0423}, {120, 1.9799}, {1000000, 1.9600}};
    for (const auto& row : table)
        EXPECT_NEAR(trend::student_t_quantile(0.975, row.df), row.t, 5e-5) << "df " << row.df;
    EXPECT_NEAR(trend::student_t_quantile(0.95, 10), 1.8125, 5e-5);
    EXPECT_NEAR(trend::student_t_quantile(0.5, 7), 0.0, 1e-9);
}

// With one and two degrees of freedom the quantile has a closed form: tan(pi (p - 1/2)) and
// (2p - 1) / sqrt(2 p (1 - p)).
TEST(StudentT, QuantilesMatchTheClosedFormsOfOneAndTwoDegreesOfFreedom) {
    for (const double p : {0.6, 0.75, 0.9, 0.975, 0.995, 0.9995}) {
        EXPECT_NEAR(trend::student_t_quantile(p, 1), std::tan(std::numbers::pi * (p - 0.5)),
                    1e-9 * std::tan(std::numbers::pi * (p - 0.5)))
            << p;
        const double two = (2 * p - 1) / std::sqrt(2 * p * (1 - p));
        EXPECT_NEAR(trend::student_t_quantile(p, 2), two, 1e-9 * two) << p;
        EXPECT_NEAR(trend::student_t_upper_tail(trend::student_t_quantile(p, 5), 5), 1 - p, 1e-12);
    }
    EXPECT_NEAR(trend::student_t_upper_tail(-1, 1), 0.75, 1e-12); // atan(1) / pi + 1/2
    EXPECT_DOUBLE_EQ(trend::regularized_beta(2, 3, 0), 0.0);
    EXPECT_DOUBLE_EQ(trend::regularized_beta(2, 3, 1), 1.0);
    // I_x(1, b) = 1 - (1 - x)^b, on both sides of the fraction's switch.
    for (const double x : {0.1, 0.3, 0.7, 0.95})
        EXPECT_NEAR(trend::regularized_beta(1, 4, x), 1 - std::pow(1 - x, 4), 1e-13) << x;
}

// Means 5, 4.6, 4.1, 3.9 at sessions 1 to 4, by hand: mean x 2.5, Sxx 5, Sxy -1.9, slope -0.38;
// residuals 0.03, 0.01, -0.11, 0.07 make 0.018, so the standard error is sqrt(0.018 / 2 / 5) and
// the interval -0.38 -/+ 4.302653 * 0.0424264, i.e. -0.5625461 to -0.1974539.
TEST(Progress, SlopeAndIntervalOfASmallCourseComputedByHand) {
    const trend::Progress progress = course_with({5, 4.6, 4.1, 3.9});
    ASSERT_TRUE(progress.slope);
    const trend::Slope& s = *progress.slope;
    EXPECT_NEAR(s.slope, -0.38, 1e-12);
    EXPECT_NEAR(s.standard_error, 0.0424264069, 1e-9);
    EXPECT_EQ(s.degrees_of_freedom, 2);
    EXPECT_NEAR(s.low, -0.5625461, 1e-6);
    EXPECT_NEAR(s.high, -0.1974539, 1e-6);
    EXPECT_EQ(s.direction, trend::Direction::falling);
    // Four sessions: the first two against the last two, never sharing one.
    EXPECT_EQ(progress.compared, 2);
    EXPECT_NEAR(*progress.first_mean, (5 + 4.6) / 2, 1e-12);
    EXPECT_NEAR(*progress.last_mean, (4.1 + 3.9) / 2, 1e-12);
    EXPECT_EQ(trend::slope_label(s), "TBR -0.38 per session (95% interval -0.56 to -0.20)");
}

// The standard error by another road: from the correlation r, |slope| sqrt((1/r^2 - 1)/(n - 2)).
TEST(Progress, StandardErrorAgreesWithTheCorrelationFormula) {
    const std::vector<double> y = {4.8, 5.1, 4.4, 4.6, 4.0, 4.3, 3.7};
    const trend::Progress progress = course_with(y);
    ASSERT_TRUE(progress.slope);
    const double n = 7;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double x = static_cast<double>(i) + 1;
        sx += x;
        sy += y[i];
        sxx += x * x;
        syy += y[i] * y[i];
        sxy += x * y[i];
    }
    const double r = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double se = std::fabs(slope) * std::sqrt((1 / (r * r) - 1) / (n - 2));
    EXPECT_NEAR(progress.slope->slope, slope, 1e-12);
    EXPECT_NEAR(progress.slope->standard_error, se, 1e-12);
    EXPECT_NEAR(progress.slope->high - progress.slope->low, 2 * 2.5706 * se, 1e-4 * se);
}

TEST(Progress, SentenceSaysRisingFallingOrNoClearChange) {
    const trend::Progress falling = course_with({5, 4.6, 4.1, 3.9});
    EXPECT_EQ(falling.sentence,
              "Over 4 sessions from 2026-09-01 to 2026-09-04 the theta/beta ratio fell by 0.38 per "
              "session (95% interval: a fall of 0.20 to 0.56 per session), from 4.80 in the first "
              "two sessions to 4.00 in the last two (-17%).");

    const trend::Progress rising = course_with({2, 2.5, 2.9, 3.6, 4, 4.4, 4.6});
    EXPECT_EQ(rising.slope->direction, trend::Direction::rising);
    EXPECT_EQ(rising.sentence,
              "Over 7 sessions from 2026-09-01 to 2026-09-07 the theta/beta ratio rose by 0.45 per "
              "session (95% interval: a rise of 0.39 to 0.52 per session), from 2.47 in the first "
              "three sessions to 4.33 in the last three (+76%).");

    // Falling by 0.1 a session on average, but too unevenly to tell it from no change.
    const trend::Progress unclear = course_with({4, 4.5, 3.2, 4.1, 3.6});
    EXPECT_EQ(unclear.slope->direction, trend::Direction::unclear);
    EXPECT_LT(unclear.slope->low, 0);
    EXPECT_GT(unclear.slope->high, 0);
    EXPECT_EQ(unclear.sentence.substr(0, 120),
              "Over 5 sessions from 2026-09-01 to 2026-09-05 the theta/beta ratio did not change "
              "clearly (95% interval: from a fall of ");
}

TEST(Progress, FewerThanThreeSessionsGiveNoTrendAndSaySo) {
    const trend::Progress two = course_with({4, 3});
    EXPECT_FALSE(two.slope);
    EXPECT_EQ(two.sentence, "Only 2 sessions have a measured theta/beta ratio (2026-09-01 to "
                            "2026-09-02): a trend needs at least 3 sessions, so none is given.");
    EXPECT_DOUBLE_EQ(*two.first_mean, 4); // the first session against the last
    EXPECT_DOUBLE_EQ(*two.last_mean, 3);
    const trend::Progress one = course_with({4});
    EXPECT_FALSE(one.slope);
    EXPECT_EQ(one.sentence, "Only 1 session has a measured theta/beta ratio (2026-09-01): a trend "
                            "needs at least 3 sessions, so none is given.");
    // Nor is the session compared with itself.
    EXPECT_EQ(one.compared, 0);
    EXPECT_FALSE(one.first_mean);
    EXPECT_FALSE(one.last_mean);
    EXPECT_FALSE(one.change_percent);
    const trend::Progress none = course_with({});
    EXPECT_EQ(none.sentence,
              "No session has a measured theta/beta ratio, so there is no trend to report.");
    EXPECT_FALSE(none.first_mean);
}

// Sessions are counted in date and start order; a session whose every frame was an artifact keeps
// its place on the x axis, as on the chart, but stays out of the figures and is named.
TEST(Progress, SessionFiguresAndTheSessionsLeftOut) {
    const std::vector<FileReport> files = {
        averaged(
            "/c/S1.RAW", "2026-09-01", "10:00",
            {period(1, 8, 4, 2, 1000, 100), all_artifacts(2, 500), period(3, 6, 2, 3, 500, 0)}),
        failed("/c/S9.RAW", averaging::DataStatus::cannot_open, {"/c/S9.RAW", "****cannot open"}),
        averaged("/c/S2.RAW", "2026-09-01", "15:00", {all_artifacts(1, 800)}),
        averaged("/c/S3.RAW", "2026-09-01", "16:00", {period(1, 9, 3, 3)}),
        averaged("/c/S4.RAW", "2026-09-03", "10:00", {period(1, 10, 5, 2)}),
    };
    const trend::Progress progress = trend::progress_of(trend::course_of(files, 45, "C1"));
    ASSERT_EQ(progress.sessions.size(), 3u);
    const trend::SessionFigures& first = progress.sessions[0];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.periods, 2);
    EXPECT_DOUBLE_EQ(first.T, 7);
    EXPECT_DOUBLE_EQ(first.B, 3);
    EXPECT_DOUBLE_EQ(first.TBR, 2.5);            // (2 + 3) / 2, as the chart's mean
    EXPECT_DOUBLE_EQ(first.artifact_share, 0.3); // 600 of 2000 frames
    EXPECT_EQ(progress.sessions[1].number, 3);   // S2 is session 2
    EXPECT_EQ(progress.sessions[2].number, 4);
    ASSERT_EQ(progress.left_out.size(), 2u);
    EXPECT_EQ(trend::left_out_line(progress.left_out[0]), "S9.RAW  ****cannot open");
    EXPECT_EQ(trend::left_out_line(progress.left_out[1]),
              "S2.RAW  2026-09-01  every frame an artifact");
    // Means 2.5, 3, 2 at x 1, 3, 4: the slope of the chart's line.
    ASSERT_TRUE(progress.slope);
    EXPECT_NEAR(progress.slope->slope, -3.0 / 28, 1e-12);
    EXPECT_EQ(progress.sentence.substr(0, 64),
              "Over 3 sessions from 2026-09-01 to 2026-09-03 the theta/beta rat");
}

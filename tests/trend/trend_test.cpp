/*
 * Each test hands made-up averaging results to course_of, together with a threshold setting and a
 * name, and checks the course that comes back. The path runs from file reports to dated sessions
 * with plotted periods, then to a mean per session and a straight line fitted through those means.
 * The text functions (title, axis labels, hover text, left-out lines) are then read from the same
 * course. No state passes between the tests, so they can run in any order.
 */
#include "trend/trend.hpp"

#include "sessions.hpp"

#include <gtest/gtest.h>

#include <set>

using averaging::FileReport;
using testsupport::all_artifacts;
using testsupport::averaged;
using testsupport::failed;
using testsupport::period;

// The stated ratios differ on purpose from T / B (9 for 9 and 3, 16 for 8 and 2), so a mean worked
// out from T and B would fail here.
TEST(Course, SessionsInDateAndTimeOrderWithTheirPeriodsSpreadAroundThem) {
    const std::vector<FileReport> files = {
        averaged("/c/TBR/S003.RAW", "2026-09-14", "15:00", {period(1, 9, 3, 9)}),
        averaged("/c/TBR/S001.RAW", "2026-09-07", "10:00",
                 {period(1, 8, 4, 4), period(2, 8, 2, 16), period(3, 6, 3, 4)}),
        failed("/c/TBR/S009.RAW", averaging::DataStatus::cannot_open,
               {"/c/TBR/S009.RAW", "****cannot open"}),
        averaged("/c/SMR/S002.RAW", "2026-09-14", "09:30", {period(1, 6, 3, 4)}),
        failed("/c/TBR/S004.RAW", averaging::DataStatus::no_threshold,
               {"===========/c/TBR/S004.RAW  (2026-09-20)", "       ****no session threshold"},
               "2026-09-20"),
        averaged("/c/TBR/S005.RAW", "2026-09-21", "10:00", {}), // forced, a session without periods
    };
    // A threshold of 0 means none was forced: the title below then ends in "Session thresholds",
    // where 45 gives "Threshold forced to 45".
    const trend::Course course = trend::course_of(files, 0, "C1001");

    // ASSERT stops the test on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(course.sessions.size(), 3u);
    EXPECT_EQ(course.sessions[0].path, "/c/TBR/S001.RAW");
    EXPECT_EQ(course.sessions[1].path, "/c/SMR/S002.RAW"); // same date, earlier start
    EXPECT_EQ(course.sessions[2].path, "/c/TBR/S003.RAW");
    const auto& first = course.sessions[0].periods;
    ASSERT_EQ(first.size(), 3u);
    // A session's x is its place in the order, from 0, not its date. Its periods are centred on
    // that x, so the middle one of three falls exactly on 0.
    EXPECT_DOUBLE_EQ(first[0].x, -0.3);
    EXPECT_DOUBLE_EQ(first[1].x, 0.0);
    EXPECT_DOUBLE_EQ(first[2].x, 0.3);
    EXPECT_DOUBLE_EQ(course.sessions[2].periods[0].x, 2.0);
    EXPECT_EQ(first[1].figures.TBR, 16);
    // (4 + 16 + 4) / 3 = 8.
    EXPECT_DOUBLE_EQ(*course.sessions[0].mean_tbr, 8.0);

    ASSERT_EQ(course.left_out.size(), 3u);
    // The reason is the report's closing line without its indent; a file that was read but holds
    // no periods has no such line and gets "no periods".
    EXPECT_EQ(trend::left_out_line(course.left_out[0]), "S009.RAW  ****cannot open");
    EXPECT_EQ(trend::left_out_line(course.left_out[1]),
              "S004.RAW  2026-09-20  ****no session threshold");
    EXPECT_EQ(trend::left_out_line(course.left_out[2]), "S005.RAW  2026-09-21  no periods");

    // Means 8, 4, 9 at x 0, 1, 2.
    ASSERT_TRUE(course.fit);
    // Mean x is 1 and mean TBR 7, so the slope is (-1 * 1 + 0 * -3 + 1 * 2) / 2 = 0.5 and the
    // intercept 7 - 0.5 = 6.5.
    EXPECT_DOUBLE_EQ(course.fit->slope, 0.5);
    EXPECT_DOUBLE_EQ(course.fit->intercept, 6.5);
    EXPECT_EQ(trend::slope_label(*course.fit), "TBR +0.50 per session");
    EXPECT_EQ(trend::title(course), "C1001   2026-09-07 to 2026-09-14   Session thresholds");
    // The second session of a date gets "(2)", which keeps labels with the same date apart.
    EXPECT_EQ(trend::axis_labels(course, 10),
              (std::vector<std::pair<double, std::string>>{
                  {0, "2026-09-07"}, {1, "2026-09-14"}, {2, "2026-09-14 (2)"}}));
}

// The zeros would show if they counted: the second session's mean would be 2 instead of 4, and a
// first mean of 0 would tilt the level fit.
TEST(Course, AllArtifactPeriodsArePlottedAtZeroButNeverEnterTheMeans) {
    const std::vector<FileReport> files = {
        averaged("/c/a.RAW", "2026-01-01", "09:00", {all_artifacts(1, 513), all_artifacts(2, 257)}),
        averaged("/c/b.RAW", "2026-01-02", "09:00",
                 {period(1, 8, 4, 4, 400, 100), all_artifacts(2, 300)}),
        averaged("/c/c.RAW", "2026-01-03", "09:00", {period(1, 6, 3, 4)}),
    };
    const trend::Course course = trend::course_of(files, 45, "x");
    ASSERT_EQ(course.sessions.size(), 3u);
    const trend::Session& artifacts = course.sessions[0];
    EXPECT_FALSE(artifacts.mean_tbr);
    EXPECT_EQ(artifacts.periods[0].figures.TBR, 0);
    EXPECT_DOUBLE_EQ(artifacts.periods[0].artifact_share, 1.0);
    // 100 artifacts of 400 frames.
    EXPECT_DOUBLE_EQ(course.sessions[1].periods[0].artifact_share, 0.25);
    EXPECT_DOUBLE_EQ(*course.sessions[1].mean_tbr, 4.0);
    // The fit runs through the two means at x 1 and 2 only.
    ASSERT_TRUE(course.fit);
    EXPECT_DOUBLE_EQ(course.fit->slope, 0.0);
    EXPECT_EQ(trend::title(course), "x   2026-01-01 to 2026-01-03   Threshold forced to 45");
    EXPECT_EQ(trend::hover_text(artifacts, artifacts.periods[1]),
              "2026-01-01 09:00   a.RAW   period 2\nT 0.0   B 0.0   TBR 0.00\n"
              "artifacts 100.0% (257 of 257 frames)");
}

// A line needs two session means. The figures sit on rounding edges: 12.25 is an exact tie and
// goes to the even digit, 12.2, while 5.05 is stored slightly below its decimal value and gives
// 5.0.
TEST(Course, OneSessionOfOnePeriodHasNoLine) {
    const trend::Course course =
        trend::course_of({averaged("C:\\data\\S1.RAW", "2026-03-04", "08:05",
                                   {period(7, 12.25, 5.05, 5.88, 2000, 31)})},
                         0, "c");
    ASSERT_EQ(course.sessions.size(), 1u);
    EXPECT_DOUBLE_EQ(course.sessions[0].periods[0].x, 0.0);
    EXPECT_FALSE(course.fit);
    EXPECT_EQ(trend::title(course), "c   2026-03-04   Session thresholds");
    // The report's rounding: %5.1f and %5.2f without the padding.
    EXPECT_EQ(trend::hover_text(course.sessions[0], course.sessions[0].periods[0]),
              "2026-03-04 08:05   S1.RAW   period 7\nT 12.2   B 5.0   TBR 5.88\n"
              "artifacts 1.6% (31 of 2000 frames)");
}

TEST(Course, AHundredSessionsGetAStraightFitAndFewDistinctLabels) {
    std::vector<FileReport> files;
    for (int i = 0; i < 100; ++i) {
        // Two sessions a day; two periods whose mean falls by 0.04 a session.
        char date[16], time[8];
        // i / 2 % 25 groups as (i / 2) % 25, so sessions 48 and 49 fall on 2026-01-25 and session
        // 50 starts again at 2026-02-01.
        std::snprintf(date, sizeof date, "2026-%02d-%02d", 1 + i / 50, 1 + i / 2 % 25);
        std::snprintf(time, sizeof time, "%02d:00", 9 + 5 * (i % 2));
        const double mean = 6.0 - 0.04 * i;
        files.push_back(averaged("/c/S" + std::to_string(i) + ".RAW", date, time,
                                 {period(1, 8, 4, mean - 1), period(2, 8, 4, mean + 1)}));
    }
    const trend::Course course = trend::course_of(files, 0, "c");
    ASSERT_EQ(course.sessions.size(), 100u);
    ASSERT_TRUE(course.fit);
    // 0.04 has no exact binary form, so the fit is compared within a tolerance.
    EXPECT_NEAR(course.fit->slope, -0.04, 1e-12);
    EXPECT_NEAR(course.fit->intercept, 6.0, 1e-12);
    EXPECT_EQ(trend::slope_label(*course.fit), "TBR -0.04 per session");
    const auto labels = trend::axis_labels(course, 12);
    // The second argument of axis_labels is an upper limit; the lower bound of 10 makes sure that
    // thinning the labels doesn't drop far more than needed.
    EXPECT_LE(labels.size(), 12u);
    EXPECT_GE(labels.size(), 10u);
    EXPECT_EQ(labels.front(), (std::pair<double, std::string>{0, "2026-01-01"}));
    std::set<std::string> distinct;
    for (const auto& label : labels)
        distinct.insert(label.second);
    // The set merges equal texts, so equal sizes prove that no label appears twice.
    EXPECT_EQ(distinct.size(), labels.size());
}

// One period is enough, even if all its frames were artifacts; no files, a failed file or a file
// without periods are not.
TEST(Course, AveragedPeriodsDecideTheButton) {
    EXPECT_FALSE(trend::has_averaged_period({}));
    EXPECT_FALSE(trend::has_averaged_period(
        {failed("/a.RAW", averaging::DataStatus::no_sum, {"/a.RAW", "****no SUM file : /a.SUM"}),
         averaged("/b.RAW", "2026-01-01", "09:00", {})}));
    EXPECT_TRUE(trend::has_averaged_period(
        {averaged("/b.RAW", "2026-01-01", "09:00", {all_artifacts(1, 10)})}));
}

// The progress report's pages as a reader of the PDF finds them.
#include "gui/chart/progress_page.hpp"
#include "pdf_tools.hpp"
#include "tempfolder.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>

using averaging::FileReport;
using averaging::PeriodFigures;

namespace {

// The text checks look for this string followed by " Page " and the page number, so it must match
// what the page prints to the letter.
const QString FOOTER = "Recompute averages test";

// Gives a period without artifacts: every sample is admitted and counts for both T and B, and the
// ratio is derived from the two. For example, period(20, 5) has a TBR of 4.
PeriodFigures period(double T, double B, int samp = 1000) {
    PeriodFigures p;
    p.period_number = 1;
    p.T = T;
    p.B = B;
    p.TBR = T / B;
    p.samp = p.admitted = p.tcnt = p.bcnt = samp;
    return p;
}

// Sets as many artifacts as samples and leaves T, B, TBR and the admitted count at their defaults,
// so the session has no ratio to show.
PeriodFigures all_artifacts(int samp) {
    PeriodFigures p;
    p.period_number = 1;
    p.samp = p.artifacts = samp;
    return p;
}

// Session i of a course: one a day, 28 days a month from 2026-01-01.
std::string date_of(int i) {
    // Using 28 days for every month keeps each date valid: 27 gives 2026-01-28, 28 gives
    // 2026-02-01 and 99 gives 2026-04-16. Dates stay distinct and ascending up to 335, the last
    // day of the twelfth month.
    char date[32];
    std::snprintf(date, sizeof date, "2026-%02d-%02d", 1 + i / 28, 1 + i % 28);
    return date;
}

FileReport session(const std::string& date, const std::string& time,
                   std::vector<PeriodFigures> periods) {
    FileReport file;
    file.path = "/c/TBR/S" + date + time + ".RAW";
    file.datestring = date;
    file.timestring = time;
    file.lines = {"===========" + file.path};
    file.periods = std::move(periods);
    return file;
}

// A course of `count` sessions, one a day, whose TBR falls slowly with some wobble.
std::vector<FileReport> course_of(int count) {
    std::vector<FileReport> files;
    // The first period's T starts at 20, 20.35, 20.7 and then 19.85, which with B at 5 gives
    // ratios of 4, 4.07, 4.14 and 3.97. The second period is the same in each session, so only the
    // first one carries the trend.
    for (int i = 0; i < count; ++i)
        files.push_back(session(date_of(i), "10:00",
                                {period(20 - 0.05 * i + (i % 3) * 0.4, 5), period(19, 5.5)}));
    return files;
}

// The report written to `folder`/report.pdf; its path.
std::string write_report(const testsupport::TempFolder& folder,
                         const std::vector<FileReport>& files, int forced,
                         const QString& name = "Ada Demo") {
    // A `forced` of 0 leaves each session its own artifact threshold; 45 imposes that value on the
    // whole course.
    const trend::Course course = trend::course_of(files, forced, "C1001");
    const QByteArray pdf = gui::progress_pdf(course, {name, FOOTER});
    // This has to be an EXPECT, since a fatal ASSERT can't be used in a function that returns a
    // value.
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    const std::string path = folder / "report.pdf";
    testsupport::write_file(path, pdf.toStdString());
    return path;
}

} // namespace

TEST(ProgressPage, EveryCourseGivesAPageThatSaysWhatItHolds) {
    struct Case {
        const char* name;
        std::vector<FileReport> files;
        int forced;
        std::vector<std::string> found;
    };
    // The two-session case looks only for the start of its sentence, while the one-session case
    // checks the full wording, singular verb included. The same-day case has three sessions on one
    // date, so their start times must tell them apart.
    const Case cases[] = {
        {"one session",
         course_of(1),
         0,
         {"Only 1 session has a measured theta/beta ratio (2026-01-01): a trend needs at least 3 "
          "sessions, so none is given.",
          "Artifact threshold: each session's own"}},
        {"two sessions", course_of(2), 0, {"Only 2 sessions have a measured theta/beta ratio"}},
        {"same day",
         {session("2026-03-02", "09:00", {period(20, 5)}),
          session("2026-03-02", "11:00", {period(18, 5)}),
          session("2026-03-02", "15:30", {period(17, 5)})},
         0,
         {"Over 3 sessions on 2026-03-02 the theta/beta ratio", "09:00", "11:00", "15:30"}},
        {"every frame an artifact",
         {session("2026-03-02", "09:00", {all_artifacts(500)}),
          session("2026-03-04", "09:00", {all_artifacts(700)})},
         0,
         {"No session has a measured theta/beta ratio, so there is no trend to report.",
          "Left out of the figures (2):", "2026-03-04 every frame an artifact"}},
        {"forced threshold",
         course_of(4),
         45,
         {"Artifact threshold: forced to 45 \xC2\xB5V peak to peak for every session",
          "95% interval"}},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps a report or picture of the previous case from being
        // read by mistake.
        testsupport::TempFolder folder;
        const std::string pdf = write_report(folder, c.files, c.forced);
        const std::string text = testsupport::pdf_text(pdf);
        for (const std::string& found : c.found)
            EXPECT_NE(text.find(found), std::string::npos) << c.name << ": " << found << "\n"
                                                           << text;
        EXPECT_NE(text.find("Client: C1001 Ada Demo"), std::string::npos) << c.name;
        EXPECT_NE(text.find(FOOTER.toStdString() + " Page 1"), std::string::npos) << c.name;
        EXPECT_EQ(testsupport::pdf_pages(pdf), 1) << c.name;
        ASSERT_TRUE(testsupport::render_first_page(pdf, folder / "page")) << c.name;
        const QImage page(QString::fromStdString(folder / "page.png"));
        // A4 at 50 dots per inch, upright.
        EXPECT_NEAR(page.width(), 413, 2) << c.name;
        // A4 is 210 by 297 mm, which at 50 dots per inch comes to about 413 by 585 dots. The
        // margin of 2 allows for rounding by the renderer.
        EXPECT_NEAR(page.height(), 585, 2) << c.name;
    }
}

// Every text is text, also in names of any script, and the charts are lines, not pictures.
TEST(ProgressPage, TextsAreSearchableAndChartsAreNoPictures) {
    testsupport::TempFolder folder;
    const QString name = QString::fromUtf8("Zo\xC3\xAB \xC3\x98rsted \xD0\x98\xD0\xB2\xD0\xB0"
                                           "\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB0");
    const std::string pdf = write_report(folder, course_of(10), 0, name);
    const std::string text = testsupport::pdf_text(pdf);
    EXPECT_NE(text.find("Client: C1001 " + name.toStdString()), std::string::npos) << text;
    // Builds the same course again and takes the sentence from the trend code, so the test follows
    // the wording there and checks only that it reaches the page whole.
    const trend::Progress progress =
        trend::progress_of(trend::course_of(course_of(10), 0, "C1001"));
    EXPECT_NE(text.find(progress.sentence), std::string::npos) << text;
    for (const char* legend : {"TBR per period", "Session mean", "Artifact share", "T (theta)"})
        EXPECT_NE(text.find(legend), std::string::npos) << legend;
    EXPECT_EQ(testsupport::pdf_pictures(pdf), 0);
}

TEST(ProgressPage, ALongTableGoesOnOverPagesWithItsHeaderRepeated) {
    testsupport::TempFolder folder;
    const std::string pdf = write_report(folder, course_of(100), 0);
    const int pages = testsupport::pdf_pages(pdf);
    // Fatal, because the checks at the end need the first and the last page to be different ones.
    ASSERT_GE(pages, 2);
    const std::string header =
        "Session Date Start Periods T (\xC2\xB5V) B (\xC2\xB5V) TBR Artifacts";
    for (int page = 1; page <= pages; ++page) {
        const std::string text = testsupport::pdf_text(pdf, page, page);
        EXPECT_NE(text.find(header), std::string::npos) << "page " << page;
        EXPECT_NE(text.find(FOOTER.toStdString() + " Page " + std::to_string(page)),
                  std::string::npos)
            << "page " << page;
    }
    // Every session's row, the last on a later page than the first.
    const std::string all = testsupport::pdf_text(pdf);
    // A row starts with its number counted from 1, then the date, start time and period count,
    // such as "1 2026-01-01 10:00 2 ". The closing space makes sure the count is a whole column
    // and not the start of a longer number.
    for (int i = 0; i < 100; ++i)
        EXPECT_NE(all.find(std::to_string(i + 1) + " " + date_of(i) + " 10:00 2 "),
                  std::string::npos)
            << i;
    // The start time is part of the search so that it looks for the table row and not just for the
    // date, which could stand elsewhere on the page.
    EXPECT_EQ(testsupport::pdf_text(pdf, 1, 1).find(date_of(99) + " 10:00"), std::string::npos);
    EXPECT_NE(testsupport::pdf_text(pdf, pages, pages).find("100 " + date_of(99) + " 10:00"),
              std::string::npos);
}

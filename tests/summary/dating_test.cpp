#include "summary/sumfile.hpp"

#include "capture.hpp"
#include "synth/sumbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace summary;
using synth::sum::SumBuilder;
using testsupport::printed;
using testsupport::TempFolder;

namespace {

std::optional<std::string> label_of(const std::string& bytes) {
    std::istringstream in(bytes);
    return sumdate_fd(in);
}

std::string session(int version, int seconds) {
    synth::sum::SessionSpec plan;
    plan.header.version = static_cast<std::uint16_t>(version);
    plan.seconds = seconds;
    plan.periods = {};
    return synth::sum::session(plan);
}

} // namespace

TEST(SummaryDating, DateTimeTextFromDayNumberAndSeconds) {
    EXPECT_EQ(date_time_text(735399, 43200), "2014-06-15 12:00");
    EXPECT_EQ(date_time_text(735399, 43199), "2014-06-15 11:59");
    EXPECT_EQ(date_time_text(1, 0), "0001-01-01 00:00");
    EXPECT_EQ(date_time_text(3652059, 86399), "9999-12-31 23:59");
    EXPECT_FALSE(date_time_text(0, 0));
    EXPECT_FALSE(date_time_text(3652060, 0));
    EXPECT_FALSE(date_time_text(735399, 86400));
}

TEST(SummaryDating, LabelCarriesTheRecordedLength) {
    struct Case {
        int version;
        int seconds;
        std::string label;
    };
    const Case cases[] = {
        {118, 1800, "2014-06-15 12:00 {30:02}"},
        {114, 6000, "2014-06-15 12:00 {100:02}"},
        {110, 0, "2014-06-15 12:00 { 0:00}"},
        {108, 58, "2014-06-15 12:00 { 1:00}"},
        // The overflowed 16-bit DATA size is taken as stored: (470 - 6) / 2 / 5 = 46 seconds.
        {104, 6600, "2014-06-15 12:00 { 0:48}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(label_of(session(c.version, c.seconds)), c.label) << c.version;
}

TEST(SummaryDating, LengthErrorsStandInForTheSuffix) {
    const std::string whole = session(116, 60);
    EXPECT_EQ(label_of(whole + "\x08\x00"), "2014-06-15 12:00{err2}");
    // A size inside its own block header cannot be measured.
    EXPECT_EQ(label_of(whole + synth::sum::block_with_size(116, 3, 0, 0, "")),
              "2014-06-15 12:00{err2}");
    synth::sum::Header no_streams;
    no_streams.streams = 0;
    EXPECT_EQ(label_of(SumBuilder(no_streams).add(0, 0, "abcd").bytes()), "2014-06-15 12:00{err1}");
    EXPECT_EQ(label_of(SumBuilder(no_streams).add(9, 0, "\0\0").bytes()),
              "2014-06-15 12:00 { 0:00}");
}

TEST(SummaryDating, FailuresGiveNothingAndTheirLine) {
    const std::string good = session(118, 10);
    std::string old_version = good;
    old_version[4] = 107;
    struct Case {
        std::string bytes;
        std::string line;
    };
    const Case cases[] = {
        {good.substr(0, 291), "Error unpacking header\n"},
        {"SUMX" + good.substr(4), "Not a SUM file\n"},
        {old_version, "incorrect format 107\n"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> label;
        std::istringstream in(c.bytes);
        EXPECT_EQ(printed([&] { label = sumdate_fd(in, 1); }), c.line);
        EXPECT_FALSE(label);
        EXPECT_FALSE(sumdatefromstring(c.bytes));
    }
    EXPECT_EQ(sumdatefromstring(good), "2014-06-15 12:00");
    EXPECT_EQ(sumdatefromstring(good.substr(0, 292)), "2014-06-15 12:00");
}

TEST(SummaryDating, DatesFilesOnDisk) {
    TempFolder folder;
    testsupport::write_file(folder / "a.SUM", session(118, 1800));
    EXPECT_EQ(sumdate(folder / "a.SUM"), "2014-06-15 12:00 {30:02}");
    std::optional<std::string> label;
    EXPECT_EQ(printed([&] { label = sumdate(folder / "none.SUM", 1); }),
              "unable to open " + (folder / "none.SUM") + "\n");
    EXPECT_FALSE(label);
}

TEST(SummaryDating, WriteheaderReplacesIdentityOnly) {
    TempFolder folder;
    const std::string path = folder / "w.SUM";
    const std::string before = session(118, 30);
    testsupport::write_file(path, before);
    EXPECT_EQ(writeheader(path, "NEWID", "Ann Other", "LONGPROTO"), HeaderRewrite::done);
    const std::string after = *testsupport::read_file(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(6, 4), "LONG");
    EXPECT_EQ(after.substr(196, 32), "NEWID" + std::string(27, '\0'));
    EXPECT_EQ(after.substr(228, 64), "Ann Other" + std::string(55, '\0'));
    EXPECT_EQ(after.substr(0, 6), before.substr(0, 6));
    EXPECT_EQ(after.substr(10, 186), before.substr(10, 186));
    EXPECT_EQ(after.substr(292), before.substr(292));
    const auto loaded = get_sum_file(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ucode, "NEWID");
    EXPECT_EQ(loaded->uname, "Ann Other");
}

TEST(SummaryDating, WriteheaderStatuses) {
    TempFolder folder;
    const std::string good = session(116, 5);
    std::string bad_version = good;
    bad_version[4] = 120;
    const std::pair<std::string, HeaderRewrite> cases[] = {
        {good.substr(0, 100), HeaderRewrite::short_header},
        {"SUMX" + good.substr(4), HeaderRewrite::not_sumd},
        {bad_version, HeaderRewrite::bad_version}};
    for (const auto& [bytes, status] : cases) {
        const std::string path = folder / "s.SUM";
        testsupport::write_file(path, bytes);
        EXPECT_EQ(writeheader(path, "id", "name", "P"), status);
        EXPECT_EQ(testsupport::read_file(path), bytes) << "left unchanged";
    }
    EXPECT_EQ(writeheader(folder / "none.SUM", "id", "name", "P"), HeaderRewrite::cannot_write);
    EXPECT_EQ(writeheader(folder.path().string(), "id", "name", "P"), HeaderRewrite::cannot_write);
}

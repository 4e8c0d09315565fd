#include "rawfile/dating.hpp"

#include "platform/localtime.hpp"
#include "synth/rawbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <sstream>

using synth::build_raw;
using synth::RawChannel;
using synth::RawContent;

namespace {

RawChannel channel_of(std::vector<std::size_t> block_samples, std::uint8_t datatype = 0) {
    RawChannel c;
    c.datatype = datatype;
    for (const std::size_t n : block_samples)
        c.blocks.push_back(std::vector<std::int16_t>(n));
    return c;
}

std::string length_of(const RawContent& content) {
    std::istringstream in(build_raw(content).bytes);
    const auto header = rawfile::read_headr(in);
    return rawfile::_rawlength(in, *header, true);
}

int day_of(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return static_cast<int>(
               (sys_days{year{y} / month{m} / day{d}} - sys_days{year{1} / January / 1}).count()) +
           1;
}

} // namespace

TEST(DateLabel, DayNumberAndTimeOfDay) {
    EXPECT_EQ(rawfile::date_label(735399, 43200), "2014-06-15 12:00");
    EXPECT_EQ(rawfile::date_label(735399, 3599), "2014-06-15 00:59");
    EXPECT_EQ(rawfile::date_label(1, 86399), "0001-01-01 23:59");
    EXPECT_EQ(rawfile::date_label(3652059, 0), "9999-12-31 00:00");
    for (const auto& [date, time] : {std::pair{0u, 0u}, {3652060u, 0u}, {735399u, 86400u}})
        EXPECT_EQ(rawfile::date_label(date, time), std::nullopt) << date << " " << time;
}

TEST(RawLength, LongestChannelRoundedUpToSeconds) {
    struct Case {
        std::vector<RawChannel> channels;
        const char* expected;
    };
    const std::vector<Case> cases{{{channel_of({7681})}, " { 0:31}"},
                                  {{channel_of({15360})}, " { 1:00}"},
                                  {{channel_of({1000}), channel_of({2000})}, " { 0:08}"},
                                  {{channel_of({1000}), channel_of({9000}, 1)}, " { 0:04}"},
                                  {{channel_of({}), channel_of({})}, " { 0:00}"},
                                  {{channel_of({256, 256, 257})}, " { 0:04}"},
                                  {{channel_of({256 * 6000})}, " {100:00}"}};
    for (const std::uint16_t format : {106, 110}) {
        for (const Case& c : cases) {
            RawContent content;
            content.formatcode = format;
            content.channels = c.channels;
            EXPECT_EQ(length_of(content), c.expected) << format;
        }
    }
}

TEST(RawLength, ZeroLengthBlockEndsAChainAndDamageGivesErr) {
    RawContent content;
    content.channels = {channel_of({512, 512, 512})};
    auto built = build_raw(content);
    synth::poke_u32(built.bytes, built.channel_blocks[0][1], 0);
    std::istringstream in(built.bytes);
    const auto header = rawfile::read_headr(in);
    EXPECT_EQ(rawfile::_rawlength(in, *header, true), " { 0:02}");

    RawContent no_clock = content;
    no_clock.clockrate = 0;
    EXPECT_EQ(length_of(no_clock), "{err}");
    for (const std::size_t size : {300, 340}) { // inside the extra header, inside the table
        std::istringstream cut(build_raw(content).bytes.substr(0, size));
        ASSERT_TRUE(rawfile::read_headr(cut));
        EXPECT_EQ(rawfile::_rawlength(cut, *header, true), "{err}") << size;
    }
}

TEST(RawLength, LoopingChainEnds) {
    RawContent content;
    content.channels = {channel_of({256, 256})};
    auto built = build_raw(content);
    synth::poke_u32(built.bytes, built.channel_blocks[0][1] + 10, built.channel_blocks[0][0]);
    std::istringstream in(built.bytes);
    const auto header = rawfile::read_headr(in);
    EXPECT_EQ(rawfile::_rawlength(in, *header, true), " { 0:02}");
}

TEST(RawDate, LabelOfAFileWithItsLength) {
    testsupport::TempFolder folder;
    RawContent content;
    content.channels = {channel_of({7681})};
    testsupport::write_file(folder.path() / "S1.RAW", build_raw(content).bytes);
    EXPECT_EQ(rawfile::rawdate(folder / "S1.RAW"), "2014-06-15 12:00 { 0:31}");
    content.formatcode = 102;
    testsupport::write_file(folder.path() / "S2.RAW", build_raw(content).bytes);
    EXPECT_EQ(rawfile::rawdate(folder / "S2.RAW"), std::nullopt);
    EXPECT_EQ(rawfile::rawdate(folder / "none.RAW"), std::nullopt);
    EXPECT_EQ(rawfile::rawdate(folder.path().string()), std::nullopt); // a folder
}

TEST(RawDateFromString, NeedsTheWholeMainHeader) {
    const std::string bytes = build_raw(RawContent{}).bytes;
    EXPECT_EQ(rawfile::rawdatefromstring(bytes.substr(0, 270)), "2014-06-15 12:00");
    EXPECT_EQ(rawfile::rawdatefromstring(bytes.substr(0, 269)), std::nullopt);
    RawContent old;
    old.formatcode = 112;
    EXPECT_EQ(rawfile::rawdatefromstring(build_raw(old).bytes), std::nullopt);
}

TEST(ClientDates, DateOfBirthWithTwoDigitYears) {
    EXPECT_EQ(rawfile::rawdateofbirth("12/31/07"), day_of(2007, 12, 31));
    EXPECT_EQ(rawfile::rawdateofbirth("12/31/08"), day_of(1908, 12, 31));
    EXPECT_EQ(rawfile::rawdateofbirth("01/02/1999"), day_of(1999, 1, 2));
    EXPECT_EQ(rawfile::rawdateofbirth("6/15/2014"), 735399);
    for (const char* bad : {"", "12/31", "1/2/3/4", "aa/01/2000", "02/30/2000", "13/01/2000"})
        EXPECT_EQ(rawfile::rawdateofbirth(bad), 0) << bad;
}

TEST(ClientDates, DateTimeWithNoonForMissingSeconds) {
    const auto full = rawfile::rawdatetime("03/04/2010 10:30:15.5");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->day, day_of(2010, 3, 4));
    EXPECT_EQ(full->seconds, 37815.5);
    for (const char* noon : {"03/04/2010 10:30", "03/04/2010", "03/04/2010 xx:yy:zz"}) {
        const auto t = rawfile::rawdatetime(noon);
        ASSERT_TRUE(t) << noon;
        EXPECT_EQ(t->day, day_of(2010, 3, 4));
        EXPECT_EQ(t->seconds, 43200.0) << noon;
    }
    EXPECT_EQ(rawfile::rawdatetime(""), std::nullopt);
    EXPECT_EQ(rawfile::rawdatetime("03/2010 10:30:00"), std::nullopt);
}

TEST(ClientDates, AgeCountsFromMidnightOfTheBirthDate) {
    const std::time_t now = std::time(nullptr);
    const std::tm local = platform::local_time(now);
    const int today = day_of(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                             static_cast<unsigned>(local.tm_mday));
    const double expected = (today - day_of(2000, 1, 1)) / 365.24;
    const double age = rawfile::rawageofclient("01/01/2000");
    EXPECT_GE(age, expected);
    EXPECT_LT(age, expected + 1.0 / 365.24);
    EXPECT_EQ(rawfile::rawageofclient("01/2000"), 0.0);
}

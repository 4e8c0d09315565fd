#include "interchange/marks.hpp"
#include "platform/bytes.hpp"
#include "rawfile/controlrecords.hpp"

#include <gtest/gtest.h>

using interchange::Mark;
using interchange::MarkKind;

namespace {

rawfile::ControlRecord record(std::uint16_t action, std::uint32_t time, std::string payload) {
    rawfile::ControlRecord r;
    r.action = action;
    r.time = time;
    payload.resize(std::max<std::size_t>(payload.size(), 8), '\0');
    r.payload = payload;
    r.data = payload.substr(0, 8);
    return r;
}

std::string two_u32(std::uint32_t a, std::uint32_t b) {
    std::string out;
    bytes::put_u32le(out, a);
    bytes::put_u32le(out, b);
    return out;
}

std::string f64(double value) {
    std::string out;
    bytes::put_f64le(out, value);
    return out;
}

std::vector<std::string> texts(const std::vector<Mark>& marks) {
    std::vector<std::string> out;
    for (const Mark& m : marks)
        out.push_back(m.text);
    return out;
}

} // namespace

// A period covers exactly the frames its report line averages; its artifact runs follow it.
TEST(PeriodMarks, PeriodsOverTheirFramesWithTheirArtifactRuns) {
    const std::vector<averaging::PeriodFrames> periods{
        {3, {2560, 3073}, {{2600, 2664}, {3000, 3073}}},
        {4, {5120, 5120}, {}},  // a period of no frame
        {5, {7680, 7000}, {}}}; // one that ends before it starts
    const std::vector<Mark> marks = interchange::period_marks(periods);
    ASSERT_EQ(marks.size(), 5u);
    EXPECT_EQ(marks[0].kind, MarkKind::period);
    EXPECT_EQ(marks[0].text, "Period 3");
    EXPECT_EQ(marks[0].frame, 2560u);
    EXPECT_EQ(marks[0].frames, 513u);
    EXPECT_EQ(marks[1].kind, MarkKind::artifact);
    EXPECT_EQ(marks[1].text, "Artifact");
    EXPECT_EQ(marks[1].frame, 2600u);
    EXPECT_EQ(marks[1].frames, 64u);
    EXPECT_EQ(marks[2].frames, 73u);
    EXPECT_EQ(marks[3].frames, 0u);
    EXPECT_EQ(marks[4].frames, 0u);
}

// Only a change of element 0, the threshold the report tests, is a mark; the first one holds
// from the start, as the report takes the first set for seconds before it.
TEST(ThresholdMarks, EachChangeOfTheTestedThresholdFromTheStart) {
    const averaging::ThreshList list{
        {12, {60.0, 70.0}}, {40, {60.0, 75.0}}, {80, {55.5, 75.0}}, {90, {25.25, 1}}};
    const std::vector<Mark> marks = interchange::threshold_marks(list, 0);
    EXPECT_EQ(texts(marks), (std::vector<std::string>{"Threshold 60 uV", "Threshold 55.5 uV",
                                                      "Threshold 25.25 uV"}));
    EXPECT_EQ(marks[0].frame, 0u);
    EXPECT_EQ(marks[1].frame, 80u * 256);
    EXPECT_EQ(marks[2].frame, 90u * 256);

    const std::vector<Mark> forced = interchange::threshold_marks(list, 45);
    EXPECT_EQ(texts(forced), std::vector<std::string>{"Threshold 45 uV (forced)"});
    EXPECT_TRUE(interchange::threshold_marks({}, 0).empty());
}

// Every control record but a site is a mark named by its action; text marks carry their text as
// UTF-8 unless texts are left out.
TEST(ControlMarks, RecordsByTheirActionsNames) {
    const std::vector<rawfile::ControlRecord> records{
        record(0x4000, 0, "C3-A1"),                            // site of channel 1: no mark
        record(0xF100, 256, ""),                               // feedback start
        record(0xF110, 512, ""),                               // pause
        record(0xF0F2, 600, ""),                               // reward on stream 2
        record(0x0010, 700, two_u32(0x7A, 4)),                 // Alt+F11
        record(0x0010, 710, two_u32(0x41, 0)),                 // A
        record(0x0010, 720, two_u32(0x1B, 1)),                 // Esc with a modifier
        record(0x0061, 800, f64(62.5)),                        // threshold of stream 1
        record(0xF000, 900, "Jos\xE9 blinked"),                // text mark, Latin-1
        record(0xF130, 950, std::string("late\0ignored", 12)), // user mark, cut at NUL
        record(0xF140, 960, ""),                               // quit
        record(0x2012, 970, ""),                               // a mode record
    };
    const std::vector<Mark> marks = interchange::control_marks(records, false);
    EXPECT_EQ(texts(marks),
              (std::vector<std::string>{"Feedback start", "Pause", "Reward", "Key Alt+F11", "Key A",
                                        "Key (modifiers 1) 0x1B", "Stream 1 threshold set to 62.5",
                                        "Mark: Jos\xC3\xA9 blinked", "User mark: late",
                                        "Event Quit", "Mode Key stream 2"}));
    EXPECT_EQ(marks[0].frame, 256u);
    for (const Mark& m : marks)
        EXPECT_EQ(m.kind, MarkKind::event);

    const std::vector<Mark> without = interchange::control_marks(records, true);
    EXPECT_EQ(without.size(), marks.size() - 2);
    for (const Mark& m : without)
        EXPECT_EQ(m.text.find("ark:"), std::string::npos) << m.text;
}

// A channel's site is the first one set, unless a later one comes in the first frames.
TEST(ChannelSites, TheFirstSiteOfEachChannelAsTheChainSetsIt) {
    const auto sites =
        interchange::channel_sites({record(0x4000, 0, "Cz"), record(0x4000, 1, "C3-A1"),
                                    record(0x4000, 500, "C4-A1"), record(0x400F, 10, "Fz")});
    EXPECT_EQ(sites[0], "C3-A1");
    EXPECT_EQ(sites[1], "");
    EXPECT_EQ(sites[15], "Fz");
}

/*
 * Builds small RAW recordings in memory or in a temporary folder and checks what the summary
 * readers make of them, from the events and sites of a control chain up to the text lines of a
 * client's folder. A shared `session()` recording feeds most of the tests, which then change its
 * format, patch its bytes or cut it short. Failure is expected as an empty optional, or as a
 * recording left out of the list, rather than as a partial result.
 */
#include "rawfile/info.hpp"
#include "synth/rawbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <sstream>

using synth::build_raw;
using synth::event_record;
using synth::RawContent;
using synth::site_record;
using synth::text_record;
using synth::threshold_record;

namespace {

// Channel 0 holds 300 + 212 = 512 samples in two blocks, so a reader that stops after the first
// block is noticed. The records are likewise spread over two control blocks, and site records are
// mixed with the other five.
RawContent session() {
    RawContent content;
    content.channels.resize(2);
    content.channels[0].blocks = {std::vector<std::int16_t>(300), std::vector<std::int16_t>(212)};
    content.control_blocks = {
        {site_record(0, 0, "C3-A1"), site_record(1, 0, "C4-A2"), threshold_record(2, 10, 25.5),
         event_record(16, 20), site_record(0, 500, "late")},
        {text_record(0xF000, 30, "first mark"), event_record(17, 40),
         text_record(0xF130, 50, "user mark"), site_record(3, 2, "Pz"), site_record(3, 1, "Oz")}};
    return content;
}

} // namespace

// Ten records give five events because the five site records go to `sites` instead. The last
// event's kind, 19, is 0x13, the middle two hex digits of its action 0xF130.
TEST(RawEvents, DecodesEventsThresholdsAndSites) {
    const auto built = build_raw(session());
    std::istringstream in(built.bytes);
    const auto list = rawfile::_raw_events(in, built.control_blocks[0]);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->events.size(), 5u);
    EXPECT_EQ(list->events[0].kind, 6u);
    EXPECT_EQ(list->events[0].time, 10u);
    ASSERT_TRUE(list->events[0].threshold);
    EXPECT_EQ(list->events[0].threshold->stream, 2u);
    EXPECT_EQ(list->events[0].threshold->value, 25.5);
    EXPECT_EQ(list->events[1].kind, 16u);
    EXPECT_FALSE(list->events[1].text);
    EXPECT_EQ(list->events[2].text, "first mark");
    EXPECT_FALSE(list->events[3].text);
    EXPECT_EQ(list->events[4].kind, 19u);
    EXPECT_EQ(list->events[4].text, "user mark");
    // A later site of channel 0 does not replace the one set at time 0; one set before frame 3
    // does replace an earlier one.
    EXPECT_EQ(list->sites.names, (std::array<std::string, 4>{"C3-A1", "C4-A2", "", "Oz"}));
    EXPECT_EQ(list->sites.count, 4);
}

// Channel 9 lies beyond the four names kept, so it does not raise the count: channel 2 is the
// highest one left, giving 2 + 1 = 3. Channel 1 has no site and is still counted. A chain offset
// of 0 is a valid empty list, not a failure.
TEST(RawEvents, SiteCountIsTheHighestChannelWithASite) {
    RawContent content;
    content.control_blocks = {
        {site_record(0, 0, "A"), site_record(2, 0, "B"), site_record(9, 0, "Z")}};
    const auto built = build_raw(content);
    std::istringstream in(built.bytes);
    EXPECT_EQ(rawfile::_raw_events(in, built.control_blocks[0])->sites.count, 3);
    std::istringstream none(build_raw(RawContent{}).bytes);
    EXPECT_EQ(rawfile::_raw_events(none, 0)->sites.count, 0);
}

// All three kinds of damage sit in the second control block: a cut inside its head, a cut inside
// its records, and a next pointer leading back to the first block. Events already decoded from the
// first block must not come back alone.
TEST(RawEvents, DamagedChainsGiveNothing) {
    const auto built = build_raw(session());
    auto looped = built;
    synth::poke_u32(looped.bytes, built.control_blocks[1] + 4, built.control_blocks[0]);
    for (const std::string& bytes :
         {built.bytes.substr(0, built.control_blocks[1] + 4),
          built.bytes.substr(0, built.control_blocks[1] + 8 + 16 + 2), looped.bytes}) {
        std::istringstream in(bytes);
        EXPECT_EQ(rawfile::_raw_events(in, built.control_blocks[0]), std::nullopt);
    }
}

// Each of the four sites is written after a space, so a file without sites gives four spaces.
// `first` comes from the first threshold or text record, whichever is earlier; plain events such
// as kind 16 are passed over.
TEST(CommonInfo, SitesTextAndFirstText) {
    struct Case {
        std::vector<synth::RawRecord> records;
        const char* sites;
        const char* first;
    };
    for (const Case& c :
         {Case{{site_record(0, 0, "C3"), event_record(16, 1), text_record(0xF000, 2, "go")},
               " C3   ",
               "go"},
          Case{{threshold_record(1, 0, 25.0), text_record(0xF000, 2, "go")}, "    ", "(1, 25.0)"},
          Case{{event_record(16, 1)}, "    ", ""}}) {
        RawContent content;
        content.control_blocks = {c.records};
        std::istringstream in(build_raw(content).bytes);
        const auto header = rawfile::read_headr(in);
        const auto info = rawfile::_comn_info(in, *header);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->sites, c.sites);
        EXPECT_EQ(info->first, c.first);
    }
}

TEST(RawInfo, SamplesOfChannelZeroClockRateAndEvents) {
    for (const std::uint16_t format : {104, 106, 108, 110}) {
        RawContent content = session();
        content.formatcode = format;
        std::istringstream in(build_raw(content).bytes);
        const auto info = rawfile::rawinfofd(in);
        ASSERT_TRUE(info) << format;
        EXPECT_EQ(info->samples, 512u);
        EXPECT_EQ(info->clockrate, 256);
        EXPECT_EQ(info->events.events.size(), 5u);
    }
}

// The inputs fail at different stages: the format, the header, the descriptor slots, a data block
// whose length of 10 is less than its own 14-byte head, and the second control block.
TEST(RawInfo, FailuresGiveNothing) {
    RawContent bad = session();
    bad.formatcode = 102;
    const auto built = build_raw(session());
    auto short_block = built;
    synth::poke_u32(short_block.bytes, built.channel_blocks[0][0], 10);
    for (const std::string& bytes :
         {build_raw(bad).bytes, built.bytes.substr(0, 100), built.bytes.substr(0, 340),
          short_block.bytes, built.bytes.substr(0, built.control_blocks[1] + 12)}) {
        std::istringstream in(bytes);
        EXPECT_EQ(rawfile::rawinfofd(in), std::nullopt);
    }
    EXPECT_EQ(rawfile::rawinfo("/no/such/file.RAW"), std::nullopt);
}

TEST(RawList, ListsTheRecordingsOfEachProtocolFolder) {
    testsupport::TempFolder client;
    RawContent first = session();
    // 7681 samples at 256 a second are one more than 30 seconds, which the list shows as 0:31.
    first.channels[0].blocks = {std::vector<std::int16_t>(7681)};
    RawContent remote = first;
    remote.formatcode = 106;
    remote.lcode = 2;
    remote.timecode = 3599;
    remote.control_blocks = {{threshold_record(0, 0, 12.5)}};
    RawContent rejected = first;
    rejected.formatcode = 102;
    testsupport::write_file(client.path() / "Beta" / "S1.RAW", build_raw(first).bytes);
    testsupport::write_file(client.path() / "Beta" / "S2.RAW", build_raw(remote).bytes);
    testsupport::write_file(client.path() / "Beta" / "S3.RAW", build_raw(rejected).bytes);
    testsupport::write_file(client.path() / "Beta" / "S4.RAW", "RAWD");
    testsupport::write_file(client.path() / "Beta" / "notes.txt", "x");
    // Cut inside its control chain.
    testsupport::write_file(client.path() / "alpha" / "A1.RAW",
                            build_raw(first).bytes.substr(0, 700));
    testsupport::write_file(client.path() / "file.RAW", build_raw(first).bytes);

    // S3 has a refused format, S4 is no more than a signature, A1 is cut, and file.RAW lies
    // outside a protocol folder, so S1 and S2 remain.
    const auto all = rawfile::rawlist(client.path().string());
    ASSERT_EQ(all.lines.size(), 2u);
    EXPECT_EQ(all.lines[0], "beta 2014-06-15 12:00 { 0:31}   C3-A1 C4-A2  Oz (2, 25.5) ");
    // A timecode of 3599 shows as 00:59, its seconds dropped.
    EXPECT_EQ(all.lines[1], "beta 2014-06-15 00:59 { 0:31} *                 (0, 12.5) ");
    std::string expected_path = client.path().string() + "/beta/S1.RAW";
    std::replace(expected_path.begin(), expected_path.end(), '/', '\\');
    EXPECT_EQ(all.paths[0], expected_path);

    const auto tagged = rawfile::rawlist(client.path().string(), "BETA", 0, true);
    ASSERT_EQ(tagged.lines.size(), 2u);
    EXPECT_EQ(tagged.lines[0].substr(tagged.lines[0].size() - 16), "(CCIRIMM:S1.RAW)");
    EXPECT_TRUE(rawfile::rawlist(client.path().string(), "gamma").lines.empty());
}

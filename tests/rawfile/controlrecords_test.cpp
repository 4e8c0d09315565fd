#include "capture.hpp"
#include "rawfile/controlrecords.hpp"
#include "synth/rawbuilder.hpp"

#include <gtest/gtest.h>

#include <sstream>

using rawfile::rawcb;
using synth::build_raw;
using synth::BuiltRaw;
using synth::RawContent;
using synth::RawRecord;

TEST(UnpackAction, SplitsGroupActionAndStream) {
    struct Case {
        std::uint16_t code;
        unsigned group, action, stream;
    };
    for (const Case c : {Case{0xF000, 15, 0, 0}, Case{0x4003, 4, 0, 3}, Case{0x0061, 0, 6, 1},
                         Case{0xFFFF, 15, 255, 15}, Case{0xF130, 15, 19, 0}}) {
        const auto a = rawfile::unpack_action(c.code);
        EXPECT_EQ(a.group, c.group) << c.code;
        EXPECT_EQ(a.action, c.action) << c.code;
        EXPECT_EQ(a.stream, c.stream) << c.code;
    }
    EXPECT_EQ(rawfile::action_name(20), "Quit");
    EXPECT_EQ(rawfile::action_name(21), "y21");
    EXPECT_EQ(rawfile::cbGrp[15], "Event");
}

namespace {

RawContent two_blocks() {
    RawContent content;
    content.control_blocks = {
        {synth::site_record(0, 0, "C3-A1"),
         synth::text_record(0xF000, 5, std::string("sixteen bytes!!!"))},
        {},
        {synth::key_record(9, 0x7A, 4), synth::threshold_record(1, 12, 25.5)}};
    return content;
}

} // namespace

TEST(RawCb, ReadsEveryBlockInChainOrder) {
    std::istringstream in(build_raw(two_blocks()).bytes);
    const auto cb = rawcb(in);
    EXPECT_EQ(cb.status, 0);
    ASSERT_EQ(cb.records.size(), 4u);
    EXPECT_EQ(cb.records[0].length, 16);
    EXPECT_EQ(cb.records[0].action, 0x4000);
    EXPECT_EQ(cb.records[0].payload, std::string("C3-A1\0\0\0", 8));
    // A record of length 24 carries 16 payload bytes, and the next one follows right behind it.
    EXPECT_EQ(cb.records[1].length, 24);
    EXPECT_EQ(cb.records[1].time, 5u);
    EXPECT_EQ(cb.records[1].payload, "sixteen bytes!!!");
    EXPECT_EQ(cb.records[1].data, "sixteen ");
    EXPECT_EQ(cb.records[2].action, 0x0010);
    EXPECT_EQ(cb.records[2].payload, std::string("\x7a\0\0\0\x04\0\0\0", 8));
    EXPECT_EQ(cb.records[3].action, 0x0061);
    EXPECT_EQ(cb.records[3].time, 12u);
}

TEST(RawCb, ZeroLengthRecordEndsTheWholeChain) {
    RawContent content = two_blocks();
    RawRecord zero = synth::event_record(16, 3);
    zero.length = 0;
    content.control_blocks[0].insert(content.control_blocks[0].begin() + 1, zero);
    std::istringstream in(build_raw(content).bytes);
    const auto cb = rawcb(in);
    EXPECT_EQ(cb.status, 0);
    ASSERT_EQ(cb.records.size(), 1u);
    EXPECT_EQ(cb.records[0].action, 0x4000);
}

TEST(RawCb, EmptyChainAndRejectedHeaders) {
    std::istringstream none(build_raw(RawContent{}).bytes);
    const auto empty = rawcb(none);
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.records.empty());
    for (const std::uint16_t format : {102, 112}) {
        RawContent content = two_blocks();
        content.format = format;
        std::istringstream in(build_raw(content).bytes);
        const auto cb = rawcb(in);
        EXPECT_EQ(cb.status, 256);
        EXPECT_TRUE(cb.records.empty());
    }
    std::istringstream short_file(build_raw(two_blocks()).bytes.substr(0, 200));
    EXPECT_EQ(rawcb(short_file).status, 256);
}

TEST(RawCb, DamagedChainsKeepTheRecordsReadBefore) {
    const BuiltRaw built = build_raw(two_blocks());
    const std::uint32_t third = built.control_blocks[2];
    BuiltRaw past_end = built;
    synth::poke_u32(past_end.bytes, built.control_blocks[1] + 4, 999999);
    BuiltRaw looped = built;
    synth::poke_u32(looped.bytes, third + 4, built.control_blocks[0]);
    struct Case {
        std::string bytes;
        int status;
        std::size_t records;
    };
    for (const Case& c :
         {Case{past_end.bytes, rawfile::RAWCB_CUT_SHORT, 2},
          Case{built.bytes.substr(0, third + 4), rawfile::RAWCB_CUT_SHORT, 2},
          Case{built.bytes.substr(0, third + 8 + 10), rawfile::RAWCB_CUT_SHORT, 2},
          Case{built.bytes.substr(0, third + 8 + 16 + 10), rawfile::RAWCB_CUT_SHORT, 3},
          Case{built.bytes.substr(0, built.control_blocks[0] + 8 + 16 + 20),
               rawfile::RAWCB_CUT_SHORT, 1},
          Case{looped.bytes, rawfile::RAWCB_LOOPS_BACK, 4}}) {
        std::istringstream in(c.bytes);
        const auto cb = rawcb(in);
        EXPECT_EQ(cb.status, c.status);
        EXPECT_EQ(cb.records.size(), c.records);
    }
}

TEST(RawCb, OpensAPathAndThrowsWhenItCannot) {
    EXPECT_THROW(rawcb("/no/such/folder/x.RAW"), std::runtime_error);
}

TEST(RawCb, TracesRecordsAboveLevelOne) {
    std::istringstream in(build_raw(two_blocks()).bytes);
    testsupport::StreamCapture out(std::cout);
    rawcb(in, 2);
    const std::string text = out.text();
    EXPECT_EQ(text.rfind("now in rawcb\n", 0), 0u) << text;
    EXPECT_NE(text.find("cb @    666 Site  Set    0 C3-A1           "), std::string::npos) << text;
    EXPECT_NE(text.find("cb @    738 DC    undef  1 "), std::string::npos) << text;
    std::istringstream quiet_in(build_raw(two_blocks()).bytes);
    testsupport::StreamCapture quiet(std::cout);
    rawcb(quiet_in, 1);
    EXPECT_EQ(quiet.text(), "");
}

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
    EXPECT_EQ(code(cb.outcome), 0);
    EXPECT_EQ(cb.reason, "");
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
    EXPECT_EQ(cb.outcome, rawfile::RawCbOutcome::ok);
    ASSERT_EQ(cb.records.size(), 1u);
    EXPECT_EQ(cb.records[0].action, 0x4000);
}

TEST(RawCb, EmptyChainAndRejectedHeaders) {
    std::istringstream none(build_raw(RawContent{}).bytes);
    const auto empty = rawcb(none);
    EXPECT_EQ(empty.outcome, rawfile::RawCbOutcome::ok);
    EXPECT_TRUE(empty.records.empty());
    for (const std::uint16_t format : {102, 112}) {
        RawContent content = two_blocks();
        content.formatcode = format;
        std::istringstream in(build_raw(content).bytes);
        const auto cb = rawcb(in);
        EXPECT_EQ(code(cb.outcome), 256);
        EXPECT_EQ(cb.reason, "format " + std::to_string(format) + " is not accepted");
        EXPECT_TRUE(cb.records.empty());
    }
    std::istringstream short_file(build_raw(two_blocks()).bytes.substr(0, 200));
    const auto cut = rawcb(short_file);
    EXPECT_EQ(code(cut.outcome), 256);
    EXPECT_EQ(cut.reason, "the main header cannot be read");
}

TEST(RawCb, DamagedChainsKeepTheRecordsReadBefore) {
    const BuiltRaw built = build_raw(two_blocks());
    const std::uint32_t third = built.control_blocks[2];
    BuiltRaw past_end = built;
    synth::poke_u32(past_end.bytes, built.control_blocks[1] + 4, 999999);
    BuiltRaw looped = built;
    synth::poke_u32(looped.bytes, third + 4, built.control_blocks[0]);
    using rawfile::RawCbOutcome;
    const std::string head_past_end = "a block head lies past the end of the file";
    const std::string record_head_cut = "a record head lies past the end of the file";
    const std::string record_cut = "a record reaches past the end of the file";
    struct Case {
        std::string bytes;
        RawCbOutcome outcome;
        int status;
        std::size_t records;
        std::string reason;
    };
    for (const Case& c :
         {Case{past_end.bytes, RawCbOutcome::cut_short, 1, 2, head_past_end},
          Case{built.bytes.substr(0, third + 4), RawCbOutcome::cut_short, 1, 2, head_past_end},
          Case{built.bytes.substr(0, third + 8 + 10), RawCbOutcome::cut_short, 1, 2,
               record_head_cut},
          Case{built.bytes.substr(0, third + 8 + 16 + 10), RawCbOutcome::cut_short, 1, 3,
               record_head_cut},
          Case{built.bytes.substr(0, built.control_blocks[0] + 8 + 16 + 20),
               RawCbOutcome::cut_short, 1, 1, record_cut},
          Case{looped.bytes, RawCbOutcome::loops_back, 2, 4,
               "the chain leads back to a block it passed"}}) {
        std::istringstream in(c.bytes);
        const auto cb = rawcb(in);
        EXPECT_EQ(cb.outcome, c.outcome) << c.reason;
        EXPECT_EQ(code(cb.outcome), c.status);
        EXPECT_EQ(cb.records.size(), c.records) << c.reason;
        EXPECT_EQ(cb.reason, c.reason);
    }
}

TEST(RawCb, OpensAPathAndThrowsWhenItCannot) {
    EXPECT_THROW(rawcb("/no/such/folder/x.RAW"), std::runtime_error);
}

// Tracing is for the one reading the debug window: it never changes what is read, says a line
// per record only above level 1, and nothing at all below.
TEST(RawCb, TracingChangesNothingReadAndIsSilentUpToLevelOne) {
    const std::string bytes = build_raw(two_blocks()).bytes;
    std::istringstream plain_in(bytes);
    const auto plain = rawcb(plain_in);
    for (const int prt : {1, 2}) {
        std::istringstream in(bytes);
        testsupport::StreamCapture out(std::cout);
        const auto traced = rawcb(in, prt);
        EXPECT_EQ(traced.outcome, plain.outcome) << prt;
        ASSERT_EQ(traced.records.size(), plain.records.size()) << prt;
        for (std::size_t i = 0; i < plain.records.size(); ++i)
            EXPECT_EQ(traced.records[i].payload, plain.records[i].payload) << prt;
        std::size_t record_lines = 0;
        for (std::size_t at = out.text().find("cb @ "); at != std::string::npos;
             at = out.text().find("cb @ ", at + 1))
            ++record_lines;
        EXPECT_EQ(record_lines, prt > 1 ? plain.records.size() : 0u) << out.text();
        EXPECT_EQ(out.text().empty(), prt == 1) << out.text();
    }
}

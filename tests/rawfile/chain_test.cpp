#include "rawfile/chain.hpp"
#include "synth/rawbuilder.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using rawfile::ChainBlock;
using rawfile::ChainEnd;
using rawfile::ChainKind;
using rawfile::walk_chain;

namespace {

// A format 110 file with four amplitude streams and three control blocks.
synth::BuiltRaw chains() {
    synth::RawContent content;
    content.streams = {{0, 1, -1, 250}, {}, {10, 20, 30}, {7}};
    content.control_blocks = {
        {synth::event_record(1, 0)}, {synth::event_record(2, 5)}, {synth::event_record(3, 9)}};
    return synth::build_raw(content);
}

struct Walk {
    ChainEnd end;
    std::vector<std::uint32_t> offsets; // of the blocks handed to the visitor
};

Walk walk(const std::string& bytes, std::uint32_t first, ChainKind kind, std::size_t stop_at = 99) {
    std::istringstream in(bytes);
    Walk result;
    result.end = walk_chain(in, first, kind, [&](const ChainBlock& block) {
        result.offsets.push_back(block.offset);
        return result.offsets.size() < stop_at;
    });
    return result;
}

} // namespace

TEST(WalkChain, EndsOnTheLastBlockOnAStopOnACutAndOnALoop) {
    const synth::BuiltRaw built = chains();
    const std::vector<std::uint32_t>& s = built.streams;
    const std::vector<std::uint32_t>& c = built.control_blocks;
    std::string looped = built.bytes;
    synth::poke_u32(looped, s[2] + 10, s[1]);
    std::string cut = built.bytes;
    synth::poke_u32(cut, c[1] + 4, static_cast<std::uint32_t>(cut.size()) - 4);
    struct Case {
        const char* what;
        const std::string& bytes;
        std::uint32_t first;
        ChainKind kind;
        std::size_t stop_at;
        Walk expected;
    };
    const Case cases[] = {
        {"whole data chain",
         built.bytes,
         s[0],
         ChainKind::data,
         99,
         {ChainEnd::last_block, {s[0], s[1], s[2], s[3]}}},
        {"whole control chain",
         built.bytes,
         c[0],
         ChainKind::control,
         99,
         {ChainEnd::last_block, {c[0], c[1], c[2]}}},
        {"no chain", built.bytes, 0, ChainKind::data, 99, {ChainEnd::last_block, {}}},
        {"visitor stops", built.bytes, s[0], ChainKind::data, 2, {ChainEnd::stopped, {s[0], s[1]}}},
        {"loops back",
         looped,
         s[0],
         ChainKind::data,
         99,
         {ChainEnd::loops_back, {s[0], s[1], s[2]}}},
        {"head past the end",
         cut,
         c[0],
         ChainKind::control,
         99,
         {ChainEnd::cut_short, {c[0], c[1]}}},
        {"first block past the end",
         built.bytes,
         0xFFFFFFF0u,
         ChainKind::data,
         99,
         {ChainEnd::cut_short, {}}},
    };
    for (const Case& t : cases) {
        const Walk got = walk(t.bytes, t.first, t.kind, t.stop_at);
        EXPECT_EQ(got.end, t.expected.end) << t.what;
        EXPECT_EQ(got.offsets, t.expected.offsets) << t.what;
    }
}

TEST(WalkChain, VisitorReadsOnFromJustAfterTheHead) {
    const synth::BuiltRaw built = chains();
    std::istringstream in(built.bytes);
    std::vector<std::uint32_t> lengths;
    walk_chain(in, built.streams[0], ChainKind::data, [&](const ChainBlock& block) {
        EXPECT_EQ(in.tellg(), block.offset + 14);
        EXPECT_EQ(block.head.size(), 14u);
        lengths.push_back(block.length);
        return true;
    });
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{14 + 8, 14, 14 + 6, 14 + 2}));
}

#include "platform/bytes.hpp"
#include "rawfile/chain.hpp"
#include "synth/rawbuilder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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

namespace {

// A control block at offset 0 of `length` bytes, its records given as (stored length, bytes in
// the file after the 16-byte head), the file cut to `file_size` bytes when that is given.
std::string control_block(std::uint32_t length, const std::vector<std::uint16_t>& records,
                          std::size_t file_size = std::string::npos) {
    std::string out;
    bytes::put_u32le(out, length);
    bytes::put_u32le(out, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        bytes::put_u16le(out, records[i]);
        bytes::put_u16le(out, static_cast<std::uint16_t>(0xF000 + i)); // action: its position
        bytes::put_u32le(out, 0);
        bytes::put_text(out, "payload", 8);
        out.append(records[i] > 16 ? records[i] - 16 : 0, 'x');
    }
    return out.substr(0, file_size);
}

struct RecordsSeen {
    rawfile::RecordsWalk walk;
    std::vector<std::uint64_t> offsets; // of the records handed to the visitor
};

RecordsSeen walk_block(const std::string& bytes, std::size_t stop_at = 99) {
    std::istringstream in(bytes);
    ChainBlock block;
    block.length = *bytes::u32le(bytes, 0);
    RecordsSeen seen;
    seen.walk = rawfile::walk_records(in, block, [&](const rawfile::RecordAt& record) {
        EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(record.offset + 16));
        EXPECT_EQ(record.head.action, 0xF000 + seen.offsets.size());
        EXPECT_EQ(record.end, record.offset + std::max<std::uint64_t>(16, record.head.length));
        seen.offsets.push_back(record.offset);
        return seen.offsets.size() < stop_at;
    });
    return seen;
}

} // namespace

TEST(WalkRecords, EachStopRuleEndsTheWalkWhereTheReadersStop) {
    using rawfile::RecordsEnd;
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t stop_at;
        RecordsEnd end;
        std::uint64_t at;
        std::vector<std::uint64_t> offsets;
    };
    const Case cases[] = {
        {"records that fill the block",
         control_block(8 + 16 + 24, {16, 24, 16}),
         99,
         RecordsEnd::block_end,
         48,
         {8, 24}},
        {"a record shorter than its head takes 16 bytes and counts its length",
         control_block(8 + 8 + 8, {8, 8, 16}),
         99,
         RecordsEnd::block_end,
         40,
         {8, 24}},
        {"the last record may reach past the block's end",
         control_block(8 + 10, {24, 16}),
         99,
         RecordsEnd::block_end,
         32,
         {8}},
        {"a block no longer than its head holds no records",
         control_block(8, {16}),
         99,
         RecordsEnd::block_end,
         8,
         {}},
        {"a zero-length record",
         control_block(200, {16, 0, 16}),
         99,
         RecordsEnd::zero_length,
         24,
         {8}},
        {"a record head cut by the file's end",
         control_block(200, {16, 16}, 8 + 16 + 15),
         99,
         RecordsEnd::cut_short,
         24,
         {8}},
        {"the visitor stops", control_block(200, {16, 16}), 2, RecordsEnd::stopped, 24, {8, 24}},
    };
    for (const Case& c : cases) {
        const RecordsSeen seen = walk_block(c.bytes, c.stop_at);
        EXPECT_EQ(seen.walk.end, c.end) << c.what;
        EXPECT_EQ(seen.walk.at, c.at) << c.what;
        EXPECT_EQ(seen.offsets, c.offsets) << c.what;
    }
}

TEST(WalkRecords, PayloadIsTheHeadDataAndTheBytesAfterTheHead) {
    const std::string bytes = control_block(8 + 20 + 40, {20, 40}, 8 + 20 + 30);
    std::istringstream in(bytes);
    ChainBlock block;
    block.length = 8 + 20 + 40;
    std::vector<std::optional<std::string>> payloads;
    rawfile::walk_records(in, block, [&](const rawfile::RecordAt& record) {
        payloads.push_back(rawfile::read_payload(in, record.head));
        return true;
    });
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(payloads[0], std::string("payload\0xxxx", 12));
    EXPECT_EQ(payloads[1], std::nullopt); // 24 bytes after its head, 14 of them in the file
}

#include "platform/bytes.hpp"
#include "rawfile/rawlist.hpp"
#include "synth/rawbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using bytes::u16le;
using bytes::u32le;
using synth::build_raw;
using synth::RawContent;
using testsupport::read_file;
using testsupport::TempFolder;

namespace {

std::string pseudo(const TempFolder& folder, std::vector<std::vector<double>> channels,
                   std::string_view comment = "") {
    const std::string path = folder / "P.RAW";
    EXPECT_EQ(rawfile::create_pseudo_file(path, 256, std::move(channels), comment), 0);
    return *read_file(path);
}

std::string slot(const std::string& file, std::size_t table, std::size_t i) {
    return file.substr(table + 20 * i, 20);
}

} // namespace

TEST(CreatePseudoFile, ThreeChannelsMakeA110FileOfFour) {
    TempFolder folder;
    const std::string file = pseudo(folder, {{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}});
    EXPECT_EQ(file.substr(0, 4), "RAWD");
    EXPECT_EQ(u16le(file, 4), 110);
    EXPECT_EQ(u16le(file, 116), 4); // numberofchannels
    EXPECT_EQ(file.substr(118, 8), std::string("CCCCIRI\0", 8));
    EXPECT_EQ(u32le(file, 262), 654u); // cboffset
    EXPECT_EQ(u32le(file, 266), 18u);  // maxblocksize
    EXPECT_EQ(file[270], 5);           // lcode
    EXPECT_EQ(u32le(file, 326), 334u); // chdoffset
    EXPECT_EQ(u32le(file, 330), 0u);   // summaryoffset
    const std::uint32_t cb_length = *u32le(file, 654);
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_EQ(u32le(slot(file, 334, c), 16), 654 + cb_length + c * 18) << c;
    EXPECT_EQ(slot(file, 334, 4), std::string(20, '\0'));
    std::istringstream in(file);
    EXPECT_EQ(rawfile::rawreadvalues(in, 3).values, rawfile::rawreadvalues(in, 2).values);
    EXPECT_EQ(rawfile::rawreadvalues(in, 3).values.size(), 2u);
    EXPECT_EQ(file.size(), 654 + cb_length + 4 * 18);
}

TEST(CreatePseudoFile, OneChannelMakesA106FileOfTwo) {
    TempFolder folder;
    const std::string file = pseudo(folder, {{1.0, 2.0, 3.0}}, "hello");
    EXPECT_EQ(u16le(file, 4), 106);
    EXPECT_EQ(u16le(file, 116), 2);
    EXPECT_EQ(file.substr(118, 6), std::string("CCIRI\0", 6));
    EXPECT_EQ(u32le(file, 262), 594u);
    EXPECT_EQ(file.substr(570, 3), std::string("\x05\0F", 3)); // lcode, subset, bsex
    EXPECT_EQ(u32le(file, 590), 723181u);                      // birthdate
    EXPECT_EQ(slot(file, 270, 2), std::string(20, '\0'));
    // The control block follows the 24-byte extra part directly: a text mark, two sites.
    EXPECT_EQ(u32le(file, 594), 8u + 16 + 16 + 16);
    EXPECT_EQ(u16le(file, 602), 16);
    EXPECT_EQ(u16le(file, 604), 0xF000);
    EXPECT_EQ(file.substr(610, 8), std::string("hello\0\0\0", 8));
    std::istringstream in(file);
    const auto cb = rawfile::rawcb(in);
    ASSERT_EQ(cb.records.size(), 3u);
    EXPECT_EQ(cb.records[2].action, 0x4001);
    EXPECT_EQ(rawfile::cstring(cb.records[2].payload), "C4-A2");
    EXPECT_EQ(rawfile::rawdate(folder / "P.RAW"), "2014-06-15 12:00 { 0:01}");
}

TEST(CreatePseudoFile, ShorterChannelsAreFilledUpAndUnfitListsRefused) {
    TempFolder folder;
    const std::string file = pseudo(folder, {{1.0, 2.0, 3.0}, {1.0}});
    std::istringstream in(file);
    EXPECT_EQ(rawfile::rawreadvalues(in, 1).values.size(), 3u);
    EXPECT_EQ(rawfile::rawreadvalues(in, 1).values[2], 0.0);
    EXPECT_EQ(rawfile::create_pseudo_file(folder / "E.RAW", 256, {}), 1);
    EXPECT_EQ(rawfile::create_pseudo_file(folder / "F.RAW", 256,
                                          std::vector<std::vector<double>>(17, {1.0})),
              1);
    EXPECT_EQ(rawfile::create_pseudo_file(folder / "no/such/G.RAW", 256, {{1.0}}), 1);
}

TEST(CreatePseudoFile, CallerScaleFactorsStoreValuesUnchanged) {
    TempFolder folder;
    const std::string path = folder / "S.RAW";
    ASSERT_EQ(rawfile::create_pseudo_file(path, 128, {{100.0, -7.0}, {1.0, 2.0}}, "", {"Fz"},
                                          std::vector<double>{0.5, 2.0}),
              0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(rawfile::rawreadvalues(in, 0).values, (std::vector<double>{50.0, -3.5}));
    EXPECT_EQ(rawfile::rawreadvalues(in, 1).values, (std::vector<double>{2.0, 4.0}));
    EXPECT_EQ(rawfile::rawcb(in).records.size(), 1u); // only the sites given
}

TEST(MakeCb, RecordLengthsFollowThePaddedText) {
    EXPECT_EQ(rawfile::_makecb("", {}), std::string("\x08\0\0\0\0\0\0\0", 8));
    struct Case {
        std::string comment;
        std::uint16_t length;
    };
    for (const Case& c : {Case{"abcde", 16}, Case{"abcdefghi", 18}, Case{"abcdefgh", 16},
                          Case{"abcdefghij", 18}, Case{std::string(70000, 'x'), 65534}}) {
        const std::string cb = rawfile::_makecb(c.comment, {});
        EXPECT_EQ(u16le(cb, 8), c.length) << c.comment.size();
        EXPECT_EQ(u32le(cb, 0), 8u + c.length);
        EXPECT_EQ(cb.size(), 8u + c.length);
    }
}

TEST(Reformat, DividesTruncatesAndClamps) {
    const std::string block =
        rawfile::_reformat(rawfile::DUMMYSCALEFACTOR, {1.0, -1.0, 3000.0, -3000.0, 0.06});
    EXPECT_EQ(u32le(block, 0), 14u + 10);
    EXPECT_EQ(block.substr(4, 10), std::string(10, '\0'));
    const std::vector<std::int16_t> expected{14, -14, 32767, -32768, 0};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(bytes::i16le(block, 14 + 2 * i), expected[i]) << i;
    const std::string plain = rawfile::_reformat(std::nullopt, {5.0, 40000.0, -2.9});
    EXPECT_EQ(bytes::i16le(plain, 14), 5);
    EXPECT_EQ(bytes::i16le(plain, 16), 32767);
    EXPECT_EQ(bytes::i16le(plain, 18), -2);
}

TEST(WriteHeader, ReplacesTheClientFieldsOnly) {
    TempFolder folder;
    const std::string path = folder / "W.RAW";
    const std::string before = build_raw(RawContent{}).bytes;
    testsupport::write_file(path, before);
    EXPECT_EQ(rawfile::writeheader(path, "NEWCODE", std::string(70, 'n'), "proto"), 0);
    const std::string after = *read_file(path);
    EXPECT_EQ(after.substr(14, 32), std::string("NEWCODE") + std::string(25, '\0'));
    EXPECT_EQ(after.substr(46, 64), std::string(64, 'n'));
    EXPECT_EQ(after.substr(0, 14), before.substr(0, 14));
    EXPECT_EQ(after.substr(110), before.substr(110));
}

TEST(WriteHeader, ResultCodes) {
    TempFolder folder;
    RawContent not_rawd;
    not_rawd.filetype = "RAWX";
    RawContent old;
    old.format = 102;
    struct Case {
        std::string bytes;
        int code;
    };
    for (const Case& c : {Case{build_raw(RawContent{}).bytes.substr(0, 269), 3},
                          Case{build_raw(not_rawd).bytes, 4}, Case{build_raw(old).bytes, 5}}) {
        testsupport::write_file(folder.path() / "X.RAW", c.bytes);
        EXPECT_EQ(rawfile::writeheader(folder / "X.RAW", "A", "B"), c.code);
        EXPECT_EQ(*read_file(folder.path() / "X.RAW"), c.bytes);
    }
    EXPECT_EQ(rawfile::writeheader(folder / "missing.RAW", "A", "B"), 1);
}

namespace {

// A file whose channel 0 has subset 1 and channel 1 subset 2, each with one 400-sample block.
synth::BuiltRaw partial_source(std::uint16_t format) {
    RawContent content;
    content.format = format;
    content.channels.resize(3);
    content.channels[0].blocks = {std::vector<std::int16_t>(400, 1)};
    content.channels[1].subset = 2;
    content.channels[1].blocks = {std::vector<std::int16_t>(400, 2)};
    return build_raw(content);
}

} // namespace

TEST(MakeRawPartial, TrimsTheFirstBlockOfEachChannel) {
    for (const std::uint16_t format : {106, 110}) {
        TempFolder folder;
        const auto built = partial_source(format);
        const std::string oldpath = folder / "old.RAW";
        const std::string newpath = folder / "new.RAW";
        testsupport::write_file(oldpath, built.bytes);
        ASSERT_EQ(rawfile::MakeRawPartial(newpath, oldpath, 100, 199), 0);
        const std::string copy = *read_file(newpath);
        EXPECT_EQ(*read_file(oldpath), built.bytes);
        EXPECT_EQ(copy.substr(14, 13), std::string("STDYDATAPOOL\0", 13));
        EXPECT_EQ(rawfile::cstring(copy.substr(46, 64)),
                  oldpath.substr(oldpath.size() - std::min<std::size_t>(60, oldpath.size())));
        const std::size_t table = built.slot_offset;
        const std::uint32_t at0 = *u32le(slot(copy, table, 0), 16);
        const std::uint32_t at1 = *u32le(slot(copy, table, 1), 16);
        EXPECT_EQ(at0, built.channel_blocks[0][0] + 200);
        EXPECT_EQ(*u32le(copy, at0), 214u);
        EXPECT_EQ(at1, built.channel_blocks[1][0] + 100);
        EXPECT_EQ(*u32le(copy, at1), 114u);
        EXPECT_EQ(*u32le(slot(copy, table, 2), 16), 0u);
        std::istringstream in(copy);
        EXPECT_EQ(rawfile::rawreadvalues(in, 0).values.size(), 100u);
    }
}

TEST(MakeRawPartial, CopyOnlyAndFailures) {
    TempFolder folder;
    const auto built = partial_source(110);
    const std::string oldpath = folder / "old.RAW";
    testsupport::write_file(oldpath, built.bytes);
    EXPECT_EQ(rawfile::MakeRawPartial(folder / "whole.RAW", oldpath), 0);
    EXPECT_EQ(read_file(folder.path() / "whole.RAW")->substr(110), built.bytes.substr(110));
    EXPECT_EQ(rawfile::MakeRawPartial(folder / "n.RAW", folder / "missing.RAW", 0, 1), 1);
    EXPECT_EQ(rawfile::MakeRawPartial(folder / "n.RAW", oldpath, 10, 9), rawfile::WRITE_BAD_RANGE);
    EXPECT_EQ(rawfile::MakeRawPartial(oldpath, oldpath, 0, 9), rawfile::WRITE_CANNOT_COPY);
    EXPECT_EQ(*read_file(oldpath), built.bytes);

    auto empty_block = built;
    synth::poke_u32(empty_block.bytes, built.channel_blocks[1][0], 0);
    testsupport::write_file(oldpath, empty_block.bytes);
    EXPECT_EQ(rawfile::MakeRawPartial(folder / "e.RAW", oldpath, 0, 9),
              rawfile::PARTIAL_EMPTY_BLOCK);
    auto past_end = built;
    synth::poke_u32(past_end.bytes, built.slot_offset + 16, 9999999);
    testsupport::write_file(oldpath, past_end.bytes);
    EXPECT_EQ(rawfile::MakeRawPartial(folder / "p.RAW", oldpath, 0, 9),
              rawfile::PARTIAL_SHORT_BLOCK);
}

TEST(MakeRawPartial, NeverReplacesAndLeavesNoFailedCopy) {
    TempFolder folder;
    const auto built = partial_source(110);
    const std::string oldpath = folder / "old.RAW";
    testsupport::write_file(oldpath, built.bytes);

    const std::string taken = folder / "taken.RAW";
    testsupport::write_file(taken, "someone's file");
    EXPECT_EQ(rawfile::MakeRawPartial(taken, oldpath, 0, 9), rawfile::WRITE_CANNOT_COPY);
    EXPECT_EQ(*read_file(taken), "someone's file");

    // Channel 0 holds samples 0 to 399: 300 to 400 reach one sample past its block.
    const std::string past = folder / "past.RAW";
    EXPECT_EQ(rawfile::MakeRawPartial(past, oldpath, 300, 400), rawfile::PARTIAL_OUT_OF_RANGE);
    EXPECT_FALSE(std::filesystem::exists(past));
    EXPECT_EQ(rawfile::MakeRawPartial(past, oldpath, 300, 399), rawfile::WRITE_OK);
    EXPECT_EQ(*read_file(oldpath), built.bytes);
}

TEST(MakeRawPartial, TheTrimmedBlockEndsTheChannel) {
    TempFolder folder;
    RawContent content;
    content.channels.resize(1);
    content.channels[0].blocks = {std::vector<std::int16_t>(400, 1),
                                  std::vector<std::int16_t>(400, 2)};
    testsupport::write_file(folder / "old.RAW", build_raw(content).bytes);
    ASSERT_EQ(rawfile::MakeRawPartial(folder / "new.RAW", folder / "old.RAW", 100, 199), 0);
    std::istringstream in(*read_file(folder.path() / "new.RAW"));
    const auto values = rawfile::rawreadvalues(in, 0).values;
    EXPECT_EQ(values, std::vector<double>(100, 1.0)); // not followed by the second block's 400
}

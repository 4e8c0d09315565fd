/*
 * Writes small pseudo files into a temporary folder, checks them at fixed byte offsets and reads
 * them back with the stream readers. pseudo() returns the whole file as a string, and slot() cuts
 * one channel's descriptor out of it. The expected offsets add up from the layout: header parts
 * and descriptor table, control block, then one data block per channel. The last two tests call
 * the block builders _makecb and _reformat directly, with no file in between.
 */
#include "platform/bytes.hpp"
#include "rawfile/rawlist.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using bytes::u16le;
using bytes::u32le;
using testsupport::read_file;
using testsupport::TempFolder;
namespace fs = std::filesystem;

namespace {

std::string pseudo(const TempFolder& folder, std::vector<std::vector<double>> channels,
                   std::string_view comment = "") {
    const std::string path = folder / "P.RAW";
    EXPECT_EQ(rawfile::create_pseudo_file(path, 256, std::move(channels), comment).outcome,
              rawfile::PseudoOutcome::written);
    return *read_file(path);
}

// Descriptors are 20 bytes each, so slot 2 of a table at 334 is bytes 374 to 393.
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
    // The table starts at 334 and has 16 slots of 20 bytes, so the control block begins at 334 +
    // 320 = 654.
    EXPECT_EQ(u32le(file, 262), 654u); // cboffset
    EXPECT_EQ(u32le(file, 266), 18u);  // maxblocksize
    EXPECT_EQ(file[270], 5);           // lcode
    EXPECT_EQ(u32le(file, 326), 334u); // chdoffset
    EXPECT_EQ(u32le(file, 330), 0u);   // summaryoffset
    const std::uint32_t cb_length = *u32le(file, 654);
    // Bytes 16 to 19 of a descriptor hold the offset of the channel's block. Each block is a
    // 14-byte head and two 2-byte samples.
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_EQ(u32le(slot(file, 334, c), 16), 654 + cb_length + c * 18) << c;
    EXPECT_EQ(slot(file, 334, 4), std::string(20, '\0'));
    std::istringstream in(file);
    // Channel 3 is the copy of channel 2 that brings the count to an even number.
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
    // The extra part starts at 570, behind the table at 270. In format 110 it comes first, at 270,
    // with the table at 334.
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
    struct Case {
        std::string path;
        std::vector<std::vector<double>> channels;
        std::string reason;
    };
    // Seventeen channels are reported as 18 because the count is made even before it is held
    // against the limit. The last path lies in a folder that does not exist.
    for (const Case& c :
         {Case{folder / "E.RAW", {}, "no channels"},
          Case{folder / "F.RAW", std::vector<std::vector<double>>(17, {1.0}),
               "18 channels, more than the 16 descriptor slots"},
          Case{folder / "no/such/G.RAW", {{1.0}}, std::generic_category().message(ENOENT)}}) {
        const auto result = rawfile::create_pseudo_file(c.path, 256, c.channels);
        EXPECT_EQ(result.outcome, rawfile::PseudoOutcome::not_written) << c.reason;
        EXPECT_EQ(static_cast<int>(result.outcome), 1);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_FALSE(fs::exists(c.path)) << c.path;
    }
}

TEST(CreatePseudoFile, CallerScaleFactorsStoreValuesUnchanged) {
    TempFolder folder;
    const std::string path = folder / "S.RAW";
    ASSERT_EQ(rawfile::create_pseudo_file(path, 128, {{100.0, -7.0}, {1.0, 2.0}}, "", {"Fz"},
                                          std::vector<double>{0.5, 2.0})
                  .outcome,
              rawfile::PseudoOutcome::written);
    std::ifstream in(path, std::ios::binary);
    // The values are stored undivided and the reader multiplies by the factor: 100 * 0.5 = 50 and
    // -7 * 0.5 = -3.5.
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
    // The text is padded to an even length of at least 8, and the record head adds 8: 5 characters
    // give 8 + 8 = 16, 9 give 8 + 10 = 18. The longest text is cut to fit the 16-bit length field,
    // whose largest even value is 65534.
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
    // 3000 and -3000 leave the 16-bit range once divided and stop at its ends, while 0.06 comes to
    // less than one step and becomes 0.
    const std::vector<std::int16_t> expected{14, -14, 32767, -32768, 0};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(bytes::i16le(block, 14 + 2 * i), expected[i]) << i;
    // Without a factor nothing is divided. -2.9 becomes -2 because the fraction is dropped toward
    // zero, not rounded down to -3.
    const std::string plain = rawfile::_reformat(std::nullopt, {5.0, 40000.0, -2.9});
    EXPECT_EQ(bytes::i16le(plain, 14), 5);
    EXPECT_EQ(bytes::i16le(plain, 16), 32767);
    EXPECT_EQ(bytes::i16le(plain, 18), -2);
}

/*
 * Checks that the extra header and the control block head are unpacked from, and packed to, the
 * right offsets. The input gives each byte a value that tells its position, so a shifted field
 * cannot pass, and packing what was unpacked must give the same bytes back.
 */
#include "rawfile/layout.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// 64 bytes, each its own position: a field read from or written to the wrong place shows.
std::string numbered_bytes() {
    std::string out;
    for (int i = 0; i < 64; ++i)
        out.push_back(static_cast<char>(i + 1));
    return out;
}

} // namespace

TEST(ExtraHeader, FormatOneTenIsTheCommonSixtyBytesAndTheSummaryOffset) {
    const std::string bytes = numbered_bytes();
    const rawfile::HXTRA110 x = *rawfile::unpack_hxtra110(bytes);
    EXPECT_EQ(x.extra.lcode, 1);
    EXPECT_EQ(x.extra.bsex, 3);
    EXPECT_EQ(x.extra.filler, bytes.substr(3, 17));
    // Position p holds p + 1, and numbers are little-endian: offsets 20 to 23 hold 0x15 to 0x18,
    // read as 0x18171615.
    EXPECT_EQ(x.extra.birthdate, 0x18171615u);
    EXPECT_EQ(x.extra.xguid, bytes.substr(24, 32));
    EXPECT_EQ(x.extra.spare, 0x3C3B3A39u); // the descriptor table's offset in format 110
    EXPECT_EQ(x.summaryoffset, 0x403F3E3Du);
    EXPECT_EQ(rawfile::unpack_hxtra110(bytes.substr(0, 63)), std::nullopt);
}

TEST(ExtraHeader, PackersWriteBackWhatTheDecodersRead) {
    const std::string bytes = numbered_bytes();
    EXPECT_EQ(rawfile::pack_hxtra110(*rawfile::unpack_hxtra110(bytes)), bytes);
    EXPECT_EQ(rawfile::pack_hxtra(*rawfile::unpack_hxtra(bytes)), bytes.substr(0, 60));
    rawfile::HXTRA short_texts;
    short_texts.filler = "PB";
    // A short text is padded to its full 17 bytes, which keeps the later fields in place.
    EXPECT_EQ(rawfile::pack_hxtra(short_texts).substr(3, 17),
              std::string("PB") + std::string(15, '\0'));
    EXPECT_EQ(rawfile::pack_hctl(rawfile::ControlBlockHead{0x04030201, 0x08070605}),
              bytes.substr(0, 8));
}

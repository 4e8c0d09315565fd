#include "platform/bytes.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Bytes, ReadsLittleEndianNumbersOfEveryWidth) {
    const std::string buf("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    EXPECT_EQ(bytes::u8(buf, 7), 0x08);
    EXPECT_EQ(bytes::u16le(buf, 0), 0x0201);
    EXPECT_EQ(bytes::u32le(buf, 1), 0x05040302u);
    EXPECT_EQ(bytes::u64le_at(buf, 0), 0x0807060504030201ull);
}

TEST(Bytes, SignedReadsKeepTheSign) {
    const std::string buf("\xff\xff\xfe\xff\xff\xff\x80", 7);
    EXPECT_EQ(bytes::i16le(buf, 0), -1);
    EXPECT_EQ(bytes::i32le(buf, 2), -2);
    EXPECT_EQ(bytes::i8(buf, 6), -128);
}

TEST(Bytes, ReadsPastTheEndGiveNoValue) {
    const std::string buf("\x01\x02\x03", 3);
    EXPECT_FALSE(bytes::u16le(buf, 2));
    EXPECT_FALSE(bytes::u32le(buf, 0));
    EXPECT_FALSE(bytes::f64le(buf, 0));
    EXPECT_FALSE(bytes::u8(buf, 3));
    EXPECT_FALSE(bytes::text(buf, 1, 3));
    EXPECT_FALSE(bytes::u32le(buf, std::numeric_limits<std::size_t>::max() - 1));
    EXPECT_EQ(bytes::text(buf, 1, 2), std::string("\x02\x03"));
}

TEST(Bytes, WritersRoundTripThroughReaders) {
    std::string out;
    bytes::put_u16le(out, 0xbeef);
    bytes::put_i16le(out, -250);
    bytes::put_u32le(out, 0xdeadbeef);
    bytes::put_f32le(out, 0.25f);
    bytes::put_f64le(out, -1.5);
    bytes::put_text(out, "RAWDX", 4);
    bytes::put_text(out, "ab", 4);
    ASSERT_EQ(out.size(), 2u + 2 + 4 + 4 + 8 + 4 + 4);
    EXPECT_EQ(bytes::u16le(out, 0), 0xbeef);
    EXPECT_EQ(bytes::i16le(out, 2), -250);
    EXPECT_EQ(bytes::u32le(out, 4), 0xdeadbeefu);
    EXPECT_EQ(bytes::f32le(out, 8), 0.25f);
    EXPECT_EQ(bytes::f64le(out, 12), -1.5);
    EXPECT_EQ(out.substr(20), std::string("RAWDab\0\0", 8));
}

} // namespace

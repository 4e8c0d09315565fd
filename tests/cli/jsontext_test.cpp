/*
 * Checks that Latin-1 bytes from 0x80 up become two UTF-8 bytes and zero bytes survive.
 */
#include "cli/jsontext.hpp"

#include <gtest/gtest.h>

TEST(JsonText, Latin1BytesBecomeUtf8) {
    EXPECT_EQ(cli::latin1_to_utf8("Abc 09"), "Abc 09");
    EXPECT_EQ(cli::latin1_to_utf8("M\xfcller"), "M\xc3\xbcller");
    EXPECT_EQ(cli::latin1_to_utf8(std::string("\x80\xff\0", 3)),
              std::string("\xc2\x80\xc3\xbf\0", 5));
}

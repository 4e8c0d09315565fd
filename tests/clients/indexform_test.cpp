#include "clients/indexform.hpp"

#include <gtest/gtest.h>

using clients::ClientIndex;
using clients::decode_index;
using clients::encode_index;
using clients::IndexEntry;

namespace {

const std::string GUID = "18DJQFAEBVM7P34V1QFJLESCBL";

std::string bytes_of(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values)
        out += static_cast<char>(v);
    return out;
}

ClientIndex decoded(const std::string& bytes) {
    const auto result = decode_index(bytes);
    EXPECT_TRUE(result.index) << result.error;
    return result.index.value_or(ClientIndex{});
}

// A client whose id takes n characters from a running number.
ClientIndex many_clients(int count) {
    ClientIndex index;
    for (int i = 0; i < count; ++i) {
        const std::string id = "client" + std::to_string(i);
        std::vector<std::string> codes;
        if (i % 2 == 0)
            codes.push_back("SMR");
        if (i % 3 == 0)
            codes.push_back("AT");
        if (i % 5 == 0)
            codes.push_back("EXP");
        index[id] = IndexEntry{id, "Name " + std::to_string(i), GUID, codes};
    }
    return index;
}

} // namespace

TEST(IndexForm, EncodesTheEmptyIndexAndTheOneClientExampleExactly) {
    EXPECT_EQ(encode_index({}), bytes_of({0x7D, 0x71, 0x01, 0x2E}));
    const ClientIndex one{{"client7", IndexEntry{"client7", "Alex Sample", GUID, {"SMR"}}}};
    const std::string expected = bytes_of({0x7D, 0x71, 0x01, 0x55, 0x07}) + "client7" +
                                 bytes_of({0x71, 0x02, 0x28, 0x68, 0x02, 0x55, 0x0B}) +
                                 "Alex Sample" + bytes_of({0x55, 0x1A}) + GUID +
                                 bytes_of({0x5D, 0x71, 0x03, 0x55, 0x03}) + "SMR" +
                                 bytes_of({0x71, 0x04, 0x61, 0x74, 0x71, 0x05, 0x73, 0x2E});
    EXPECT_EQ(encode_index(one), expected);
    EXPECT_EQ(decoded(expected), one);
}

TEST(IndexForm, WritesShortTextsInFullAndLongOnesWithFourByteLengths) {
    const std::string name(300, 'n');
    const ClientIndex index{{"x", IndexEntry{"x", name, "Unknown", {}}}};
    const std::string expected = bytes_of({0x7D, 0x71, 0x01, 0x55, 0x01, 'x', 0x28, 0x55, 0x01, 'x',
                                           0x54, 0x2C, 0x01, 0x00, 0x00}) +
                                 name + bytes_of({0x55, 0x07}) + "Unknown" +
                                 bytes_of({0x5D, 0x74, 0x71, 0x02, 0x73, 0x2E});
    EXPECT_EQ(encode_index(index), expected);
    EXPECT_EQ(decoded(expected), index);
}

TEST(IndexForm, ManyClientsUseGroupsOfAThousandAndFourByteMemoNumbers) {
    for (const int count : {2, 1000, 1001, 2500}) {
        const ClientIndex index = many_clients(count);
        const std::string bytes = encode_index(index);
        EXPECT_EQ(decoded(bytes), index) << count;
        const auto marks_before_set_items = [&] {
            int groups = 0;
            for (std::size_t at = bytes.find('u'); at != std::string::npos;
                 at = bytes.find('u', at + 1))
                ++groups;
            return groups;
        };
        EXPECT_GE(marks_before_set_items(), (count + 999) / 1000) << count;
    }
    const std::string bytes = encode_index(many_clients(300));
    // Past memo number 255 stores and fetches take four bytes: 'r' and 'j' with 256 = 00 01 00 00.
    EXPECT_NE(bytes.find(bytes_of({'r', 0x00, 0x01, 0x00, 0x00})), std::string::npos);
    EXPECT_NE(bytes.find('j'), std::string::npos);
}

TEST(IndexForm, DecodesEveryCodeWhereverTheStackAllowsIt) {
    // Long text and long memo numbers for the first key, a list built by appends many and an
    // append, set items for a group, and a second entry sharing that list through the memo.
    const std::string bytes =
        bytes_of({'}', '(', 'T', 2, 0, 0, 0}) + "id" +
        bytes_of({'r', 0x10, 0x27, 0, 0, '(', 'j', 0x10, 0x27, 0, 0, 'U', 1}) + "N" +
        bytes_of({'U', 1}) + "G" + bytes_of({']', 'q', 9, '(', 'U', 2}) + "AT" +
        bytes_of({'U', 3}) + "EXP" + bytes_of({'e', 'U', 3}) + "SMR" +
        bytes_of({'a', 't', 'u', 'U', 2}) + "k2" + bytes_of({'(', 'U', 2}) + "k2" +
        bytes_of({'U', 1}) + "M" + bytes_of({'U', 1}) + "H" + bytes_of({'h', 9, 't', 's', '.'});
    const std::vector<std::string> codes{"AT", "EXP", "SMR"};
    EXPECT_EQ(decoded(bytes), (ClientIndex{{"id", IndexEntry{"id", "N", "G", codes}},
                                           {"k2", IndexEntry{"k2", "M", "H", codes}}}));
}

TEST(IndexForm, RejectsBrokenPrograms) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty file", "", "missing stop"},
        {"unknown code", "}X.", "unknown code 88"},
        {"missing stop", "}q\x01", "missing stop"},
        {"stack underflow", "}s.", "underflow"},
        {"stop on a mark", "(.", "underflow"},
        {"fetch of an unset memo number", "}h\x05.", "unset memo 5"},
        {"text past the end",
         "}U\x05"
         "ab",
         "past the end"},
        {"operand past the end", "}j\x01", "past the end"},
        {"append to a mapping", "}U\x01xa.", "wrong kind"},
        {"appends many without a mark", "]e.", "no mark"},
        {"set items with a key alone",
         "}(U\x02"
         "abu.",
         "without a value"},
        {"not a mapping", "].", "not a mapping"},
        {"entry of one field",
         "}U\x02"
         "ab(U\x01xts.",
         "four fields"},
        {"protocol list holding itself",
         "}U\x02"
         "ab(U\x02"
         "abU\x01nU\x01g]q\x02h\x02"
         "ats.",
         "not a text"},
    };
    for (const auto& c : cases) {
        const auto result = decode_index(c.bytes);
        EXPECT_FALSE(result.index) << c.what;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.what << ": " << result.error;
    }
}

TEST(IndexForm, ABigTextFetchedOverAndOverIsRejectedNotCopied) {
    const std::string name(60000, 'n');
    // The name is stored before the mapping is made, so it stays below it on the stack.
    std::string bytes = bytes_of({'T', 0x60, 0xEA, 0, 0}) + name + bytes_of({'q', 1, '}', '('});
    for (int i = 0; i < 5000; ++i) {
        const std::string id = std::to_string(i);
        bytes += bytes_of({'U', static_cast<int>(id.size())}) + id +
                 bytes_of({'(', 'h', 1, 'h', 1, 'h', 1, ']', 't'});
    }
    bytes += "u.";
    const auto result = decode_index(bytes);
    EXPECT_FALSE(result.index);
    EXPECT_NE(result.error.find("too often"), std::string::npos) << result.error;
}

// The decoder sets aside a cell for every push its program makes, fetches included, before it
// runs: a list that 140,000 fetches of itself are appended to decodes within the working bound,
// where growing the cells as the appends come would not.
TEST(IndexForm, ManyFetchesAppendedToAListFitTheCellsSetAside) {
    std::string bytes = bytes_of({']', 'q', 1});
    for (int i = 0; i < 140000; ++i)
        bytes += bytes_of({'h', 1, 'a'});
    bytes += bytes_of({'}', 'q', 2, 'U', 2}) + "id" + bytes_of({'q', 3, '(', 'h', 3, 'U', 1}) +
             "N" + bytes_of({'U', 1}) + "G" + bytes_of({']', 't', 'q', 4, 's', '.'});
    EXPECT_EQ(decoded(bytes), (ClientIndex{{"id", IndexEntry{"id", "N", "G", {}}}}));
}

// A protocol list of one code fetched n times over, each with a four-byte memo number, as another
// writer may give it. The suite's writer fetches with one-byte numbers, so its file is smaller,
// and was refused for "referring to its items too often" from 115 fetches of "SMR" on.
std::string fetched_codes(int n, const std::string& code) {
    std::string bytes = bytes_of({'}', 'q', 1, 'U', 2}) + "id" +
                        bytes_of({'q', 2, '(', 'h', 2, 'U', 0, 'U', 0, ']', 'q', 3, '(', 'U',
                                  static_cast<int>(code.size())}) +
                        code + bytes_of({'r', 4, 0, 0, 0});
    for (int i = 1; i < n; ++i)
        bytes += bytes_of({'j', 4, 0, 0, 0});
    return bytes + bytes_of({'e', 't', 'q', 5, 's', '.'});
}

TEST(IndexForm, EveryIndexTheDecoderAcceptsIsWrittenSoThatItDecodesAgain) {
    int accepted = 0;
    for (const std::string& code : {std::string("AT"), std::string("SMR"), std::string(40, 'c')}) {
        for (int n = 1; n <= 400; ++n) {
            const auto first = decode_index(fetched_codes(n, code));
            if (!first.index)
                continue;
            ++accepted;
            const auto again = decode_index(encode_index(*first.index));
            ASSERT_TRUE(again.index) << n << " fetches of " << code << ": " << again.error;
            EXPECT_EQ(*again.index, *first.index);
        }
    }
    EXPECT_GT(accepted, 400);
    const auto reproducer = decode_index(fetched_codes(115, "SMR"));
    ASSERT_TRUE(reproducer.index) << reproducer.error;
    EXPECT_EQ(reproducer.index->at("id").protocols, std::vector<std::string>(115, "SMR"));
}

#include "clients/layouts.hpp"

#include <gtest/gtest.h>

using namespace clients;

namespace {

TEST(Protocols, NamesAndCodesBothWays) {
    EXPECT_EQ(ProtocolName("AT"), "Alpha-Theta");
    EXPECT_EQ(ProtocolName("SMR"), "BetaSMR");
    EXPECT_EQ(ProtocolName("_ALL_"), "BetaSMR,Alpha-Theta,Experimental");
    EXPECT_EQ(ProtocolName("XYZ"), std::nullopt);
    EXPECT_EQ(ProtocolName("at"), std::nullopt);
    EXPECT_EQ(ProtocolCode("Experimental"), "EXP");
    EXPECT_EQ(ProtocolCode("_ALL_"), "SMR,AT,EXP");
    EXPECT_EQ(ProtocolCode("SMR"), std::nullopt);
}

// The suite's built-in layouts, in the order its layout dialog offers them.
const std::vector<std::string> SUITE_LAYOUT_CODES = {"5",   "6i",   "6r",  "8",   "14", "14m", "7",
                                                     "14a", "14ab", "14b", "5r",  "8x", "6m",  "7m",
                                                     "8z",  "8p",   "8q",  "10c", "10r"};

TEST(BuiltInLayouts, AreTheSuitesLayoutsInItsOrder) {
    const std::vector<std::string> codes = GetLayoutCode(ALL_LAYOUTS);
    EXPECT_EQ(codes, SUITE_LAYOUT_CODES);
    EXPECT_EQ(GetLayoutCode("all"), std::vector<std::string>{});
}

// Every layout, looked up by position, by code and for its stages file, answers for itself.
TEST(BuiltInLayouts, PositionsCodesAndStagesFilesAgree) {
    const std::vector<std::string> codes = GetLayoutCode(ALL_LAYOUTS);
    ASSERT_EQ(stagefile_list().size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(GetLayoutCode(static_cast<int>(i)), codes[i]);
        EXPECT_EQ(stagefile_list()[i], "stages." + codes[i]);
        EXPECT_NE(GetLayoutTitle(codes[i]), "5???") << codes[i];
    }
    for (const int outside : {static_cast<int>(codes.size()), -1})
        EXPECT_EQ(GetLayoutCode(outside), codes.front()) << outside;
    EXPECT_EQ(GetLayoutTitle("7"), "7-trace,2monitor (7)");
}

TEST(BuiltInLayouts, Titles) {
    EXPECT_EQ(GetLayoutTitle("6i"), "6-trace,inhibit (6i)");
    EXPECT_EQ(GetLayoutTitle("14ab", true), "(14ab) 2-chan,screen");
    EXPECT_EQ(GetLayoutTitle("99"), "5???");
    EXPECT_EQ(GetLayoutTitle("99", true), "5???");
}

TEST(BuiltInLayouts, ButtonTextsAlignCodeAndTitle) {
    const auto texts = layout_button_texts();
    ASSERT_EQ(texts.size(), layout_list().size());
    // No entry has a third field: the title is padded to 22 and followed by one space.
    EXPECT_EQ(texts[1], "( 6i) 6-trace,inhibit        ");
    EXPECT_EQ(texts[8], "(14ab) 2-chan,screen          ");
}

TEST(LayoutFields, CutAtTheFirstTwoSpaces) {
    struct Case {
        std::string entry, code, second, rest;
    };
    const Case cases[] = {
        {"5 5-trace", "5", "5-trace", ""},
        {"8 Eight trace wide", "8", "Eight", "trace wide"},
        {"9 two  spaces", "9", "two", " spaces"},
        {"7", "7", "", ""},
    };
    for (const auto& c : cases) {
        const LayoutFields fields = layout_fields(c.entry);
        EXPECT_EQ(fields.code, c.code) << c.entry;
        EXPECT_EQ(fields.second, c.second) << c.entry;
        EXPECT_EQ(fields.rest, c.rest) << c.entry;
    }
}

// The tables are process-wide: this case replaces them, so it stays the last of the file.
TEST(MadeLayouts, CommonLayoutsFirstThenByNumber) {
    const std::vector<std::string> built_in = layout_list();
    MakeLayoutLists({});
    EXPECT_EQ(layout_list(), built_in) << "an empty mapping changes nothing";

    MakeLayoutLists({{"8", "8-trace"},
                     {"14m", "14-trace,monitor"},
                     {"5", "5-trace"},
                     {"10c", "Ten_trace_coherence"}});
    EXPECT_EQ(GetLayoutCode(ALL_LAYOUTS), (std::vector<std::string>{"5", "8", "10c", "14m"}));
    EXPECT_EQ(stagefile_list(),
              (std::vector<std::string>{"stages.5", "stages.8", "stages.10c", "stages.14m"}));
    EXPECT_EQ(layout_list()[2], "10c Ten trace coherence");
    EXPECT_EQ(GetLayoutTitle("10c"), "Ten (10c)");
    EXPECT_EQ(GetLayoutTitle("10c", true), "(10c) Ten trace coherence");
    // "trace coherence" is the longest third field (15): every one is padded to 17.
    const auto texts = layout_button_texts();
    EXPECT_EQ(texts[2], "(10c) Ten" + std::string(19, ' ') + " trace coherence  ");
    EXPECT_EQ(texts[0], "(  5) 5-trace" + std::string(15, ' ') + " " + std::string(17, ' '));
}

} // namespace

#include "clients/guid.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using clients::convertx;
using clients::xconvert;

TEST(Guid, CompressesTheHexDigitsFiveBitsPerSymbol) {
    struct Case {
        const char* guid;
        std::optional<std::string> compressed;
    };
    const Case cases[] = {
        {"{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}", "18DJQFAEBVM7P34V1QFJLESCBL"},
        {"{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}", "18DJQFAEBVM7P34V1QFJLESCBL"},
        {"{00000000-0000-0000-0000-000000000001}", std::string(25, '0') + "4"},
        {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", std::string(25, 'X') + "U"},
        {"{00000000-0000-0000-0000-00}", std::nullopt},          // 22 digits
        {"{00000000-0000-0000-0000-000}", std::string(26, '0')}, // 23 digits
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xconvert(c.guid), c.compressed) << c.guid;
}

TEST(Guid, ExpandsBackToTheRegistryFormInUpperCase) {
    EXPECT_EQ(convertx(*xconvert("{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}")),
              "{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}");
    EXPECT_EQ(convertx("18DJQFAEBVM7P34V1QFJLESCB"), std::nullopt);  // 25 symbols
    EXPECT_EQ(convertx("18DJQFAEBVM7P34V1QFJLESCBI"), std::nullopt); // I is no symbol
}

TEST(Guid, MakesNewGuidsInRegistryFormThatSurviveCompression) {
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string guid = clients::getGUID();
        EXPECT_TRUE(std::regex_match(guid, form)) << guid;
        EXPECT_EQ(convertx(*xconvert(guid)), guid);
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 20u);
}

#include "platform/names.hpp"
#include "platform/text.hpp"

#include "tempfolder.hpp"

#include <gtest/gtest.h>

using platform::find_path;
using platform::list_folder;
using platform::name_matches;
using platform::resolve_path;
using platform::same_name;
using testsupport::TempFolder;
using testsupport::write_file;

TEST(Names, SameNameIgnoresCaseAndTrailingDots) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"CLIENT.", "Client", true}, {"client", "CLIENT", true}, {"Paths.NIN", "paths.nin", true},
        {"abc", "abd", false},       {"ab", "abc", false},       {"..", ".", false},
        {"..", "..", true},          {"a.b", "ab", false},       {"\xc4", "\xe4", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(same_name(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(Names, FoldCaseLowersAsciiLettersOnly) {
    EXPECT_EQ(platform::fold_case("AbC-09_Z\xc4\xe4"), "abc-09_z\xc4\xe4");
    EXPECT_EQ(platform::fold_case(""), "");
}

TEST(Text, StripRemovesSurroundingWhitespaceOnly) {
    EXPECT_EQ(platform::strip("  ab c \t"), "ab c");
    EXPECT_EQ(platform::strip(" \t "), "");
    EXPECT_EQ(platform::strip("abc"), "abc");
}

TEST(Names, WildcardPatterns) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"x.raw", "*.RAW", true},     {"X.RAW", "*.raw", true}, {"x.raw.bak", "*.RAW", false},
        {"anything", "*", true},      {"", "*", true},          {"abc", "a?c", true},
        {"ac", "a?c", false},         {"a.b.c", "*.*.*", true}, {"abcabd", "*abd", true},
        {"Client.", "client.", true}, {"data", "d*t*a", true},  {"dat", "d*t*a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_matches(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(Names, FindsEveryComponentWithoutRegardToCaseAndWithEitherSeparator) {
    TempFolder root;
    write_file(root.path() / "Preferences" / "Settings" / "Paths.NIN", "x");
    const auto found = find_path(root / "preferences\\SETTINGS/paths.nin");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, root.path() / "Preferences" / "Settings" / "Paths.NIN");
}

TEST(Names, NameWithTrailingDotFindsTheNameWithout) {
    TempFolder root;
    write_file(root.path() / "c1" / "Client", "x");
    EXPECT_EQ(find_path(root / "c1/CLIENT."), root.path() / "c1" / "Client");
}

TEST(Names, ExactSpellingWinsThenFirstInByteOrder) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows folder cannot hold names that differ in letter case only";
#endif
    TempFolder root;
    write_file(root.path() / "client", "lower");
    write_file(root.path() / "CLIENT", "upper");
    write_file(root.path() / "Client", "mixed");
    EXPECT_EQ(find_path(root / "client"), root.path() / "client");
    EXPECT_EQ(find_path(root / "Client"), root.path() / "Client");
    EXPECT_EQ(find_path(root / "cLIENT"), root.path() / "CLIENT");
}

TEST(Names, MissingEntriesKeepTheRestAsWritten) {
    TempFolder root;
    write_file(root.path() / "Export" / "keep", "x");
    EXPECT_FALSE(find_path(root / "export/new/report.txt"));
    EXPECT_EQ(resolve_path(root / "export\\New/Report.txt."),
              root.path() / "Export" / "New" / "Report.txt");
}

#ifdef _WIN32
// The root of a Windows path is no folder to look names up in: a drive, a share or the current
// drive's root stays as written, and so does the rest when it does not exist.
TEST(Names, WindowsRootsStayAsWritten) {
    for (const char* written : {"//server/share/Missing/x.", "\\\\server\\share\\Missing\\x",
                                "C:no-such-folder/x.", "/no-such-folder/x"}) {
        std::string expected = written;
        if (expected.back() == '.')
            expected.pop_back();
        EXPECT_EQ(resolve_path(written), std::filesystem::path(expected)) << written;
    }
}
#endif

TEST(Names, ListingMatchesWithoutCaseLeavesOutDotNamesAndSortsByBytes) {
    TempFolder root;
    for (const char* name : {"b.RAW", "C.raw", ".hidden.raw", "d.SUM", "a.raw"})
        write_file(root.path() / "Proto" / name, "x");
    const std::vector<std::string> raws{"C.raw", "a.raw", "b.RAW"};
    EXPECT_EQ(list_folder(root / "PROTO", "*.raw"), raws);
    const std::vector<std::string> all{"C.raw", "a.raw", "b.RAW", "d.SUM"};
    EXPECT_EQ(list_folder(root / "proto"), all);
    EXPECT_TRUE(list_folder(root / "missing").empty());
}

// Names are bytes of the system's code page, never converted: a name beyond ASCII that a listing
// gives opens again as it is, in any letter case of its ASCII letters.
TEST(Names, NamesBeyondAsciiComeBackAsTheTextThatNamesThem) {
    TempFolder root;
    const std::string folder = root.path().string();
    const std::string name = "Caf\xe9.RAW";
    write_file(root.path() / name, "x");
    EXPECT_EQ(list_folder(folder, "*.raw"), std::vector<std::string>{name});
    EXPECT_EQ(find_path(folder + "/caf\xe9.raw"), root.path() / name);
    EXPECT_EQ(platform::name_text(std::filesystem::path(name)), name);
}

#include "clients/IniAid.hpp"

#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using clients::ConfigFileMissing;
using clients::ConfigParseError;
using clients::LoadConfig;
using clients::LoadConfigString;
using clients::LoadSingleConfig;
using clients::Mapping;
using testsupport::TempFolder;
using testsupport::write_file;

TEST(LoadConfigString, FollowsTheReadingRules) {
    struct Case {
        const char* what;
        std::string text;
        Mapping expected;
    };
    const Case cases[] = {
        {"skipped lines", "# c\n; c\nREM note\nRem\n\n   \n[s]\nremark=1\n", {{"s.remark", "1"}}},
        {"inline comment after whitespace only",
         "[s]\npath=C:\\data ;old\na=b;c\nname=\"\"\ntime = 12:30\nq= \"x\" \n",
         {{"s.path", "C:\\data"},
          {"s.a", "b;c"},
          {"s.name", ""},
          {"s.time", "12:30"},
          {"s.q", "\"x\""}}},
        {"continuation past blank and comment lines",
         "[s]\na=1\n\n# c\n  two  \n\tthree\n rem x\n",
         {{"s.a", "1\ntwo\nthree\nrem x"}}},
        {"repeated sections merge, a repeated option keeps its last value",
         "[client]\nid=1\nname=a\n[other]\nx=y\n[client]\nname=b\n",
         {{"client.id", "1"}, {"client.name", "b"}, {"other.x", "y"}}},
        {"names lower-cased, header text after ] ignored, dots kept",
         "[Client] trailing\nClientID = C7\n[a.B]\nc.D=1\n",
         {{"client.clientid", "C7"}, {"a.b.c.d", "1"}}},
        {"defaults fill the sections that lack them and give no keys of their own",
         "[DEFAULT]\nd=x\n[a]\nd=own\n[b]\n[default]\ne=1\n",
         {{"a.d", "own"}, {"b.d", "x"}, {"default.d", "x"}, {"default.e", "1"}}},
        {"interpolation of references, %% and plain %",
         "[DEFAULT]\nroot=/r\n[s]\nd=%(root)s/d\nf=%(D)s/f\npct=100%\nboth=%(root)s 50%%\n",
         {{"s.root", "/r"},
          {"s.d", "/r/d"},
          {"s.f", "/r/d/f"},
          {"s.pct", "100%"},
          {"s.both", "/r 50%"}}},
        {"windows line ends", "[s]\r\na=1\r\n  b\r\n", {{"s.a", "1\nb"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadConfigString(c.text), c.expected) << c.what;
}

TEST(LoadConfigString, FailsOnBrokenTextNamingTheBadLines) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> named; // texts the failure must contain
    };
    const Case cases[] = {
        {"byte-order mark before the first header", "\xEF\xBB\xBF[client]\na=1\n", {"line 1"}},
        {"option before any header", "a=1\n[s]\n", {"missing section header", "line 1"}},
        {"indented line right after a header", "[s]\n  indented\n", {"line 2"}},
        {"every bad line is named",
         "[s]\nnovalue\nok=1\nalso bad\n",
         {"[line 2]: 'novalue'", "[line 4]: 'also bad'"}},
        {"reference to an undefined option", "[s]\na=1\n[t]\nb=%(a)s\n", {"'a'"}},
        {"reference that never resolves", "[s]\na=%(a)s\n", {"10 rounds"}},
        {"reference without its s", "[s]\na=1\nb=%(a)d\n", {"10 rounds"}},
    };
    for (const auto& c : cases) {
        try {
            LoadConfigString(c.text);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const ConfigParseError& error) {
            for (const auto& text : c.named)
                EXPECT_NE(std::string(error.what()).find(text), std::string::npos)
                    << c.what << ": " << error.what();
        }
    }
}

TEST(LoadConfigString, SelfMultiplyingReferencesFailWithoutExhaustingMemory) {
    std::string value;
    for (int i = 0; i < 200; ++i)
        value += "%(a)s";
    EXPECT_THROW(LoadConfigString("[s]\na=" + value + "\n"), ConfigParseError);
}

TEST(LoadConfigString, StartsFromACopyOfTheStartingMapping) {
    const Mapping start{{"s.a", "old"}, {"keep.me", "1"}};
    EXPECT_EQ(LoadConfigString("[s]\na=new\n", start), (Mapping{{"s.a", "new"}, {"keep.me", "1"}}));
    EXPECT_EQ(start.at("s.a"), "old");
}

TEST(LoadConfig, FindsTheFileInAnyLetterCaseAndNotesThePathAsPassed) {
    TempFolder folder;
    write_file(folder.path() / "abc" / "CLIENT", "[client]\nclientid=abc\n");
    const std::string path = folder / "abc/Client.";
    const Mapping first = LoadConfig(path);
    EXPECT_EQ(first, (Mapping{{"client.clientid", "abc"}, {"__filename", path}}));
    Mapping second = LoadConfig(path);
    second["client.clientid"] = "changed";
    EXPECT_EQ(LoadConfig(path), first);
}

TEST(LoadConfig, AMissingOrUnreadableFileIsNoConfigFile) {
    TempFolder folder;
    for (const std::string& path : {folder / "none", folder.path().string()}) {
        try {
            LoadConfig(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const ConfigFileMissing& error) {
            EXPECT_STREQ(error.what(), "no config file");
        }
    }
}

TEST(LoadSingleConfig, ReadsBareOptionsFromTheFirstHundredThousandBytes) {
    TempFolder folder;
    std::string text = "a=1\nB = %(a)s2\n[sec]\nc=3\n[DEFAULT]\nd=4\n";
    write_file(folder.path() / "plain", text);
    EXPECT_EQ(LoadSingleConfig(folder / "plain", {{"s", "0"}}),
              (Mapping{{"a", "1"}, {"b", "12"}, {"d", "4"}, {"s", "0"}}));

    std::string late = "a=1\n";
    while (late.size() < 100000)
        late += "# padding line\n";
    write_file(folder.path() / "long", late + "late=1\n");
    EXPECT_EQ(LoadSingleConfig(folder / "long"), (Mapping{{"a", "1"}}));

    EXPECT_EQ(LoadSingleConfig(folder / "missing", {{"s", "0"}}), (Mapping{{"s", "0"}}));
    write_file(folder.path() / "bad", "a=1\n  \nnovalue\n");
    EXPECT_THROW(LoadSingleConfig(folder / "bad"), ConfigParseError);
}

TEST(MakesXdict, GroupsAtTheLastDotOrAfterTheGivenCountOfDots) {
    const Mapping mapping{{"a.b.c", "1"}, {"a.d", "2"}, {"__filename", "x"}};
    using Groups = clients::GroupMap;
    EXPECT_EQ(clients::MakesXdict(mapping), (Groups{{"a.b", {"c"}}, {"a", {"d"}}}));
    EXPECT_EQ(clients::MakesXdict(mapping, 0), (Groups{{"a", {"b.c", "d"}}}));
    EXPECT_EQ(clients::MakesXdict(mapping, 1), (Groups{{"a.b", {"c"}}, {"a.d", {""}}}));
    EXPECT_EQ(clients::MakesXdict(mapping, 5), clients::MakesXdict(mapping));
}

TEST(Numsort, NumbersByValueBeforeTextsAndEqualNumbersEqual) {
    std::vector<std::string> keys{"abc", "14", "5", "14m", "007x", "10"};
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return clients::numsort(a, b) < 0; });
    EXPECT_EQ(keys, (std::vector<std::string>{"5", "007x", "10", "14", "14m", "abc"}));
    EXPECT_EQ(clients::numsort("14", "14m"), 0);
    EXPECT_EQ(clients::numsort("b", "a"), 1);
    EXPECT_EQ(clients::numsort("99999999999999999999999", "100000000000000000000000"), -1);
}

TEST(IsCommentLine, SkipsWhatTheReaderSkips) {
    for (const char* line : {"", "  \t", "#x", ";x", "rem", "REM note", "Rem\tx"})
        EXPECT_TRUE(clients::_iscommentline(line)) << line;
    for (const char* line : {"remark=1", " rem x", "a=1", "r", "[rem]"})
        EXPECT_FALSE(clients::_iscommentline(line)) << line;
}

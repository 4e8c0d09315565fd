// A rewrite of a keyed configuration file writes back every section and option as the reader
// read them, or refuses and writes nothing: read, write, read gives the same mapping.
#include "clients/IniAid.hpp"

#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

using clients::ConfigParseError;
using clients::ConfigUnwritable;
using clients::LoadConfig;
using clients::LoadConfigString;
using clients::Mapping;
using clients::Outcome;
using clients::WriteConfig;
using clients::WriteConfigFD;
using testsupport::read_file;
using testsupport::TempFolder;
using testsupport::write_file;

namespace {

enum class Rewrite { not_read, same, refused };

// Reads `text`, writes the mapping and reads the result again. A refusal must have written
// nothing; a text the reader turns down is no rewrite.
Rewrite rewrite(const std::string& text) {
    Mapping read;
    try {
        read = LoadConfigString(text);
    } catch (const ConfigParseError&) {
        return Rewrite::not_read;
    }
    std::ostringstream out;
    try {
        WriteConfigFD(out, read);
    } catch (const ConfigUnwritable&) {
        EXPECT_EQ(out.str(), "") << text;
        return Rewrite::refused;
    }
    try {
        EXPECT_EQ(LoadConfigString(out.str()), read) << text << "\n--- written as:\n" << out.str();
    } catch (const ConfigParseError& error) {
        ADD_FAILURE() << text << "\n--- written as:\n" << out.str() << "\n" << error.what();
    }
    return Rewrite::same;
}

std::string written(const Mapping& mapping) {
    std::ostringstream out;
    WriteConfigFD(out, mapping);
    return out.str();
}

// Pieces of names that the reader keeps but that, cut at the wrong dot, start a line it reads
// as something else: a comment, a continuation, a header, another option.
const std::vector<std::string> PIECES = {"Dr",     " Smith", "#x",    ";y",      "rem z",  "REM",
                                         "Rem\tq", ":w",     "=v",    "[q",      "q]",     "a b",
                                         "\"\"",   "%%",     "%(a)s", "DEFAULT", "r",      "",
                                         " ",      "\tt",    "x=y",   "[x]",     "remark", "1"};

} // namespace

TEST(KeyedRoundTrip, SectionNamesWithDotsAreWrittenBackWhole) {
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"[Dr. Smith]\nphone=555\n", "\n[dr. smith]\nphone=555\n"},
        {"[Dr.#Smith]\nphone=555\n", "\n[dr.#smith]\nphone=555\n"},
        {"[Dr.rem Smith]\nphone=555\n", "\n[dr.rem smith]\nphone=555\n"},
        {"[Dr.x:y]\nphone=555\n", "\n[dr.x:y]\nphone=555\n"},
        // Cut at the first dot where that reads back: the form every such file had before.
        {"[a]\nb.c=1\n[a.b]\nd=2\n", "\n[a]\nb.c=1\nb.d=2\n"},
        {"[x]\n[y.z=1\n", "\n[x]\n[y.z=1\n"},
        // Cut at the first dot, the option would be a header.
        {"[s.[q]\nz]w=1\n", "\n[s.[q]\nz]w=1\n"},
    };
    for (const Case& c : cases) {
        const Mapping read = LoadConfigString(c.text);
        EXPECT_EQ(written(read), c.written) << c.text;
        EXPECT_EQ(rewrite(c.text), Rewrite::same) << c.text;
    }
}

TEST(KeyedRoundTrip, GeneratedSectionAndOptionNamesReadBackTheSame) {
    std::mt19937 random(37);
    const auto piece = [&] { return PIECES[random() % PIECES.size()]; };
    const auto name = [&] {
        std::string text = piece();
        for (unsigned dots = random() % 3; dots > 0; --dots)
            text += '.' + piece();
        return text;
    };
    int read = 0;
    for (int n = 0; n < 10000; ++n) {
        std::string text;
        for (unsigned sections = 1 + random() % 2; sections > 0; --sections) {
            text += '[' + name() + "]\n";
            for (unsigned options = 1 + random() % 2; options > 0; --options)
                text += name() + "=" + std::to_string(random() % 1000) + "\n";
        }
        // Names the reader takes can always be written: only values are ever refused.
        const Rewrite result = rewrite(text);
        EXPECT_NE(result, Rewrite::refused) << text;
        read += result == Rewrite::same;
    }
    EXPECT_GT(read, 2500);
}

TEST(KeyedRoundTrip, ValuesTheReaderWouldCutAfterTheEqualsSignStartOnTheNextLine) {
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        // A reference makes an inline comment: "a ;x" after the "=" would read back as "a".
        {"[s]\nm=;x\nv=a %(m)s\n", "\n[s]\nm=;x\nv=\n a ;x\n"},
        // Two double quotes made by references would read back as an empty value.
        {"[s]\nq=\"\nv=%(q)s%(q)s\n", "\n[s]\nq=\"\nv=\n \"\"\n"},
        // A "]" after an option name that begins with "[" would make the line a header.
        {"[s]\nb=]\n[v=%(b)s\n", "\n[s]\n[v=\n ]\nb=]\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(LoadConfigString(c.text)), c.written) << c.text;
        EXPECT_EQ(rewrite(c.text), Rewrite::same) << c.text;
    }
}

TEST(KeyedRoundTrip, ValuesNoLinesCanHoldAreRefusedAndNothingIsWritten) {
    const char* const texts[] = {
        // An empty line inside a value would read back as a comment line.
        "[s]\ne=\"\"\nv=a\n %(e)s\n b\n",
        // Blanks before a line break inside a value would be stripped.
        "[s]\ne=\"\"\nv=a %(e)s\n b\n",
    };
    for (const char* text : texts)
        EXPECT_EQ(rewrite(text), Rewrite::refused) << text;

    TempFolder folder;
    const std::string path = folder / "notes.ini";
    const std::string before = "# kept\n[Notes]\ne=\"\"\nv=a\n %(e)s\n b\n";
    write_file(path, before);
    const auto refused = WriteConfig(LoadConfig(path), folder.path().string());
    EXPECT_EQ(refused.outcome, Outcome::not_written);
    EXPECT_EQ(refused.reason, "cannot write " + path +
                                  ": option 'v' of section 'notes' would not read back as it is");
    EXPECT_EQ(read_file(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "$$"));
}

TEST(KeyedRoundTrip, NamesAndValuesFromElsewhereThatCannotBeHeldAreRefused) {
    const Mapping cases[] = {
        {{"s.[x]y", "1"}},            // a header
        {{"s.", "1"}},                // an option without a name
        {{"s.a", "x\n\ny"}},          // an empty line
        {{"s.a", "%(b)s"}},           // a reference
        {{"s.a\nb", "1"}},            // a line break in a name
        {{"s.a", "1"}, {"S.A", "2"}}, // one key in the reader's letter case
    };
    for (const Mapping& mapping : cases) {
        std::ostringstream out;
        EXPECT_THROW(WriteConfigFD(out, mapping), ConfigUnwritable) << mapping.begin()->first;
        EXPECT_EQ(out.str(), "");
    }
    // Values are read without their surrounding blanks, so those are no reason to refuse.
    EXPECT_EQ(written({{"Info.Remark", " first visit "}}), "\n[Info]\nRemark= first visit \n");
}

TEST(KeyedRoundTrip, TheFuzzCorpusRoundTrips) {
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KEYED_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        read += rewrite(text) != Rewrite::not_read;
    }
    EXPECT_GT(read, 3);
}

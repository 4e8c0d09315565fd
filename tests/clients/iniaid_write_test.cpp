#include "clients/IniAid.hpp"

#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using clients::ConfigWritten;
using clients::LoadConfig;
using clients::LoadConfigString;
using clients::Mapping;
using clients::Outcome;
using clients::SortMode;
using clients::WriteConfig;
using clients::WriteConfigFD;
using testsupport::read_file;
using testsupport::TempFolder;
using testsupport::text_file;
using testsupport::write_file;

namespace {

struct Written {
    std::string text;
    int misnamed;
};

Written write(const Mapping& mapping, SortMode sort = SortMode::bytes) {
    std::ostringstream out;
    const int misnamed = WriteConfigFD(out, mapping, sort);
    return {out.str(), misnamed};
}

Mapping without_filename(Mapping mapping) {
    mapping.erase("__filename");
    return mapping;
}

} // namespace

TEST(WriteConfigFD, WritesAFreshMappingOneSectionBlockAfterAnEmptyLine) {
    const Mapping record{{"client.clientid", "client7"},
                         {"client.fullname", "Alex Sample"},
                         {"client.xguid", "18DJQFAEBVM7P34V1QFJLESCBL"},
                         {"Info.OriginDate", "20260101"}};
    const Written written = write(record);
    EXPECT_EQ(written.text, "\n[Info]\nOriginDate=20260101\n"
                            "\n[client]\nclientid=client7\nfullname=Alex Sample\n"
                            "xguid=18DJQFAEBVM7P34V1QFJLESCBL\n");
    EXPECT_EQ(written.misnamed, 0);
}

TEST(WriteConfigFD, CountsAndSkipsMisnamedKeysAndWritesNothingForNothing) {
    const Written written = write({{"nodot", "1"}, {"s.a", "2"}});
    EXPECT_EQ(written.text, "\n[s]\na=2\n");
    EXPECT_EQ(written.misnamed, 1);
    const Written empty = write({});
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.misnamed, 0);
}

TEST(WriteConfigFD, NumericModeOrdersSectionsByLeadingNumber) {
    const Mapping mapping{{"10.a", "1"}, {"9.b", "2"}, {"x.c", "3"}, {"9.a", "4"}};
    EXPECT_EQ(write(mapping, SortMode::numeric).text, "\n[9]\na=4\nb=2\n\n[10]\na=1\n\n[x]\nc=3\n");
    EXPECT_EQ(write(mapping).text, "\n[10]\na=1\n\n[9]\na=4\nb=2\n\n[x]\nc=3\n");
}

TEST(WriteConfigFD, MergesWithTheFileTheMappingCameFrom) {
    TempFolder folder;
    const std::string source = folder / "source.ini";
    write_file(source, "; top comment\n"
                       "[Client]\n"
                       "# about the id\n"
                       "ClientID = c7\n"
                       "old=gone\n"
                       "  old continuation\n"
                       "FullName: Alex\n"
                       "[Dropped]\n"
                       "; dropped with its section\n"
                       "x=1\n"
                       "[Info]\n"
                       "remark=r\n");
    Mapping mapping = LoadConfig(source);
    mapping.erase("client.old");
    mapping.erase("dropped.x");
    mapping["client.fullname"] = "Alex Sample";
    mapping["client.xguid"] = "G";
    mapping["new.key"] = "v";
    const Written written = write(mapping);
    EXPECT_EQ(written.text, "; top comment\n"
                            "[Client]\n"
                            "# about the id\n"
                            "ClientID=c7\n"
                            "FullName=Alex Sample\n"
                            "xguid=G\n"
                            "\n"
                            "[Info]\n"
                            "remark=r\n"
                            "\n[new]\nkey=v\n");
    EXPECT_EQ(written.misnamed, 0);
}

TEST(WriteConfigFD, ValuesWithLineBreaksReadBackTheSame) {
    TempFolder folder;
    const std::string source = folder / "source.ini";
    write_file(source, "[s]\nlist=one\n  two\n  three\nafter=1\n");
    const Mapping loaded = LoadConfig(source);
    ASSERT_EQ(loaded.at("s.list"), "one\ntwo\nthree");
    Mapping changed = loaded;
    changed["s.list"] = "four\nfive";
    changed["t.fresh"] = "a\nb";
    for (const Mapping& mapping : {loaded, changed, without_filename(changed)})
        EXPECT_EQ(LoadConfigString(write(mapping).text), without_filename(mapping))
            << write(mapping).text;
}

TEST(WriteConfig, ReplacesTheSourceFileAfreshInOneStep) {
    TempFolder folder;
    const std::string source = folder / "settings.ini";
    write_file(source, "# comment\n[s]\na=1\n");
    Mapping mapping = LoadConfig(source);
    mapping["s.a"] = "2";
    mapping["bad"] = "x";
    const ConfigWritten in_place = WriteConfig(mapping, folder.path().string());
    EXPECT_EQ(in_place.outcome, Outcome::done);
    EXPECT_EQ(in_place.misnamed, 1);
    EXPECT_EQ(read_file(source), text_file("\n[s]\na=2\n"));
    EXPECT_FALSE(std::filesystem::exists(source + "$$"));

    EXPECT_EQ(WriteConfig(mapping, folder.path().string(), folder / "other.ini").misnamed, 1);
    EXPECT_EQ(read_file(folder.path() / "other.ini"), text_file("\n[s]\na=2\n"));
}

TEST(WriteConfig, FailuresLeaveTheOldFileWhole) {
    TempFolder folder;
    const ConfigWritten nowhere = WriteConfig({{"s.a", "1"}}, folder.path().string());
    EXPECT_EQ(nowhere.outcome, Outcome::no_target);
    EXPECT_EQ(nowhere.reason, "no file to write the configuration to");

    const std::string source = folder / "settings.ini";
    write_file(source, "[s]\na=1\n");
    Mapping mapping = LoadConfig(source);
    mapping["s.a"] = "2";
    std::filesystem::create_directory(source + "$$"); // the temporary file cannot be made
    const ConfigWritten refused = WriteConfig(mapping, folder.path().string());
    EXPECT_EQ(refused.outcome, Outcome::not_written);
    EXPECT_EQ(refused.reason.rfind("cannot write " + source + ": ", 0), 0u) << refused.reason;
    EXPECT_EQ(refused.misnamed, 0);
    EXPECT_EQ(read_file(source), "[s]\na=1\n");
    EXPECT_TRUE(std::filesystem::is_directory(source + "$$"));
}

#ifndef _WIN32
// The folder a link may lead into is the caller's: the same link is written through for one
// folder and refused for another, the file it leads to left as it was.
TEST(WriteConfig, FollowsALinkOnlyIntoTheFolderItIsGiven) {
    TempFolder folder;
    TempFolder elsewhere;
    std::filesystem::create_directory(folder.path() / "moved");
    const std::string real = folder / "moved/settings.ini";
    write_file(real, "[s]\na=1\n");
    const std::string link = folder / "settings.ini";
    std::filesystem::create_symlink("moved/settings.ini", link);
    const Mapping mapping = {{"s.a", "2"}};

    const ConfigWritten refused = WriteConfig(mapping, elsewhere.path().string(), link);
    EXPECT_EQ(refused.outcome, Outcome::not_written);
    EXPECT_EQ(read_file(real), "[s]\na=1\n");

    EXPECT_TRUE(WriteConfig(mapping, folder.path().string(), link).ok());
    EXPECT_EQ(read_file(real), text_file("\n[s]\na=2\n"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}
#endif

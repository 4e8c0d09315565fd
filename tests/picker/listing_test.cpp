#include "picker/listing.hpp"

#include "synth/rawbuilder.hpp"
#include "synth/sumbuilder.hpp"
#include "synth/zipwriter.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using picker::ArchiveRawSumFilelist;
using picker::Listing;
using picker::RawSumFilelist;
using testsupport::TempFolder;
using testsupport::write_file;

namespace {

// A format 110 recording of `seconds` seconds at 256 frames per second.
std::string raw_bytes(std::uint32_t timecode, int seconds = 4) {
    synth::RawContent content;
    content.timecode = timecode;
    synth::RawChannel channel;
    channel.blocks = {std::vector<std::int16_t>(256 * seconds, 7)};
    content.channels = {channel};
    return synth::build_raw(content).bytes;
}

std::string sum_bytes(std::uint32_t timecode) {
    synth::sum::SessionSpec plan;
    plan.header.timecode = timecode;
    plan.seconds = 600;
    plan.periods = {{10, 100}};
    return synth::sum::session(plan);
}

std::vector<std::string> labels(const Listing& listing) {
    std::vector<std::string> out;
    for (const auto& entry : listing)
        out.push_back(entry.label);
    return out;
}

// A client folder: a record file, protocol TBR1 with two recordings of the same minute and a
// summary, an empty protocol, a protocol with a lower-case extension, and things never listed.
struct ClientFolder {
    TempFolder root;
    std::string client = root / "CL1";

    ClientFolder() {
        std::filesystem::create_directories(client + "/TBR1/SUB.RAW");
        std::filesystem::create_directories(client + "/EMPTY");
        std::filesystem::create_directories(client + "/alpha");
        write_file(client + "/CLIENT.", "[client]\nclientid = CL1\n");
        write_file(client + "/loose.RAW", raw_bytes(43200));
        write_file(client + "/TBR1/B.RAW", raw_bytes(43230));
        write_file(client + "/TBR1/A.RAW", raw_bytes(43210));
        write_file(client + "/TBR1/A.SUM", sum_bytes(43210));
        write_file(client + "/TBR1/EARLY.RAW", raw_bytes(3600, 70));
        write_file(client + "/TBR1/JUNK.RAW", "not a recording");
        write_file(client + "/TBR1/notes.txt", "x");
        write_file(client + "/EMPTY/notes.txt", "x");
        write_file(client + "/alpha/c.raw", raw_bytes(50000));
    }
};

TEST(FolderListing, GroupsProtocolFoldersAndDatesTheirFilesOldestFirst) {
    ClientFolder folder;
    const Listing listing = RawSumFilelist(folder.client);
    EXPECT_EQ(labels(listing), (std::vector<std::string>{
                                   "EMPTY        ",
                                   "TBR1        ",
                                   "2014-06-15 01:00 { 1:10}  Raw data        (EARLY.RAW)",
                                   "2014-06-15 12:00 { 0:04}  Raw data        (A.RAW)",
                                   "2014-06-15 12:00 { 0:04}  Raw data        (B.RAW)",
                                   "2014-06-15 12:00 {10:02}  Summary data (A.SUM)",
                                   "alpha        ",
                                   "2014-06-15 13:53 { 0:04}  Raw data        (c.raw)",
                               }));
    for (std::size_t i = 0; i < listing.size(); ++i) {
        EXPECT_EQ(listing[i].offset, static_cast<int>(i));
        EXPECT_EQ(listing[i].selected, 0);
        EXPECT_EQ(listing[i].canvas_item, 0);
    }
    EXPECT_EQ(listing[1].group, 1);
    EXPECT_EQ(listing[1].path, folder.client + "/TBR1");
    EXPECT_EQ(listing[3].group, 0);
    EXPECT_EQ(listing[3].path, folder.client + "/TBR1/A.RAW");
}

TEST(FolderListing, ProtocolFilterAndExclusion) {
    ClientFolder folder;
    struct Case {
        std::optional<std::string> protocol;
        std::string exclusion;
        std::vector<std::string> files; // base names of the file entries, in order
    };
    const Case cases[] = {
        {"tbr1", "", {"EARLY.RAW", "A.RAW", "B.RAW", "A.SUM"}},
        {"TBR1", "SUM", {"EARLY.RAW", "A.RAW", "B.RAW"}},
        {"TBR1", "RAW", {"A.SUM"}},
        {"TBR1", "sum", {"EARLY.RAW", "A.RAW", "B.RAW", "A.SUM"}},
        {"NONE", "", {}},
    };
    for (const Case& c : cases) {
        const Listing listing = RawSumFilelist(folder.client, c.protocol, 0, c.exclusion);
        std::vector<std::string> files;
        for (const auto& entry : listing)
            if (!entry.group)
                files.push_back(std::filesystem::path(entry.path).filename().string());
        EXPECT_EQ(files, c.files) << *c.protocol << " " << c.exclusion;
        EXPECT_EQ(listing.size(), c.files.size() + (c.protocol == "NONE" ? 0 : 1));
    }
}

TEST(FolderListing, UndatableFilesComeLastAsBadEntriesWhenAllowed) {
    ClientFolder folder;
    const Listing listing = RawSumFilelist(folder.client, "TBR1", 1);
    ASSERT_EQ(listing.size(), 6u);
    EXPECT_EQ(listing[5].label, "BAD     " + folder.client + "/TBR1/JUNK.RAW");
    EXPECT_EQ(listing[5].offset, 5);
}

// The client folder named as the paths file may name it: in another letter case, or (off
// Windows) in the Windows install folder's form, which the suite root stands for. The listing is
// that of the folder itself, its paths as written.
TEST(FolderListing, FolderInAnotherLetterCaseOrInTheInstallFoldersFormListsTheSame) {
    ClientFolder folder;
    const Listing listing = RawSumFilelist(folder.client);
    std::vector<std::string> written = {(folder.root / "cl1")};
#ifndef _WIN32
    testsupport::ScopedEnv root("TAMREL_ROOT", folder.root.path().string());
    written.push_back("C:\\Tamrel\\cl1");
#endif
    for (const std::string& name : written) {
        const Listing same = RawSumFilelist(name);
        EXPECT_EQ(labels(same), labels(listing)) << name;
        ASSERT_EQ(same.size(), listing.size()) << name;
        EXPECT_EQ(same[2].path, name + "/TBR1/EARLY.RAW");
    }
}

TEST(FolderListing, MissingFolderGivesAnEmptyListing) {
    TempFolder root;
    EXPECT_TRUE(RawSumFilelist(root / "nobody").empty());
    write_file(root / "plain", "x");
    EXPECT_TRUE(RawSumFilelist(root.path().string()).empty());
}

TEST(ArchiveListing, GroupsMembersUnderTheirFolderInNameOrder) {
    TempFolder root;
    synth::write_zip(root / "CL1.zip", {
                                           {"CL1/TBR1/B.RAW", raw_bytes(43230)},
                                           {"CL1/client.", "[client]\n"},
                                           {"CL1/TBR1/A.SUM", sum_bytes(43210)},
                                           {"CL1/TBR1/A.RAW", raw_bytes(43210)},
                                           {"CL1/TBR1/JUNK.RAW", "junk"},
                                           {"CL1/NOTES/readme.txt", "x"},
                                       });
    const Listing listing = ArchiveRawSumFilelist(root / "CL1.zip");
    EXPECT_EQ(labels(listing), (std::vector<std::string>{
                                   "NOTES",
                                   "TBR1",
                                   "2014-06-15 12:00   Raw data         (A.RAW)",
                                   "2014-06-15 12:00   Summary data  (A.SUM)",
                                   "2014-06-15 12:00   Raw data         (B.RAW)",
                               }));
    EXPECT_EQ(listing[1].path, "TBR1");
    EXPECT_EQ(listing[2].path, "TBR1/A.RAW");
    for (std::size_t i = 0; i < listing.size(); ++i)
        EXPECT_EQ(listing[i].offset, static_cast<int>(i));
}

TEST(ArchiveListing, CommonPrefixIsCutCharacterByCharacter) {
    TempFolder root;
    synth::write_zip(root / "a.zip",
                     {{"CL1/TBR1/A.RAW", raw_bytes(43210)}, {"CL1/TBR2/B.RAW", raw_bytes(43210)}});
    const Listing listing = ArchiveRawSumFilelist(root / "a.zip");
    ASSERT_EQ(listing.size(), 4u);
    EXPECT_EQ(listing[0].label, "1");
    EXPECT_EQ(listing[2].label, "2");
    EXPECT_EQ(listing[3].path, "2/B.RAW");
}

TEST(ArchiveListing, OneMemberOrNoArchiveGivesAnEmptyListing) {
    TempFolder root;
    synth::write_zip(root / "one.zip", {{"CL1/TBR1/A.RAW", raw_bytes(43210)}});
    write_file(root / "not.zip", "PK but not really");
    EXPECT_TRUE(ArchiveRawSumFilelist(root / "one.zip").empty());
    EXPECT_TRUE(ArchiveRawSumFilelist(root / "not.zip").empty());
    EXPECT_TRUE(ArchiveRawSumFilelist(root / "missing.zip").empty());
}

// The batch run averages the ticked file entries only: a ticked protocol header names a folder.
TEST(TickedPaths, TickedFileEntriesInListingOrder) {
    const Listing listing = {{1, 1, "TBR", "/x/TBR", 0, 0},
                             {0, 1, "b", "/x/TBR/b.RAW", 1, 0},
                             {0, 0, "c", "/x/TBR/c.RAW", 2, 0},
                             {1, 0, "SMR", "/x/SMR", 3, 0},
                             {0, 1, "a", "/x/SMR/a.RAW", 4, 0}};
    EXPECT_EQ(picker::ticked_paths(listing),
              (std::vector<std::string>{"/x/TBR/b.RAW", "/x/SMR/a.RAW"}));
    const Listing headers_only = {{1, 1, "TBR", "/x/TBR", 0, 0}, {0, 0, "a", "/x/TBR/a.RAW", 1, 0}};
    EXPECT_TRUE(picker::ticked_paths(headers_only).empty());
    EXPECT_TRUE(picker::ticked_paths({}).empty());
}

} // namespace

#include "platform/zipreader.hpp"

#include "synth/zipwriter.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

using platform::ZipReader;
using testsupport::TempFolder;

namespace {

TEST(ZipReader, MissingFileOrNotAnArchiveOpensNothing) {
    TempFolder folder;
    testsupport::write_file(folder / "plain.zip", "not an archive at all");
    EXPECT_EQ(ZipReader::open(folder / "missing.zip"), nullptr);
    EXPECT_EQ(ZipReader::open(folder / "plain.zip"), nullptr);
    EXPECT_EQ(ZipReader::open(folder.path().string()), nullptr);
}

TEST(ZipReader, ListsNamesInArchiveOrderAndReadsLeadingBytes) {
    TempFolder folder;
    const std::string big(100000, 'x');
    synth::write_zip(folder / "a.zip",
                     {{"c/p/B.RAW", big}, {"c/client.", "[client]\n"}, {"c/p/A.SUM", ""}});
    const auto archive = ZipReader::open(folder / "a.zip");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->names(), (std::vector<std::string>{"c/p/B.RAW", "c/client.", "c/p/A.SUM"}));
    EXPECT_EQ(archive->read("c/p/B.RAW", 292), std::string(292, 'x'));
    EXPECT_EQ(archive->read("c/client.", 292), "[client]\n");
    EXPECT_EQ(archive->read("c/p/A.SUM", 292), "");
    EXPECT_EQ(archive->read("c/p/none", 292), std::nullopt);
}

TEST(ZipReader, OpensAnArchiveWhoseNameIsBeyondAscii) {
    TempFolder folder;
    synth::write_zip(folder / "a.zip", {{"m.RAW", "x"}});
    std::filesystem::rename(folder.path() / "a.zip", folder.path() / "Caf\xe9.zip");
    const auto archive = ZipReader::open(folder.path().string() + "/Caf\xe9.zip");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->names(), std::vector<std::string>{"m.RAW"});
}

TEST(ZipReader, DamagedMemberDataReadsAsNothing) {
    TempFolder folder;
    std::string noise;
    for (int i = 0; i < 5000; ++i)
        noise += static_cast<char>(i * 7919 % 251);
    synth::write_zip(folder / "a.zip", {{"m.RAW", noise}});
    std::string bytes = testsupport::read_file(folder / "a.zip").value();
    // Scramble the compressed data behind the local header (30 bytes + the 5-byte name).
    for (std::size_t i = 40; i < 200; ++i)
        bytes[i] = static_cast<char>(0xff);
    testsupport::write_file(folder / "a.zip", bytes);
    const auto archive = ZipReader::open(folder / "a.zip");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->read("m.RAW", 5000), std::nullopt);
}

} // namespace

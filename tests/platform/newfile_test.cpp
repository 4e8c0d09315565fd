#include "platform/newfile.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::PendingFile;
using testsupport::names_in;
using testsupport::read_file;
using testsupport::TempFolder;

TEST(PendingFile, AppearsUnderItsNameOnlyWhenFinished) {
    TempFolder folder;
    const fs::path target = folder.path() / "new.RAW";
    std::string reason;
    auto file = PendingFile::create(target, reason);
    ASSERT_TRUE(file) << reason;
    // More than one piece's worth, so that some of it is written before the end.
    const std::string big(300 * 1024, 'x');
    ASSERT_TRUE(file->append("head "));
    ASSERT_TRUE(file->append(big));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::exists(file->temp_path()));
    EXPECT_EQ(file->temp_path().parent_path(), folder.path());
    ASSERT_TRUE(file->finish()) << file->reason();
    EXPECT_EQ(read_file(target), "head " + big);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"new.RAW"});
}

TEST(PendingFile, NeverTakesTheNameOfAFileThatAppearedMeanwhile) {
    TempFolder folder;
    const fs::path target = folder.path() / "new.RAW";
    std::string reason;
    auto file = PendingFile::create(target, reason);
    ASSERT_TRUE(file) << reason;
    ASSERT_TRUE(file->append("ours"));
    testsupport::write_file(target, "theirs");
    EXPECT_FALSE(file->finish());
    EXPECT_FALSE(file->reason().empty());
    EXPECT_EQ(read_file(target), "theirs");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"new.RAW"});
}

TEST(PendingFile, AFileNotFinishedLeavesNothing) {
    TempFolder folder;
    std::string reason;
    {
        auto file = PendingFile::create(folder.path() / "new.RAW", reason);
        ASSERT_TRUE(file) << reason;
        ASSERT_TRUE(file->append("part of it"));
    }
    EXPECT_TRUE(names_in(folder.path()).empty());
    EXPECT_FALSE(PendingFile::create(folder.path() / "missing" / "new.RAW", reason));
    EXPECT_EQ(reason, std::generic_category().message(ENOENT));
}

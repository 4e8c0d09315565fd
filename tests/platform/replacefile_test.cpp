#include "platform/folderlock.hpp"
#include "platform/replacefile.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using platform::replace_file;
using testsupport::read_file;
using testsupport::TempFolder;
using testsupport::write_file;

TEST(ReplaceFile, WritesANewFileAndReplacesAnOldOne) {
    TempFolder folder;
    const fs::path target = folder.path() / "CLIENT";
    ASSERT_TRUE(replace_file(target, "$$", "one\n", false));
    EXPECT_EQ(read_file(target), "one\n");
    ASSERT_TRUE(replace_file(target, "$$", "two\n", false));
    EXPECT_EQ(read_file(target), "two\n");
    EXPECT_FALSE(fs::exists(folder.path() / "CLIENT$$"));
}

TEST(ReplaceFile, ATakenTemporaryNameLeavesTheTargetAndTheTakerAlone) {
    TempFolder folder;
    const fs::path target = folder.path() / "CLIENT";
    write_file(target, "old");
    fs::create_directory(folder.path() / "CLIENT$$");
    const auto done = replace_file(target, "$$", "new", false);
    EXPECT_FALSE(done);
    EXPECT_NE(done.reason.find("CLIENT$$"), std::string::npos) << done.reason;
    EXPECT_EQ(read_file(target), "old");
    EXPECT_TRUE(fs::is_directory(folder.path() / "CLIENT$$"));
}

#ifndef _WIN32

namespace {

unsigned mode_of(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

} // namespace

// The rewrite keeps what the owner set: a private record stays private, a shared one shared.
TEST(ReplaceFile, KeepsThePermissionBits) {
    TempFolder folder;
    const fs::path target = folder.path() / "CLIENT";
    for (const unsigned mode : {0600u, 0640u, 0664u, 0750u}) {
        write_file(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(replace_file(target, "$$", "new", true));
        EXPECT_EQ(mode_of(target), mode) << std::oct << mode;
        EXPECT_EQ(read_file(target), "new");
    }
}

TEST(ReplaceFile, KeepsTheOwnerWhereTheProcessMayGiveIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only an administrator may give a file to another user";
    TempFolder folder;
    const fs::path target = folder.path() / "CLIENT";
    write_file(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(replace_file(target, "$$", "new", true));
    struct stat info {};
    ::stat(target.c_str(), &info);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
}

// A file without a write bit is read-only for everyone, an administrator included, even where its
// folder may be written.
TEST(ReplaceFile, LeavesAReadOnlyFileAsItIsAndSaysWhy) {
    TempFolder folder;
    const fs::path target = folder.path() / "CLIENT";
    write_file(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    const auto done = replace_file(target, "$$", "new", true);
    EXPECT_FALSE(done);
    EXPECT_EQ(done.reason, "Permission denied");
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(mode_of(target), 0444u);
    EXPECT_FALSE(fs::exists(folder.path() / "CLIENT$$"));
}

TEST(ReplaceFile, ALinkIsFollowedAndStaysALink) {
    TempFolder folder;
    fs::create_directory(folder.path() / "elsewhere");
    const fs::path real = folder.path() / "elsewhere" / "CLIENT";
    const fs::path link = folder.path() / "CLIENT";
    write_file(real, "old");
    fs::create_symlink(real, link);
    ASSERT_TRUE(replace_file(link, "$$", "new", true));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "new");
    EXPECT_FALSE(fs::exists(folder.path() / "CLIENT$$"));
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere" / "CLIENT$$"));

    // Where the link leads to no file, nothing there is replaced.
    fs::remove(real);
    ASSERT_EQ(::mkfifo(real.c_str(), 0600), 0);
    EXPECT_EQ(replace_file(link, "$$", "newer", true).reason, "not a regular file");
    EXPECT_TRUE(fs::is_fifo(real));
    fs::remove(real);
    fs::create_directory(real);
    EXPECT_EQ(replace_file(link, "$$", "newer", true).reason, "not a regular file");
    EXPECT_TRUE(fs::is_directory(real));
    fs::remove(real);
    const auto dangling = replace_file(link, "$$", "newer", true);
    EXPECT_FALSE(dangling);
    EXPECT_FALSE(dangling.reason.empty());
    EXPECT_FALSE(fs::exists(real)) << "nothing is made where a dangling link leads";
}

#endif

TEST(FolderLock, OneHolderAtATime) {
    TempFolder folder;
    std::string why;
    auto first = platform::FolderLock::take(folder.path(), std::chrono::milliseconds(0), why);
    ASSERT_TRUE(first) << why;
    EXPECT_FALSE(platform::FolderLock::take(folder.path(), std::chrono::milliseconds(100), why));
    EXPECT_NE(why.find(folder.path().string()), std::string::npos) << why;
    first.reset();
    EXPECT_TRUE(platform::FolderLock::take(folder.path(), std::chrono::milliseconds(0), why));
}

TEST(FolderLock, AMissingFolderSaysWhy) {
    TempFolder folder;
    std::string why;
    EXPECT_FALSE(
        platform::FolderLock::take(folder.path() / "missing", std::chrono::milliseconds(0), why));
    EXPECT_FALSE(why.empty());
}

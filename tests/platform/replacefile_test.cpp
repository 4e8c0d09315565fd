#include "platform/folderlock.hpp"
#include "platform/readfile.hpp"
#include "platform/replacefile.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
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
    ASSERT_TRUE(replace_file(target, "$$", "one\n", false, folder.path()).ok());
    EXPECT_EQ(read_file(target), "one\n");
    ASSERT_TRUE(replace_file(target, "$$", "two\n", false, folder.path()).ok());
    EXPECT_EQ(read_file(target), "two\n");
    EXPECT_FALSE(fs::exists(folder.path() / "CLIENT$$"));
}

TEST(ReplaceFile, ATakenTemporaryNameLeavesTheTargetAndTheTakerAlone) {
    TempFolder folder;
    const fs::path target = folder.path() / "CLIENT";
    write_file(target, "old");
    fs::create_directory(folder.path() / "CLIENT$$");
    const auto done = replace_file(target, "$$", "new", false, folder.path());
    EXPECT_FALSE(done.ok());
    EXPECT_NE(done.reason.find("CLIENT$$"), std::string::npos) << done.reason;
    EXPECT_EQ(read_file(target), "old");
    EXPECT_TRUE(fs::is_directory(folder.path() / "CLIENT$$"));
}

namespace {

class Replacing : public ::testing::Test {
  protected:
    void SetUp() override { write_file(target, "old\n"); }
    std::string read_from(const platform::ReadOnlyFile& file) {
        std::string bytes(16, '\0');
        bytes.resize(file.read_at(0, bytes.data(), bytes.size()));
        return bytes;
    }

    // Replaces the target while the test holds it open: what this system does then.
    void replace_while_held_open() {
#ifdef _WIN32
        EXPECT_FALSE(replace_file(target, "$$", "new\n", false, folder.path()).ok());
        EXPECT_EQ(read_file(target), "old\n");
#else
        EXPECT_TRUE(replace_file(target, "$$", "new\n", false, folder.path()).ok());
        EXPECT_EQ(read_file(target), "new\n");
#endif
        EXPECT_FALSE(fs::exists(temp));
    }

    TempFolder folder;
    const fs::path target = folder.path() / "CLIENT";
    const fs::path temp = folder.path() / "CLIENT$$";
};

TEST_F(Replacing, TextEndsItsLinesAsTheSystemDoes) {
    EXPECT_TRUE(replace_file(target, "$$", "\n[client]\nclientid=a\n", true, folder.path()).ok());
#ifdef _WIN32
    EXPECT_EQ(read_file(target), "\r\n[client]\r\nclientid=a\r\n");
#else
    EXPECT_EQ(read_file(target), "\n[client]\nclientid=a\n");
#endif
}

// Elsewhere a rename replaces a file whoever holds it open, and an open reader goes on reading
// the old content. Windows refuses to replace a file while any handle is open on it, even one
// that shares deletion as the program's own readers do: the replace fails, the old file stays
// whole and the temporary file goes.
TEST_F(Replacing, AFileThatAReaderHoldsOpen) {
    const auto reader = platform::ReadOnlyFile::open(target);
    ASSERT_NE(reader, nullptr);
    replace_while_held_open();
    EXPECT_EQ(read_from(*reader), "old\n");
}

TEST_F(Replacing, AFileThatAnotherProgramHoldsOpen) {
    std::ifstream held(target);
    ASSERT_TRUE(held);
    replace_while_held_open();
}

} // namespace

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
        ASSERT_TRUE(replace_file(target, "$$", "new", true, folder.path()).ok());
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
    ASSERT_TRUE(replace_file(target, "$$", "new", true, folder.path()).ok());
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
    const auto done = replace_file(target, "$$", "new", true, folder.path());
    EXPECT_FALSE(done.ok());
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
    ASSERT_TRUE(replace_file(link, "$$", "new", true, folder.path()).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "new");
    EXPECT_FALSE(fs::exists(folder.path() / "CLIENT$$"));
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere" / "CLIENT$$"));

    // Where the link leads to no file, nothing there is replaced.
    fs::remove(real);
    ASSERT_EQ(::mkfifo(real.c_str(), 0600), 0);
    EXPECT_EQ(replace_file(link, "$$", "newer", true, folder.path()).reason, "not a regular file");
    EXPECT_TRUE(fs::is_fifo(real));
    fs::remove(real);
    fs::create_directory(real);
    EXPECT_EQ(replace_file(link, "$$", "newer", true, folder.path()).reason, "not a regular file");
    EXPECT_TRUE(fs::is_directory(real));
    fs::remove(real);
    const auto dangling = replace_file(link, "$$", "newer", true, folder.path());
    EXPECT_FALSE(dangling.ok());
    EXPECT_FALSE(dangling.reason.empty());
    EXPECT_FALSE(fs::exists(real)) << "nothing is made where a dangling link leads";
}

// Whoever may write into a shared folder may plant a link there to someone else's file: a link
// that leads out of the folder is never written through, one within it is, wherever either is
// named from.
TEST(ReplaceFile, ALinkIsFollowedOnlyWithinTheFolder) {
    TempFolder data, outside;
    write_file(outside / "precious", "precious");
    for (const std::string& target :
         {outside / "precious", "../" + outside.path().filename().string() + "/precious"}) {
        const fs::path link = data.path() / "Clients.index";
        fs::remove(link);
        fs::create_symlink(target, link);
        const auto done = replace_file(link, "WORK", "index", false, data.path());
        EXPECT_FALSE(done.ok()) << target;
        EXPECT_EQ(done.reason, "it is a symbolic link to " +
                                   fs::canonical(outside / "precious").string() + ", outside " +
                                   data.path().string() + "; nothing was written through it");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(read_file(outside / "precious"), "precious");
        EXPECT_FALSE(fs::exists(data.path() / "Clients.indexWORK"));
        EXPECT_FALSE(fs::exists(outside.path() / "preciousWORK"));
    }

    // The folder named through a link of its own is the same folder once both are resolved.
    write_file(data.path() / "real", "old");
    fs::create_symlink("real", data.path() / "moved");
    fs::create_directory_symlink(data.path(), outside.path() / "datalink");
    const fs::path through = outside.path() / "datalink";
    ASSERT_TRUE(replace_file(through / "moved", "$$", "new", false, through).ok());
    EXPECT_EQ(read_file(data.path() / "real"), "new");
    EXPECT_TRUE(fs::is_symlink(data.path() / "moved"));
}

// Anything but a plain file, or a link to one inside the folder, in the lock file's place is
// refused at once, saying what is there and what to do; a FIFO never keeps the taker waiting.
TEST(FolderLock, ALockFileThatIsNoPlainFileIsRefusedAtOnce) {
    TempFolder folder, outside;
    const fs::path lock = folder.path() / platform::LOCK_FILE_NAME;
    write_file(outside / "precious", "precious");
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string told;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "is a FIFO"},
        {"folder", [&] { fs::create_directory(lock); }, "is a folder"},
        {"link out", [&] { fs::create_symlink(outside / "precious", lock); },
         "is a symbolic link to " + fs::canonical(outside / "precious").string() + ", outside " +
             folder.path().string()},
        {"loop", [&] { fs::create_symlink(lock, lock); },
         "is a symbolic link that leads to no file (Too many levels of symbolic links)"},
        {"dangling", [&] { fs::create_symlink(folder / "gone", lock); },
         "is a symbolic link that leads to no file (No such file or directory)"},
    };
    for (const Case& c : cases) {
        fs::remove_all(lock);
        c.make();
        std::string why;
        EXPECT_FALSE(platform::FolderLock::take(folder.path(), std::chrono::milliseconds(0), why))
            << c.name;
        EXPECT_EQ(why, "the lock file " + lock.string() + " " + c.told +
                           "; remove it, and the next write makes a plain lock file there")
            << c.name;
    }
    EXPECT_EQ(read_file(outside / "precious"), "precious");
    EXPECT_FALSE(fs::exists(folder / "gone"));

    // A link to a plain file inside the folder: that file is the one locked.
    fs::remove_all(lock);
    write_file(folder / "moved.lock", "");
    fs::create_symlink("moved.lock", lock);
    std::string why;
    const auto held = platform::FolderLock::take(folder.path(), std::chrono::milliseconds(0), why);
    ASSERT_TRUE(held) << why;
    const int other = ::open((folder / "moved.lock").c_str(), O_RDONLY);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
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

#include "platform/newfile.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// A process killed outright leaves its temporary file; the next one made in that folder
// removes it, and nothing else: not the files of processes still running or of another
// machine, not files named otherwise, not a folder.
TEST(PendingFile, ClearsWhatAProcessKilledOutrightLeft) {
    TempFolder folder, elsewhere;
    std::string reason;
    // This machine's temporary names, learnt from one of them: ".tamrel-<host>-<pid>-<n>.partial".
    auto probe = PendingFile::create(elsewhere.path() / "probe", reason);
    ASSERT_TRUE(probe) << reason;
    const std::string own = probe->temp_path().filename().string();
    const std::string start = own.substr(0, own.rfind('-', own.rfind('-') - 1) + 1);
    ASSERT_EQ(start.substr(0, 8), ".tamrel-") << own;

    // A number no system gives a process (Linux's stay below 2^22, Windows's far below it).
    const std::string ended = "999999999";
    std::vector<std::string> kept = {start + ended + "-x.partial",
                                     ".tamrel-elsewhere-" + ended + "-1.partial",
                                     "new.RAW." + ended + ".partial"};
#ifndef _WIN32
    kept.push_back(start + std::to_string(getppid()) + "-1.partial"); // a process still running
#endif
    for (const std::string& name : kept)
        testsupport::write_file(folder.path() / name, "kept");
    kept.push_back(start + ended + "-2.partial");
    fs::create_directory(folder.path() / kept.back());
    testsupport::write_file(folder.path() / (start + ended + "-1.partial"), "left behind");

    auto file = PendingFile::create(folder.path() / "new.RAW", reason);
    ASSERT_TRUE(file) << reason;
    std::vector<std::string> expected = kept;
    expected.push_back(file->temp_path().filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder.path()), expected);
}

#ifndef _WIN32

// (Windows keeps whole paths to 260 characters, so a name of 250 is out of reach there.)
TEST(PendingFile, TakesEveryNameTheSystemTakes) {
    TempFolder folder;
    for (const std::size_t length : {250, 255}) {
        const fs::path target = folder.path() / (std::string(length - 4, 'n') + ".RAW");
        std::string reason;
        auto file = PendingFile::create(target, reason);
        ASSERT_TRUE(file) << length << ": " << reason;
        ASSERT_TRUE(file->append("whole"));
        ASSERT_TRUE(file->finish()) << length << ": " << file->reason();
        EXPECT_EQ(read_file(target), "whole");
        fs::remove(target);
    }
}

// SIGINT and SIGTERM remove the temporary file before they end the process as they would have;
// a program that ignores the signal goes on and finishes its file.
TEST(PendingFile, AStopSignalLeavesNothing) {
    for (const int signal : {SIGINT, SIGTERM}) {
        for (const bool ignored : {false, true}) {
            TempFolder folder;
            const pid_t child = fork();
            if (child == 0) {
                std::signal(signal, ignored ? SIG_IGN : SIG_DFL);
                std::string reason;
                auto file = PendingFile::create(folder.path() / "new.RAW", reason);
                // More than one piece's worth, so that some of it is on the disk.
                if (!file || !file->append(std::string(300 * 1024, 'x')))
                    _exit(2);
                raise(signal);
                _exit(file->finish() ? 0 : 3);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            const std::string what = std::to_string(signal) + (ignored ? " ignored" : "");
            if (ignored) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what;
                EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"new.RAW"}) << what;
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << what;
                EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{}) << what;
            }
        }
    }
}

#endif

// Files left for the tree's flush are whole and named all the same; the flush of a folder that
// is not there fails rather than pass for done.
TEST(FlushTree, FilesLeftToTheTreeAreWrittenWholeAndTheTreeFlushes) {
    TempFolder folder;
    const fs::path sub = folder.path() / "tree" / "sub";
    fs::create_directories(sub);
    ASSERT_TRUE(platform::write_new_file(sub / "a.tsv", "a\tb\n", platform::Flush::with_tree).ok());
    std::string reason;
    auto file = PendingFile::create(sub / "b.edf", reason, platform::Flush::with_tree);
    ASSERT_TRUE(file) << reason;
    ASSERT_TRUE(file->append(std::string(300 * 1024, 'y')));
    ASSERT_TRUE(file->finish()) << file->reason();
    EXPECT_TRUE(platform::flush_tree(folder.path() / "tree").ok());
    EXPECT_EQ(read_file(sub / "a.tsv"), "a\tb\n");
    EXPECT_EQ(read_file(sub / "b.edf"), std::string(300 * 1024, 'y'));
    EXPECT_EQ(names_in(sub), (std::vector<std::string>{"a.tsv", "b.edf"}));
    EXPECT_FALSE(platform::flush_tree(folder.path() / "missing").ok());
}

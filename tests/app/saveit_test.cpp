#include "app/saveit.hpp"

#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#ifndef _WIN32
#include "diskfull.hpp"

#include <sys/stat.h>
#include <unistd.h>
#endif

using app::saveit;
using testsupport::read_file;
using testsupport::TempFolder;

namespace fs = std::filesystem;

namespace {

class Saving : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.DATAPATH = (root / "data");
        settings.EXPORTPATH = (root / "export");
        settings.PRINTPATH = (root / "print");
        fs::create_directories(root.path() / "export");
        fs::create_directories(root.path() / "print");
    }
    std::vector<std::string> names(const std::string& folder) const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(root.path() / folder))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    TempFolder root;
    suite::FolderSettings settings;
    const app::ReportLines lines{"first", "", "third"};
};

TEST_F(Saving, LinesJoinedWithoutEndAfterTheLast) {
    const auto saved = saveit("alex", lines, settings, 0);
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_EQ(saved.path, settings.EXPORTPATH + "/alex_00_avg.txt");
    EXPECT_EQ(read_file(saved.path), testsupport::text_file("first\n\nthird"));
}

TEST_F(Saving, NumbersCountUpPerFolderAndSkipTakenNames) {
    EXPECT_TRUE(saveit("alex", {"a"}, settings, 0).ok());
    EXPECT_TRUE(saveit("alex", {"b"}, settings, 0).ok());
    EXPECT_TRUE(saveit("alex", {"p"}, settings, 7).ok()); // any non-zero `how` prints
    // A folder carrying the next name, and a file in another letter case, are both skipped.
    fs::create_directory(root.path() / "export" / "alex_02_avg.txt");
    testsupport::write_file(root.path() / "export" / "ALEX_03_AVG.TXT", "keep");
    EXPECT_TRUE(saveit("alex", {"c"}, settings, 0).ok());
    EXPECT_EQ(names("export"),
              (std::vector<std::string>{"ALEX_03_AVG.TXT", "alex_00_avg.txt", "alex_01_avg.txt",
                                        "alex_02_avg.txt", "alex_04_avg.txt"}));
    EXPECT_EQ(read_file(root.path() / "export" / "alex_01_avg.txt"), "b");
    EXPECT_EQ(read_file(root.path() / "export" / "ALEX_03_AVG.TXT"), "keep");
    EXPECT_EQ(names("print"), (std::vector<std::string>{"alex_00_avg.txt"}));
}

TEST_F(Saving, AfterNinetyNineComesThreeDigits) {
    for (int n = 0; n < 100; ++n)
        testsupport::write_file(app::report_name(settings.EXPORTPATH, "c", n), "old");
    const auto saved = saveit("c", lines, settings, 0);
    EXPECT_EQ(saved.path, settings.EXPORTPATH + "/c_100_avg.txt");
    EXPECT_EQ(read_file(app::report_name(settings.EXPORTPATH, "c", 99)), "old");
}

TEST_F(Saving, MissingFolderIsNamedWithItsReason) {
    fs::remove(root.path() / "print");
    const auto saved = saveit("alex", lines, settings, 1);
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(saved.path, settings.PRINTPATH + "/alex_00_avg.txt");
    EXPECT_EQ(saved.error, std::strerror(ENOENT));
}

TEST_F(Saving, UnsafeClientIdsBuildNoPath) {
    fs::create_directories(root.path() / "elsewhere");
    for (const std::string id : {"../elsewhere/x", "a/b", "a\\b", "..", "", "c:x"}) {
        EXPECT_FALSE(saveit(id, lines, settings, 0).ok()) << id;
    }
    EXPECT_TRUE(names("export").empty());
    EXPECT_TRUE(names("elsewhere").empty());
}

TEST_F(Saving, AFullDiskLeavesNoHalfWrittenFile) {
#ifdef _WIN32
    GTEST_SKIP() << "the full disk is made with fork and setrlimit, which Windows lacks";
#else
    EXPECT_EQ(testsupport::on_full_disk([&] {
                  return saveit("alex", {std::string(100, 'x')}, settings, 0).ok() ? 0 : 3;
              }),
              3);
    EXPECT_TRUE(names("export").empty());
#endif
}

TEST_F(Saving, ReadOnlyFolderIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "the read-only folder is made with chmod, which Windows ignores";
#else
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: a read-only folder does not refuse root's writes";
    chmod((root.path() / "export").c_str(), 0555);
    const auto saved = saveit("alex", lines, settings, 0);
    chmod((root.path() / "export").c_str(), 0755);
    EXPECT_EQ(saved.error, std::strerror(EACCES));
#endif
}

TEST_F(Saving, NumberedFoldersAreMadeExclusivelyUnderTheFirstFreeNumber) {
    const std::string exports = settings.EXPORTPATH;
    const auto first = app::make_numbered_folder(exports, "alex", "edf");
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_EQ(first.path, exports + "/alex_00_edf");
    EXPECT_TRUE(fs::is_directory(first.path));
    // A file carrying the next name, a folder in another letter case and another kind's folder:
    // the first two are skipped and kept as they are, the third counts apart.
    testsupport::write_file(root.path() / "export" / "alex_01_edf", "keep");
    fs::create_directory(root.path() / "export" / "ALEX_02_EDF");
    testsupport::write_file(root.path() / "export" / "ALEX_02_EDF" / "old.edf", "old");
    EXPECT_EQ(app::make_numbered_folder(exports, "alex", "edf").path, exports + "/alex_03_edf");
    EXPECT_EQ(app::make_numbered_folder(exports, "alex", "bids").path, exports + "/alex_00_bids");
    EXPECT_EQ(names("export"),
              (std::vector<std::string>{"ALEX_02_EDF", "alex_00_bids", "alex_00_edf", "alex_01_edf",
                                        "alex_03_edf"}));
    EXPECT_EQ(read_file(root.path() / "export" / "alex_01_edf"), "keep");
    EXPECT_EQ(read_file(root.path() / "export" / "ALEX_02_EDF" / "old.edf"), "old");
    EXPECT_TRUE(fs::is_empty(root.path() / "export" / "alex_03_edf"));
}

TEST_F(Saving, NumberedFolderThatCannotBeMadeIsNamedWithItsReason) {
    fs::remove(root.path() / "print");
    const auto missing = app::make_numbered_folder(settings.PRINTPATH, "alex", "edf");
    EXPECT_EQ(missing.path, settings.PRINTPATH + "/alex_00_edf");
    EXPECT_EQ(missing.error, std::strerror(ENOENT));
    testsupport::write_file(root.path() / "print", "a file, not a folder");
    EXPECT_FALSE(app::make_numbered_folder(settings.PRINTPATH, "alex", "edf").ok());
    for (const std::string id : {"../elsewhere", "a/b", ".."})
        EXPECT_FALSE(app::make_numbered_folder(settings.EXPORTPATH, id, "edf").ok()) << id;
    EXPECT_TRUE(names("export").empty());
}

} // namespace

#include "app/loop.hpp"

#include "scripted_dialogs.hpp"
#include "synth/rawbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::read_file;
using testsupport::ScriptedDialogs;
using testsupport::TempFolder;
using testsupport::text_file;
using testsupport::write_file;
using Pass = ScriptedDialogs::Pass;

namespace fs = std::filesystem;

namespace {

std::string raw_bytes(std::uint32_t timecode) {
    synth::RawContent content;
    content.timecode = timecode;
    synth::RawChannel channel;
    channel.blocks = {std::vector<std::int16_t>(256 * 4, 7)};
    content.channels = {channel};
    return synth::build_raw(content).bytes;
}

// The report of recordings without a summary file (X.RAW): each file's path and its failure line.
app::ReportLines report_of(const std::vector<std::string>& paths) {
    app::ReportLines lines{averaging::REPORT_HEAD, ""};
    for (const std::string& path : paths)
        lines.insert(lines.end(),
                     {path, "****no SUM file : " + path.substr(0, path.size() - 4) + ".SUM", ""});
    return lines;
}

// A saved report as the file holds it: lines joined by line ends, none after the last.
std::string saved_report(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& line : report_of(paths))
        text += line + "\n";
    text.pop_back();
    return text_file(text);
}

class LoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.DATAPATH = root / "data";
        settings.EXPORTPATH = root / "export";
        settings.PRINTPATH = root / "print";
        settings.FIXFONT = suite::FIXFONT;
        fs::create_directories(root.path() / "export");
        fs::create_directories(root.path() / "print");
        write_file(root.path() / "data/alex/CLIENT", "[client]\nclientid=alex\nxguid=X\n");
        write_file(root.path() / "data/alex/SMR/a.RAW", raw_bytes(43200));
        write_file(root.path() / "data/alex/SMR/b.RAW", raw_bytes(50000));
        write_file(root.path() / "data/bare/CLIENT", "[client]\nclientid=bare\nxguid=Y\n");
    }
    void run() { app::loop(dialogs, settings); }
    std::string path(const std::string& relative) const { return root / relative; }

    TempFolder root;
    suite::FolderSettings settings;
    ScriptedDialogs dialogs;
};

TEST_F(LoopTest, PassAsksInOrderAndPassesTheThreshold) {
    dialogs.script = {Pass{"alex", std::vector<int>{1, 2}, " -3.5 ", "OK"}, Pass{}};
    run();
    const std::string a = settings.DATAPATH + "/alex/SMR/a.RAW";
    const std::string b = settings.DATAPATH + "/alex/SMR/b.RAW";
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{
                                 "client", "tree", "threshold", "busy", "status " + a + " 0/2",
                                 "status " + b + " 1/2", "result", "client"}));
    EXPECT_EQ(dialogs.reports, (std::vector<app::ReportLines>{report_of({a, b})}));
    ASSERT_EQ(dialogs.results.size(), 1u);
    EXPECT_EQ(dialogs.results[0].forced, -3);
    EXPECT_EQ(dialogs.results[0].report.files.size(), 2u);
    EXPECT_TRUE(fs::is_empty(root.path() / "export"));
}

TEST_F(LoopTest, SavesNumberedReportsAndSkipsTakenNames) {
    fs::create_directory(root.path() / "export/alex_01_avg.txt");
    dialogs.script = {Pass{"alex", std::vector<int>{1}, "7", "Save (to export folder)"},
                      Pass{"alex", std::vector<int>{2}, std::nullopt, "Save (to export folder)"},
                      Pass{"alex", std::vector<int>{1}, "x", "Print (to print folder)"}, Pass{}};
    run();
    const std::string a = settings.DATAPATH + "/alex/SMR/a.RAW";
    const std::string b = settings.DATAPATH + "/alex/SMR/b.RAW";
    EXPECT_EQ(read_file(path("export/alex_00_avg.txt")), saved_report({a}));
    EXPECT_EQ(read_file(path("export/alex_02_avg.txt")), saved_report({b}));
    EXPECT_EQ(read_file(path("print/alex_00_avg.txt")), saved_report({a}));
    EXPECT_TRUE(fs::is_directory(root.path() / "export/alex_01_avg.txt"));
}

TEST_F(LoopTest, PassesWithoutAReportReturnSilentlyToTheClients) {
    dialogs.script = {
        Pass{"bare"},                                            // empty listing: no tree
        Pass{"alex", std::nullopt},                              // the tree's Quit
        Pass{"alex", std::vector<int>{}, "5"},                   // nothing ticked
        Pass{"alex", std::vector<int>{1, 2}, "5", std::nullopt}, // result closed: the end
        Pass{"alex"}};
    run();
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{
                                 "client", "client", "tree", "client", "tree", "threshold", "busy",
                                 "client", "tree", "threshold", "busy",
                                 "status " + settings.DATAPATH + "/alex/SMR/a.RAW 0/2",
                                 "status " + settings.DATAPATH + "/alex/SMR/b.RAW 1/2", "result"}));
    EXPECT_EQ(dialogs.script.size(), 1u);
    EXPECT_TRUE(fs::is_empty(root.path() / "export"));
}

TEST_F(LoopTest, AFailedSaveKeepsTheReportUntilASaveWorksOrTheUserLeaves) {
    const std::string print = "Print (to print folder)";
    const std::string failed = "failed The report could not be saved as " + settings.PRINTPATH +
                               "/alex_00_avg.txt:\n" + std::strerror(ENOENT);
    struct Case {
        std::vector<std::string> retries;
        bool fix; // the user makes the print folder on reading the message
        std::vector<std::string> after_result;
    };
    // The full path as the system spells it.
    std::string saved = settings.PRINTPATH + "/alex_00_avg.txt";
#ifdef _WIN32
    std::replace(saved.begin(), saved.end(), '/', '\\');
#endif
    const Case cases[] = {
        // The print folder made, Print again: saved, and told under the next client list only.
        {{print}, true, {failed, "client Saved as " + saved, "client"}},
        {{print, "OK"}, false, {failed, failed, "client", "client"}},
        {{}, false, {failed}}, // the report's window closed: the end
    };
    for (const Case& c : cases) {
        fs::remove_all(root.path() / "print");
        dialogs.asked.clear();
        dialogs.on_failure = [&] {
            if (c.fix)
                fs::create_directory(root.path() / "print");
        };
        dialogs.script = {Pass{"alex", std::vector<int>{1}, "", print, {}, c.retries}, Pass{"bare"},
                          Pass{}};
        run();
        ASSERT_GE(dialogs.asked.size(), 6u);
        EXPECT_EQ(dialogs.asked[5], "result");
        EXPECT_EQ(std::vector<std::string>(dialogs.asked.begin() + 6, dialogs.asked.end()),
                  c.after_result);
        EXPECT_EQ(read_file(path("print/alex_00_avg.txt")),
                  c.fix ? std::optional<std::string>(
                              saved_report({settings.DATAPATH + "/alex/SMR/a.RAW"}))
                        : std::nullopt);
    }
}

// A client listed before its folder went: its folder is named with the reason, and the client
// list shows again.
TEST_F(LoopTest, AChosenClientWhoseFolderCannotBeReadIsToldAndTheListShowsAgain) {
    fs::create_directories(root.path() / "data/norecord/SMR");
    std::vector<std::pair<std::string, std::string>> cases = {
        {"gone", std::strerror(ENOENT)},
        {"norecord", "No client record could be read there"},
    };
#ifndef _WIN32
    // Links, FIFOs and the reason a file gives as a folder are this system's own.
    fs::create_directory_symlink(root.path() / "nowhere", root.path() / "data/link");
    write_file(root.path() / "data/file", "not a folder");
    ASSERT_EQ(mkfifo((root.path() / "data/fifo").c_str(), 0600), 0);
    cases.insert(cases.end(), {{"link", std::strerror(ENOENT)},
                               {"file", std::strerror(ENOTDIR)},
                               {"fifo", std::strerror(ENOTDIR)}});
#endif
    for (const auto& [id, reason] : cases) {
        dialogs.asked.clear();
        dialogs.script = {Pass{id, std::vector<int>{1}}, Pass{}};
        run();
        EXPECT_EQ(dialogs.asked,
                  (std::vector<std::string>{"client",
                                            "told Client not opened: The client " + id +
                                                " could not be opened from " + settings.DATAPATH +
                                                "/" + id + ":\n" + reason,
                                            "client"}));
    }
}

TEST_F(LoopTest, AChosenClientWhoseFolderMayNotBeListedIsTold) {
#ifdef _WIN32
    GTEST_SKIP() << "folder permission bits are this system's own";
#else
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: a folder's permissions do not refuse root";
    // Without any permission nor its record can be read; with search but no read permission the
    // record can, but not the listing.
    for (const fs::perms mode : {fs::perms::none, fs::perms::owner_exec}) {
        fs::permissions(root.path() / "data/alex", mode);
        dialogs.asked.clear();
        dialogs.script = {Pass{"alex", std::vector<int>{1}}, Pass{}};
        run();
        fs::permissions(root.path() / "data/alex", fs::perms::owner_all);
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{
                                     "client",
                                     "told Client not opened: The client alex could not be opened "
                                     "from " +
                                         settings.DATAPATH + "/alex:\n" + std::strerror(EACCES),
                                     "client"}));
    }
#endif
}

} // namespace

TEST_F(LoopTest, PicturesAreNumberedInTheExportFolderAndNeverReplaceAFile) {
    write_file(root.path() / "export/ALEX_01_TREND.PNG", "older");
    dialogs.script = {Pass{"alex", std::vector<int>{1}, "45", "OK", {"first", "second"}},
                      Pass{"alex", std::vector<int>{1}, "", "OK", {"third"}}, Pass{}};
    run();
    EXPECT_EQ(read_file(path("export/alex_00_trend.png")), "first");
    EXPECT_EQ(read_file(path("export/ALEX_01_TREND.PNG")), "older");
    EXPECT_EQ(read_file(path("export/alex_02_trend.png")), "second");
    EXPECT_EQ(read_file(path("export/alex_03_trend.png")), "third");
    ASSERT_EQ(dialogs.results.size(), 2u);
    EXPECT_EQ(dialogs.results[0].clientid, "alex");
    EXPECT_EQ(dialogs.results[0].forced, 45);
    EXPECT_EQ(dialogs.results[1].forced, 0);
}

TEST_F(LoopTest, APictureThatCannotBeWrittenIsNamedWithItsReason) {
    fs::remove(root.path() / "export");
    write_file(root.path() / "export", "a file where the folder should be");
    dialogs.script = {Pass{"alex", std::vector<int>{1}, "", "OK", {"png"}}, Pass{}};
    run();
#ifdef _WIN32
    const int reason = ENOENT; // Windows finds no such path, it does not say "not a folder"
#else
    const int reason = ENOTDIR;
#endif
    EXPECT_EQ(dialogs.asked.at(6), "picture " + settings.EXPORTPATH +
                                       "/alex_00_trend.png failed: " + std::strerror(reason));
    EXPECT_EQ(read_file(path("export")), "a file where the folder should be");
}

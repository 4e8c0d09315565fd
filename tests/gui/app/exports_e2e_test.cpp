// The report window's two exports on the demo client's report: the folders they write hold
// byte for byte what `tamrel-avg edf` and `tamrel-avg bids` write for the same files and options.
#include "gui/app/bids_dialog.hpp"
#include "gui/app/mainwindow.hpp"
#include "modal.hpp"
#include "report_window.hpp"
#include "run_program.hpp"
#include "tempfolder.hpp"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

using testsupport::button;
using testsupport::run_program;
using testsupport::saved_text;
using testsupport::when_shown;

namespace fs = std::filesystem;

namespace {

// Every file under `folder` by its path relative to it, with its bytes.
std::map<std::string, std::string> files_under(const fs::path& folder) {
    // Sorted by relative path, so the order in which the file system lists entries does not
    // matter. Directories get no entry, so an empty one goes unnoticed.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = *testsupport::read_file(entry);
    return files;
}

// Lets the file lists be compared by name alone, so that a mismatch prints names and not the
// contents of the files.
std::vector<std::string> names_of(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    return names;
}

// The two folders hold the same files with the same bytes.
void expect_same_files(const fs::path& written, const fs::path& expected) {
    const auto got = files_under(written);
    const auto want = files_under(expected);
    // Without this, two empty folders would count as equal and the comparison would prove nothing.
    ASSERT_FALSE(want.empty()) << expected;
    // Has to come before the loop, where at() throws for a name that was not written. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(names_of(got), names_of(want)) << written << " against " << expected;
    for (const auto& [name, bytes] : want)
        EXPECT_TRUE(got.at(name) == bytes) << name << " differs from the command line's";
}

// Each test gets its own demo client, averaged in this process, and a report whose export folder
// is demo/Export. The window exports from that report while the command line reads the same
// recordings, and the two results are compared after the window has closed.
class DemoExports : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(run_program(TAMREL_DEMO, {folder / "demo"}).status, 0);
        for (const auto& entry : fs::directory_iterator(folder.path() / "demo/Clients/C1001/TBR"))
            if (entry.path().extension() == ".RAW")
                paths.push_back(entry.path().string());
        // A directory is listed in no particular order; sorting gives the report and the command
        // line, which both take `paths`, one fixed order.
        std::sort(paths.begin(), paths.end());
        // An incomplete demo stops here, since a failed ASSERT in SetUp keeps the test body from
        // running.
        ASSERT_GE(paths.size(), 10u);
        std::ostringstream diag;
        auto files = averaging::do_lst(paths, FORCED, diag);
        result = app::ClientReport{
            "C1001", FORCED, {averaging::report_lines(files), files}, "", folder / "demo/Export"};
    }
    void with_dialog(const std::function<void(QDialog&)>& act) {
        testsupport::with_report_window(root, result, act);
    }
    // Runs tamrel-avg with `args`, the recordings after the first two (the command and OUTDIR),
    // and expects it to succeed.
    void run_cli(std::vector<std::string> args) {
        // For example {"edf", OUT, "-t", "45"} becomes {"edf", OUT, recordings..., "-t", "45"}.
        // `args` must hold at least the command and OUTDIR, and is a copy, so the caller's list
        // stays as it was.
        args.insert(args.begin() + 2, paths.begin(), paths.end());
        const auto run = run_program(TAMREL_AVG, args);
        ASSERT_EQ(run.status, 0) << run.errors;
    }

    // Used for the averaging, in the report and as -t on the command line; the outputs can only be
    // expected to match while all three agree.
    static constexpr int FORCED = 45;
    testsupport::TempFolder folder;
    gui::MainWindow root;
    std::vector<std::string> paths;
    // Read when the window opens, so a test that needs another report changes it before
    // with_dialog.
    app::ClientReport result;
};

TEST_F(DemoExports, EdfButtonWritesWhatTheCommandLineWrites) {
    const fs::path first = folder.path() / "demo/Export/C1001_00_edf";
    with_dialog([&](QDialog& dialog) {
        // An export that raised a message would otherwise block the click below; the watch records
        // the failure and answers the message.
        testsupport::fail_on_message(dialog);
        button(dialog, "Export (EDF+)")->click();
        EXPECT_EQ(saved_text(dialog).toStdString(), "Saved as " + first.string());
        button(dialog, "Export (EDF+)")->click(); // again: into the next folder, never over
        EXPECT_EQ(saved_text(dialog).toStdString(),
                  "Saved as " + (folder / "demo/Export/C1001_01_edf"));
    });
    fs::create_directory(folder.path() / "cli");
    run_cli({"edf", folder / "cli", "-t", std::to_string(FORCED)});
    expect_same_files(first, folder.path() / "cli");
    // One command line run is the reference for both exports: the second may differ from the first
    // in its folder's number only.
    expect_same_files(folder.path() / "demo/Export/C1001_01_edf", folder.path() / "cli");
}

TEST_F(DemoExports, BidsButtonWritesWhatTheCommandLineWrites) {
    // The position of a case is also the number of its export folder: case 0 goes to C1001_00_bids
    // and case 1 to C1001_01_bids. The loop after the window relies on this order.
    const struct {
        const char* line;
        std::vector<std::string> options; // tamrel-avg bids's for the same choices
        bool deidentify;
    } cases[] = {{gui::LINE_50, {"--line-frequency", "50", "--deidentify"}, true},
                 {gui::LINE_UNKNOWN, {}, false}};
    with_dialog([&](QDialog& dialog) {
        testsupport::fail_on_message(dialog);
        for (const auto& c : cases) {
            when_shown<gui::BidsDialog>([&](gui::BidsDialog& options) {
                QTest::keyClicks(options.subject(), "01");
                options.line_frequency()->setCurrentText(c.line);
                // Set in both cases, as the box starts out checked and the second case needs it
                // off.
                options.deidentify()->setChecked(c.deidentify);
                options.ok()->click();
            });
            button(dialog, "Export (BIDS)")->click();
        }
        EXPECT_EQ(saved_text(dialog).toStdString(),
                  "Saved as " + (folder / "demo/Export/C1001_01_bids"));
    });
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const std::string cli = folder / ("cli" + std::to_string(n));
        // The command and the output folder must stay the first two, because run_cli puts the
        // recordings right behind them; the options of the case follow at the end.
        std::vector<std::string> args{"bids", cli, "--subject", "01", "-t", std::to_string(FORCED)};
        args.insert(args.end(), cases[n].options.begin(), cases[n].options.end());
        run_cli(args);
        expect_same_files(folder / ("demo/Export/C1001_0" + std::to_string(n) + "_bids"), cli);
    }
}

TEST_F(DemoExports, ASessionLeftOutIsNamedAndTheOthersAreExported) {
    const std::string gone = folder / "demo/Clients/C1001/TBR/GONE.RAW";
    averaging::FileReport missing;
    missing.status = averaging::DataStatus::cannot_open;
    missing.path = gone;
    // One session that can be read and one that cannot. The list on the right is built in full,
    // with its copy of the first session, before the old files are replaced.
    result.report.files = {result.report.files.front(), missing};
    with_dialog([&](QDialog& dialog) {
        for (const std::string kind : {"edf", "bids"}) {
            QString title, told;
            // Only the BIDS export asks for options first; its handler and the one for the message
            // then wait together, each for its own type of window.
            if (kind == "bids")
                when_shown<gui::BidsDialog>([](gui::BidsDialog& options) {
                    options.subject()->setText("01");
                    options.ok()->click();
                });
            when_shown<QMessageBox>([&](QMessageBox& box) {
                title = box.windowTitle();
                told = box.text();
                box.accept();
            });
            button(dialog, kind == "edf" ? "Export (EDF+)" : "Export (BIDS)")->click();
            const std::string written = folder / ("demo/Export/C1001_00_" + kind);
            EXPECT_EQ(saved_text(dialog).toStdString(), "Saved as " + written);
            EXPECT_EQ(title, "Sessions left out");
            // Checked up to the colon after the session's path; the reason that follows is left
            // open.
            EXPECT_TRUE(told.toStdString().starts_with("Sessions not exported into " + written +
                                                       ":\n" + gone + ": "))
                << told.toStdString();
        }
    });
    // Both files belong to the one good session; the missing one leaves nothing behind, not even
    // an empty file.
    EXPECT_EQ(testsupport::names_in(folder.path() / "demo/Export/C1001_00_edf"),
              (std::vector<std::string>{"S001.edf", "S001_amplitudes.edf"}));
    EXPECT_TRUE(fs::is_directory(folder.path() / "demo/Export/C1001_00_bids/sub-01/ses-01"));
    EXPECT_FALSE(fs::exists(folder.path() / "demo/Export/C1001_00_bids/sub-01/ses-02"));
}

} // namespace

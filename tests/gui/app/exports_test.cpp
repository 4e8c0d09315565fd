// The report window's exports where they cannot be made: the buttons without raw recordings, an
// export folder that cannot be written, sessions that cannot be exported.
#include "gui/app/bids_dialog.hpp"
#include "gui/app/mainwindow.hpp"
#include "modal.hpp"
#include "report_window.hpp"
#include "tempfolder.hpp"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::button;
using testsupport::saved_text;
using testsupport::when_shown;

namespace fs = std::filesystem;

namespace {

const QString EXPORT_EDF = "Export (EDF+)";
const QString EXPORT_BIDS = "Export (BIDS)";

// Works without any real recording: report_of fills `result` with bare paths, with_dialog opens
// the window on it, and told_on presses an export and collects the message. The export folder is
// not created here, so each test decides what stands in its place.
class ExportButtons : public ::testing::Test {
  protected:
    // A report of files at `paths`, as the batch run leaves one (its figures do not matter here).
    void report_of(const std::vector<std::string>& paths) {
        // Replaces the whole report, so a test can call this in a loop without files left over
        // from the round before.
        result = app::ClientReport{"alex", 0, {{"report"}, {}}, "", folder / "export"};
        for (const std::string& path : paths) {
            averaging::FileReport file;
            // The buttons do not go by this status: the first test finds them enabled for a file
            // that could not be opened, as long as its path names a raw recording.
            file.status = averaging::DataStatus::cannot_open;
            file.path = path;
            result.report.files.push_back(file);
        }
    }
    void with_dialog(const std::function<void(QDialog&)>& act) {
        testsupport::with_report_window(root, result, act);
    }
    // Clicks `export_button` (the BIDS dialog answered with a valid label) and answers the
    // message that shows; its title and text.
    std::pair<QString, QString> told_on(QDialog& dialog, const QString& export_button) {
        std::pair<QString, QString> told;
        // Kept as a step of its own because its moment differs: for EDF+ it comes before the
        // click, for BIDS only once the options dialog is open.
        const auto answer_message = [&] {
            when_shown<QMessageBox>([&](QMessageBox& box) {
                told = {box.windowTitle(), box.text()};
                // The report must still be there underneath while the message shows, not just
                // after it.
                EXPECT_TRUE(dialog.isVisible());
                box.accept();
            });
        };
        if (export_button == EXPORT_BIDS) {
            when_shown<gui::BidsDialog>([&](gui::BidsDialog& options) {
                options.subject()->setText("01");
                answer_message();
                options.ok()->click();
            });
        } else {
            answer_message();
        }
        // Blocks until the options and the message have been answered, so `told` is filled when it
        // returns. If no message shows, both texts stay empty.
        button(dialog, export_button)->click();
        return told;
    }

    testsupport::TempFolder folder;
    gui::MainWindow root;
    app::ClientReport result;
};

TEST_F(ExportButtons, EnabledOnlyWhenTheReportHoldsRawRecordings) {
    const struct {
        // One raw recording among other files is enough, and the lower-case ending .raw counts as
        // well; a report of .SUM files alone, or of none, leaves both buttons disabled.
        std::vector<std::string> paths;
        bool enabled;
    } cases[] = {{{}, false}, {{"/x/S1.SUM"}, false}, {{"/x/S1.SUM", "/x/s2.raw"}, true}};
    for (const auto& c : cases) {
        report_of(c.paths);
        with_dialog([&](QDialog& dialog) {
            for (const QString& text : {EXPORT_EDF, EXPORT_BIDS}) {
                ASSERT_NE(button(dialog, text), nullptr);
                EXPECT_EQ(button(dialog, text)->isEnabled(), c.enabled) << c.paths.size();
            }
        });
    }
}

TEST_F(ExportButtons, UnwritableExportFolderIsNamedWithItsReasonAndTheReportStays) {
    // A plain file in the folder's place makes creating anything below it fail whatever the user's
    // rights are, which taking away write permission would not do for an administrator.
    testsupport::write_file(folder.path() / "export", "a file where the folder should be");
    report_of({folder / "TBR/S1.RAW"});
    const struct {
        QString button;
        std::string what;
        std::string folder;
    } cases[] = {{EXPORT_EDF, "EDF+ files", "alex_00_edf"},
                 {EXPORT_BIDS, "BIDS dataset", "alex_00_bids"}};
    with_dialog([&](QDialog& dialog) {
        for (const auto& c : cases) {
            const auto [title, text] = told_on(dialog, c.button);
            EXPECT_EQ(title, "Export not written");
            // "The ... could not be written into FOLDER:\nREASON", FOLDER in full.
            const std::string told = text.toStdString();
            const std::string head = "The " + c.what + " could not be written into ";
            // A failed ASSERT leaves only this handler; with_report_window still presses OK
            // afterwards, so the window does not stay open.
            ASSERT_TRUE(told.starts_with(head)) << told;
            // Looks for the colon together with the line break, since a Windows path has a colon
            // of its own after the drive letter.
            const std::size_t end = told.find(":\n", head.size());
            ASSERT_NE(end, std::string::npos) << told;
            // Normalized so that a different spelling of the same path, such as other separators
            // on Windows, does not count as a difference.
            EXPECT_EQ(fs::path(told.substr(head.size(), end - head.size())).lexically_normal(),
                      (folder.path() / "export" / c.folder).lexically_normal());
            // `end` is where ":\n" starts, so anything beyond end + 2 is the reason.
            EXPECT_GT(told.size(), end + 2) << "no reason: " << told;
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(saved_text(dialog), "");
        }
    });
    EXPECT_EQ(testsupport::read_file(folder.path() / "export"),
              "a file where the folder should be");
}

TEST_F(ExportButtons, SessionsThatCannotBeExportedAreNamedAndNoEmptyFolderStays) {
    // The export folder can be written this time, so the failure comes from the sessions alone:
    // S1.RAW does not exist and S1.SUM is of the wrong kind.
    fs::create_directories(folder.path() / "export");
    report_of({folder / "TBR/S1.RAW", folder / "TBR/S1.SUM"});
    with_dialog([&](QDialog& dialog) {
        for (const QString& export_button : {EXPORT_EDF, EXPORT_BIDS}) {
            const auto [title, text] = told_on(dialog, export_button);
            EXPECT_EQ(title, "Export not written");
            const std::string told = text.toStdString();
            // Each session stands on a line of its own, hence the line break before the path. For
            // the raw recording only the presence of a reason is checked, not its wording.
            EXPECT_NE(told.find("\n" + (folder / "TBR/S1.RAW") + ": "), std::string::npos) << told;
            EXPECT_NE(told.find("\n" + (folder / "TBR/S1.SUM") + ": not a raw recording (.RAW)"),
                      std::string::npos)
                << told;
            EXPECT_TRUE(dialog.isVisible());
            // Checked after each export, so nothing left by EDF+ can be mistaken for a leftover of
            // BIDS.
            EXPECT_TRUE(fs::is_empty(folder.path() / "export")) << export_button.toStdString();
        }
    });
}

TEST(BidsDialog, OkOnlyWithAValidLabelAndTheChoicesBecomeTheOptions) {
    gui::BidsDialog dialog(nullptr);
    EXPECT_FALSE(dialog.ok()->isEnabled()); // no label yet
    EXPECT_EQ(dialog.line_frequency()->currentText(), gui::LINE_UNKNOWN);
    EXPECT_TRUE(dialog.deidentify()->isChecked());
    // Only ASCII letters and digits pass: blank, hyphen, underscore and accented letters are
    // refused, and so is the empty text. "Pilot7" must stay last, as the checks of the options
    // below expect it still in the field.
    const struct {
        QString typed;
        bool valid;
    } labels[] = {{"", false},
                  {"a b", false},
                  {"a-b", false},
                  {"a_b", false},
                  {QString::fromLatin1("\xE9t\xE9"), false},
                  {"01", true},
                  {"Pilot7", true}};
    for (const auto& c : labels) {
        dialog.subject()->clear();
        // Unlike setText(), insert() respects a validator on the field; a text refused that way
        // leaves the field empty, and OK must be disabled then too.
        dialog.subject()->insert(c.typed); // as typing puts it in, the non-ASCII text too
        EXPECT_EQ(dialog.ok()->isEnabled(), c.valid) << c.typed.toStdString();
    }
    // An unknown line frequency becomes no value at all rather than zero, so it cannot pass for a
    // measured one.
    const struct {
        const char* line;
        std::optional<int> frequency;
        bool deidentify;
    } choices[] = {{gui::LINE_50, 50, true},
                   {gui::LINE_60, 60, false},
                   {gui::LINE_UNKNOWN, std::nullopt, true}};
    for (const auto& c : choices) {
        dialog.line_frequency()->setCurrentText(c.line);
        dialog.deidentify()->setChecked(c.deidentify);
        // Read afresh in each round without pressing OK: the options follow the current state of
        // the fields.
        const bids::Options options = dialog.options();
        EXPECT_EQ(options.subject, "Pilot7");
        EXPECT_EQ(options.line_frequency, c.frequency) << c.line;
        EXPECT_EQ(options.deidentify, c.deidentify) << c.line;
    }
}

} // namespace

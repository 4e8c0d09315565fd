// The report window's exports where they cannot be made: the buttons without raw recordings, an
// export folder that cannot be written, sessions that cannot be exported.
#include "gui/app/mainwindow.hpp"
#include "gui/app/result_dialog.hpp"
#include "modal.hpp"
#include "tempfolder.hpp"

#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::button;
using testsupport::when_shown;

namespace fs = std::filesystem;

namespace {

const QString EXPORT_EDF = "Export (EDF+)";

class ExportButtons : public ::testing::Test {
  protected:
    // A report of files at `paths`, as the batch run leaves one (its figures do not matter here).
    void report_of(const std::vector<std::string>& paths) {
        result = app::Result{"alex", 0, {{"report"}, {}}, "", folder / "export"};
        for (const std::string& path : paths) {
            averaging::FileReport file;
            file.status = averaging::DataStatus::cannot_open;
            file.path = path;
            result.report.files.push_back(file);
        }
    }
    // Shows the report window and runs `act` on it, then closes it with OK.
    void with_dialog(const std::function<void(QDialog&)>& act) {
        when_shown<QDialog>([&](QDialog& dialog) {
            act(dialog);
            button(dialog, "OK")->click();
        });
        const auto act_on = [](const std::string&) { return std::optional<std::string>(); };
        const auto no_picture = [](const std::string&, const std::string&) {
            return app::SaveResult{"", "unused"};
        };
        EXPECT_EQ(gui::ResultDialog(&root, result, suite::FIXFONT, act_on, no_picture), "OK");
    }
    // Clicks `export_button` and answers the message that shows; its title and text.
    std::pair<QString, QString> told_on(QDialog& dialog, const QString& export_button) {
        std::pair<QString, QString> told;
        when_shown<QMessageBox>([&](QMessageBox& box) {
            told = {box.windowTitle(), box.text()};
            EXPECT_TRUE(dialog.isVisible());
            box.accept();
        });
        button(dialog, export_button)->click();
        return told;
    }
    static QString saved_text(QDialog& dialog) {
        for (auto* label : dialog.findChildren<QLabel*>())
            if (label->text().startsWith("Saved as"))
                return label->text();
        return {};
    }

    testsupport::TempFolder folder;
    gui::MainWindow root;
    app::Result result;
};

TEST_F(ExportButtons, EnabledOnlyWhenTheReportHoldsRawRecordings) {
    const struct {
        std::vector<std::string> paths;
        bool enabled;
    } cases[] = {{{}, false}, {{"/x/S1.SUM"}, false}, {{"/x/S1.SUM", "/x/s2.raw"}, true}};
    for (const auto& c : cases) {
        report_of(c.paths);
        with_dialog([&](QDialog& dialog) {
            ASSERT_NE(button(dialog, EXPORT_EDF), nullptr);
            EXPECT_EQ(button(dialog, EXPORT_EDF)->isEnabled(), c.enabled) << c.paths.size();
        });
    }
}

TEST_F(ExportButtons, UnwritableExportFolderIsNamedWithItsReasonAndTheReportStays) {
    testsupport::write_file(folder.path() / "export", "a file where the folder should be");
    report_of({folder / "TBR/S1.RAW"});
    with_dialog([&](QDialog& dialog) {
        const auto [title, text] = told_on(dialog, EXPORT_EDF);
        EXPECT_EQ(title, "Export not written");
        // "The EDF+ files could not be written into FOLDER:\nREASON", FOLDER in full.
        const std::string told = text.toStdString();
        const std::string head = "The EDF+ files could not be written into ";
        ASSERT_TRUE(told.starts_with(head)) << told;
        const std::size_t end = told.find(":\n", head.size());
        ASSERT_NE(end, std::string::npos) << told;
        EXPECT_EQ(fs::path(told.substr(head.size(), end - head.size())).lexically_normal(),
                  (folder.path() / "export" / "alex_00_edf").lexically_normal());
        EXPECT_GT(told.size(), end + 2) << "no reason: " << told;
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(saved_text(dialog), "");
    });
    EXPECT_EQ(testsupport::read_file(folder.path() / "export"),
              "a file where the folder should be");
}

TEST_F(ExportButtons, SessionsThatCannotBeExportedAreNamedAndNoEmptyFolderStays) {
    fs::create_directories(folder.path() / "export");
    report_of({folder / "TBR/S1.RAW", folder / "TBR/S1.SUM"});
    with_dialog([&](QDialog& dialog) {
        const auto [title, text] = told_on(dialog, EXPORT_EDF);
        EXPECT_EQ(title, "Export not written");
        const std::string told = text.toStdString();
        EXPECT_NE(told.find("no session could be exported"), std::string::npos) << told;
        EXPECT_NE(told.find("\n" + (folder / "TBR/S1.RAW") + ": "), std::string::npos) << told;
        EXPECT_NE(told.find("\n" + (folder / "TBR/S1.SUM") + ": not a raw recording (.RAW)"),
                  std::string::npos)
            << told;
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_TRUE(fs::is_empty(folder.path() / "export"));
}

} // namespace

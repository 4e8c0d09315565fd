#include "gui/app/mainwindow.hpp"
#include "gui/app/qtdialogs.hpp"
#include "gui/app/result_dialog.hpp"
#include "gui/clients/select_dialog.hpp"
#include "modal.hpp"
#include "synth/clientbuilder.hpp"
#include "tempfolder.hpp"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using testsupport::button;
using testsupport::button_texts;
using testsupport::press;
using testsupport::TempFolder;
using testsupport::when_shown;

namespace fs = std::filesystem;

namespace {

const QString SAVE = "Save (to export folder)";
const QString PRINT = "Print (to print folder)";
const QString EXPORT_EDF = "Export (EDF+)";
const QString EXPORT_BIDS = "Export (BIDS)";

class ResultDialogTest : public ::testing::Test {
  protected:
    std::optional<std::string> show(const app::ReportLines& lines) {
        const app::ClientReport result{"alex", 0, {lines, {}}, "", ""};
        const auto act = [this](const std::string& answer) {
            acted.push_back(answer);
            return failure;
        };
        const auto no_picture = [](const std::string&, const std::string&) {
            return app::SaveResult{"", "unused"};
        };
        return gui::ResultDialog(&root, result, suite::FIXFONT, act, no_picture);
    }
    gui::MainWindow root;
    std::vector<std::string> acted;
    std::optional<std::string> failure;
};

TEST_F(ResultDialogTest, ShowsTheReportAndAnswersWithThePressedButton) {
    for (const QString& pressed : {QString("OK"), SAVE, PRINT}) {
        acted.clear();
        when_shown<QDialog>([&](QDialog& dialog) {
            EXPECT_EQ(button_texts(dialog),
                      (QStringList{"OK", SAVE, PRINT, EXPORT_EDF, EXPORT_BIDS}));
            auto* report = dialog.findChild<QLabel*>();
            EXPECT_EQ(report->text(), "T=theta\n\n  12.0");
            EXPECT_EQ(report->textFormat(), Qt::PlainText);
            EXPECT_EQ(report->font().family(), "Lucida Console");
            EXPECT_TRUE(report->textInteractionFlags() & Qt::TextSelectableByMouse);
            EXPECT_EQ(dialog.findChild<QScrollArea*>(), nullptr);
            button(dialog, pressed)->click();
        });
        EXPECT_EQ(show({"T=theta", "", "  12.0"}), pressed.toStdString());
        EXPECT_EQ(acted, std::vector<std::string>{pressed.toStdString()});
    }
}

TEST_F(ResultDialogTest, ClosingTheWindowAnswersNothing) {
    when_shown<QDialog>([](QDialog& dialog) { dialog.close(); });
    EXPECT_EQ(show({"line"}), std::nullopt);
    EXPECT_TRUE(acted.empty());
}

TEST_F(ResultDialogTest, TallOrWideReportScrollsAndKeepsItsButtonsOnScreen) {
    for (const auto& lines : {app::ReportLines(400, "   1   12.3   4.5   7.47"),
                              app::ReportLines(3, std::string(400, 'w'))}) {
        when_shown<QDialog>([&](QDialog& dialog) {
            QTest::qWait(20);
            const QRect screen = dialog.screen()->availableGeometry();
            EXPECT_NE(dialog.findChild<QScrollArea*>(), nullptr);
            EXPECT_LE(dialog.frameGeometry().height(), screen.height());
            EXPECT_LE(dialog.frameGeometry().width(), screen.width());
            for (const QString& text : {QString("OK"), SAVE, PRINT, EXPORT_EDF, EXPORT_BIDS}) {
                QPushButton* b = button(dialog, text);
                ASSERT_NE(b, nullptr);
                const QRect place(b->mapToGlobal(QPoint(0, 0)), b->size());
                EXPECT_TRUE(screen.contains(place)) << text.toStdString();
            }
            EXPECT_EQ(dialog.findChild<QLabel*>()->font().family(), "Lucida Console");
            button(dialog, SAVE)->click();
        });
        EXPECT_EQ(show(lines), SAVE.toStdString());
    }
}

TEST_F(ResultDialogTest, FailedSaveIsToldAndTheReportStaysForAnotherPress) {
    failure = "The report could not be saved as /x/alex_00_avg.txt:\nNo such file or directory";
    bool visible_under_message = false;
    bool visible_after_message = false;
    QStringList buttons_after_message;
    QString told;
    when_shown<QDialog>([&](QDialog& dialog) {
        when_shown<QMessageBox>([&](QMessageBox& box) {
            visible_under_message = dialog.isVisible();
            told = box.text();
            box.accept();
        });
        button(dialog, PRINT)->click();
        visible_after_message = dialog.isVisible();
        buttons_after_message = button_texts(dialog);
        failure.reset(); // the user made the folder
        button(dialog, SAVE)->click();
    });
    EXPECT_EQ(show({"line"}), SAVE.toStdString());
    EXPECT_EQ(told.toStdString(),
              "The report could not be saved as /x/alex_00_avg.txt:\nNo such file or directory");
    EXPECT_TRUE(visible_under_message);
    EXPECT_TRUE(visible_after_message);
    EXPECT_EQ(buttons_after_message, (QStringList{"OK", SAVE, PRINT, EXPORT_EDF, EXPORT_BIDS}));
    EXPECT_EQ(acted, (std::vector<std::string>{PRINT.toStdString(), SAVE.toStdString()}));
}

TEST_F(ResultDialogTest, ClosingTheWindowAfterAFailedSaveAnswersNothing) {
    failure = "The report could not be saved as /x/alex_00_avg.txt:\nPermission denied";
    when_shown<QDialog>([&](QDialog& dialog) {
        when_shown<QMessageBox>([](QMessageBox& box) { box.accept(); });
        button(dialog, SAVE)->click();
        dialog.close();
    });
    EXPECT_EQ(show({"line"}), std::nullopt);
    EXPECT_EQ(acted, std::vector<std::string>{SAVE.toStdString()});
}

// The loop over the program's own dialogs, from the client list on.
class QtLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.DATAPATH = data.path().string();
        settings.EXPORTPATH = settings.PRINTPATH = data.path().string();
        settings.FIXFONT = suite::FIXFONT;
        for (const std::string id : {"alex", "carol"})
            ASSERT_TRUE(
                synth::write_client_folder(
                    data.path(), synth::client(id, id + " Sample", "18DJQFAEBVM7P34V1QFJLESCBL"))
                    .ok());
    }
    TempFolder data;
    suite::FolderSettings settings;
    gui::MainWindow root;
    gui::QtDialogs dialogs{root};
};

// Double-clicking a client whose folder went while the list showed (a broken link in its place)
// once ended the program; now the folder is named with the reason and the list shows again.
TEST_F(QtLoopTest, ChosenClientWhoseFolderIsGoneIsToldAndTheListShowsAgain) {
    QString title;
    QString told;
    bool listed_again = false;
    when_shown<gui::SelectClientWindow>([&](gui::SelectClientWindow& window) {
        fs::remove_all(data.path() / "carol");
#ifndef _WIN32
        // Where the file system has them, a link that leads nowhere takes the folder's place.
        fs::create_directory_symlink(data.path() / "nowhere", data.path() / "carol");
#endif
        when_shown<QMessageBox>([&](QMessageBox& box) {
            title = box.windowTitle();
            told = box.text();
            when_shown<gui::SelectClientWindow>([&](gui::SelectClientWindow& again) {
                listed_again = true;
                press(again, "Cancel");
            });
            box.accept();
        });
        auto* list = window.findChild<gui::ClientListWidget*>();
        const QRect line = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line.center());
    });
    app::loop(dialogs, settings);
    EXPECT_EQ(title, app::CLIENT_NOT_OPENED);
    EXPECT_EQ(told.toStdString(), "The client carol could not be opened from " + settings.DATAPATH +
                                      "/carol:\n" + std::strerror(ENOENT));
    EXPECT_TRUE(listed_again);
}

TEST_F(QtLoopTest, StatusShowsUnderTheClientListUntilALineIsSelected) {
    const std::string status = "Saved as /home/u/Tamrel/Export/alex_00_avg.txt";
    QString shown;
    bool under_the_list = false;
    bool hidden_after_a_click = false;
    when_shown<gui::SelectClientWindow>([&](gui::SelectClientWindow& window) {
        auto* list = window.findChild<gui::ClientListWidget*>();
        if (auto* line = window.findChild<QLabel*>()) {
            shown = line->text();
            under_the_list = line->isVisible() && line->y() >= list->geometry().bottom();
            const QRect first = list->visualItemRect(list->item(0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
            hidden_after_a_click = line->isHidden();
        }
        press(window, "Cancel");
    });
    EXPECT_FALSE(dialogs.choose_client(settings, status));
    EXPECT_EQ(shown.toStdString(), status);
    EXPECT_TRUE(under_the_list);
    EXPECT_TRUE(hidden_after_a_click);

    bool no_status_line = false;
    when_shown<gui::SelectClientWindow>([&](gui::SelectClientWindow& window) {
        no_status_line = window.findChild<QLabel*>() == nullptr;
        press(window, "Cancel");
    });
    EXPECT_FALSE(dialogs.choose_client(settings, ""));
    EXPECT_TRUE(no_status_line);
}

TEST(ThresholdPrompt, AnswersTheTextOrNothingForCancel) {
    gui::MainWindow root;
    when_shown<QInputDialog>([](QInputDialog& prompt) {
        EXPECT_EQ(prompt.windowTitle(), "Averaging option");
        EXPECT_EQ(prompt.labelText(), "Enter forced threshold or zero for session thresh");
        EXPECT_EQ(prompt.textValue(), "");
        QTest::keyClicks(prompt.findChild<QLineEdit*>(), " 12.9 ");
        prompt.accept();
    });
    EXPECT_EQ(gui::ask_forced_threshold(&root), " 12.9 ");
    when_shown<QInputDialog>([](QInputDialog& prompt) {
        QTest::keyClicks(prompt.findChild<QLineEdit*>(), "5");
        prompt.reject();
    });
    EXPECT_EQ(gui::ask_forced_threshold(&root), std::nullopt);
}

TEST(BusyBar, StatusLineShowsThePathAndTheBarTheFilesDone) {
    gui::MainWindow root;
    gui::BusyBar busy(&root);
    EXPECT_EQ(busy.box().Message()->text(), "Processing files");
    busy.newstatus("/data/alex/SMR/a.RAW", 0, 3);
    busy.newstatus("/data/alex/SMR/b.RAW", 1, 3);
    EXPECT_EQ(busy.box().lbl()->text(), "/data/alex/SMR/b.RAW");
    EXPECT_EQ(busy.bar()->maximum(), 3);
    EXPECT_EQ(busy.bar()->value(), 1);
    QLayout* layout = busy.box().top()->layout();
    EXPECT_GT(layout->indexOf(busy.bar()), layout->indexOf(busy.box().lbl()));
}

} // namespace

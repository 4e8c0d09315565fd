#include "gui/app/mainwindow.hpp"
#include "gui/app/qtdialogs.hpp"
#include "gui/app/result_dialog.hpp"
#include "modal.hpp"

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

#include <functional>

using testsupport::button;
using testsupport::button_texts;
using testsupport::when_shown;

namespace {

const QString SAVE = "Save (to export folder)";
const QString PRINT = "Print (to print folder)";

class ResultDialogTest : public ::testing::Test {
  protected:
    std::optional<std::string> show(const app::ReportLines& lines) {
        const app::Result result{"alex", 0, {lines, {}}};
        const auto act = [this](const std::string& answer) {
            acted.push_back(answer);
            return failure;
        };
        const auto no_picture = [](const std::string&) { return app::SaveResult{"", "unused"}; };
        return app::ResultDialog(&root, result, suite::FIXFONT, act, no_picture);
    }
    app::MainWindow root;
    std::vector<std::string> acted;
    std::optional<std::string> failure;
};

TEST_F(ResultDialogTest, ShowsTheReportAndAnswersWithThePressedButton) {
    for (const QString& pressed : {QString("OK"), SAVE, PRINT}) {
        acted.clear();
        when_shown<QDialog>([&](QDialog& dialog) {
            EXPECT_EQ(button_texts(dialog), (QStringList{"OK", SAVE, PRINT}));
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
            for (const QString& text : {QString("OK"), SAVE, PRINT}) {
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

TEST_F(ResultDialogTest, FailedSaveIsToldWhileTheReportStillShows) {
    failure = "The report could not be saved as /x/alex_00_avg.txt:\nNo such file or directory";
    bool report_visible = false;
    QString told;
    when_shown<QDialog>([&](QDialog& dialog) {
        when_shown<QMessageBox>([&](QMessageBox& box) {
            report_visible = dialog.isVisible();
            told = box.text();
            box.accept();
        });
        button(dialog, PRINT)->click();
    });
    EXPECT_EQ(show({"line"}), PRINT.toStdString());
    EXPECT_TRUE(report_visible);
    EXPECT_EQ(told.toStdString(), *failure);
}

TEST(ThresholdPrompt, AnswersTheTextOrNothingForCancel) {
    app::MainWindow root;
    when_shown<QInputDialog>([](QInputDialog& prompt) {
        EXPECT_EQ(prompt.windowTitle(), "Averaging option");
        EXPECT_EQ(prompt.labelText(), "Enter forced threshold or zero for session thresh");
        EXPECT_EQ(prompt.textValue(), "");
        QTest::keyClicks(prompt.findChild<QLineEdit*>(), " 12.9 ");
        prompt.accept();
    });
    EXPECT_EQ(app::ask_forced_threshold(&root), " 12.9 ");
    when_shown<QInputDialog>([](QInputDialog& prompt) {
        QTest::keyClicks(prompt.findChild<QLineEdit*>(), "5");
        prompt.reject();
    });
    EXPECT_EQ(app::ask_forced_threshold(&root), std::nullopt);
}

TEST(BusyBar, StatusLineShowsThePathAndTheBarTheFilesDone) {
    app::MainWindow root;
    app::BusyBar busy(&root);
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

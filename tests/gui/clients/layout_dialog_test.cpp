/*
 * Checks the two choice dialogs that pick a protocol class and a screen layout, by their texts,
 * button order, position and result. Pressing a choice gives its short code, while the extra
 * cancel button, closing the window or Escape gives nothing. Which layouts are offered depends on
 * the stages files under the suite's Preferences folder, so the fixture creates those in a
 * temporary folder before each call. The dialogs block, so what to do in them is arranged
 * beforehand.
 */
#include "gui/clients/layout_dialog.hpp"

#include "capture.hpp"
#include "clients/layouts.hpp"
#include "gui/app/mainwindow.hpp"
#include "gui/widgets/choice.hpp"
#include "gui/widgets/latin1.hpp"
#include "modal.hpp"
#include "tempfolder.hpp"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace clients;
using namespace gui;
using gui::ChoiceDialog;
using testsupport::button;
using testsupport::button_texts;
using testsupport::press;
using testsupport::when_shown;

namespace {

// The button the registry's layout table gives layout `code`, as the user reads it.
QString button_of(const std::string& code) {
    // The list of codes and the list of button texts run in parallel, so the position of a code in
    // the first is the index of its text in the second.
    const auto codes = GetLayoutCode(ALL_LAYOUTS);
    const auto at = std::find(codes.begin(), codes.end(), code);
    EXPECT_NE(at, codes.end()) << code;
    return latin1(layout_button_texts().at(at - codes.begin()));
}

TEST(SelectProtocol, OneButtonPerClassAtTheTopLeft) {
    gui::MainWindow root;
    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Choosing protocol class");
        EXPECT_EQ(dialog.pos(), QPoint(0, 60));
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Choose protocol class for this client");
        EXPECT_EQ(button_texts(dialog), (QStringList{"BetaSMR", "Alpha-Theta", "Experimental"}));
        press(dialog, "Alpha-Theta");
    });
    // The button shows a readable name, but the caller gets the short code that also names the
    // protocol's folder.
    EXPECT_EQ(SelectProtocol(&root), "AT");
}

TEST(SelectProtocol, CancelButtonAndClosingGiveNothing) {
    gui::MainWindow root;
    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Pick one");
        EXPECT_EQ(button_texts(dialog).last(), "Skip");
        press(dialog, "Skip");
    });
    // The third argument adds a cancel button after the choices and gives it its label; without it
    // the dialog has only the choices.
    EXPECT_EQ(SelectProtocol(&root, "Pick one", QString("Skip")), std::nullopt);

    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) { dialog.close(); });
    EXPECT_EQ(SelectProtocol(&root), std::nullopt);

    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(SelectProtocol(&root), std::nullopt);
}

class LayoutSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override { settings.PROGRAMPATH = suite.path().string(); }
    // Writes an empty file such as Preferences/SMR/stages.14ab. Its path alone makes the layout
    // available, so no content is needed.
    void stages(const std::string& protocol, const std::string& code) {
        testsupport::write_file(suite.path() / "Preferences" / protocol / ("stages." + code), "");
    }
    testsupport::TempFolder suite;
    suite::FolderSettings settings;
    gui::MainWindow root;
};

TEST_F(LayoutSelectionTest, OffersTheLayoutsWithAStagesFileStacked) {
    // Made in the reverse of the expected order, so the check on the buttons can't pass by
    // following the order of creation. The file for AT must not add a button to the SMR dialog.
    stages("SMR", "14ab");
    stages("SMR", "6i");
    stages("AT", "8");
    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Choose layout");
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Select layout");
        EXPECT_EQ(dialog.pos(), QPoint(50, 50));
        // The protocol's layouts in table order, whichever order their files were made in.
        EXPECT_EQ(button_texts(dialog),
                  (QStringList{button_of("6i"), button_of("14ab"), "Cancel"}));
        QPushButton* first = button(dialog, button_of("6i"));
        EXPECT_EQ(first->font().pointSize(), 12);
        // Equal widths for a narrow and a wide letter show a fixed-pitch font, which keeps columns
        // in the button texts aligned.
        EXPECT_EQ(QFontMetrics(first->font()).horizontalAdvance('i'),
                  QFontMetrics(first->font()).horizontalAdvance('W'));
        QPushButton* second = button(dialog, button_of("14ab"));
        // The same left edge with a greater y means the buttons stand below one another, not side
        // by side.
        EXPECT_EQ(second->x(), first->x());
        EXPECT_GT(second->y(), first->y());
        press(dialog, button_of("14ab"));
    });
    EXPECT_EQ(GetLayoutSelection(&root, "SMR", settings, QString("Cancel")), "14ab");

    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) { press(dialog, "Cancel"); });
    EXPECT_EQ(GetLayoutSelection(&root, "SMR", settings, QString("Cancel")), std::nullopt);

    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) { dialog.close(); });
    EXPECT_EQ(GetLayoutSelection(&root, "AT", settings), std::nullopt);
}

TEST_F(LayoutSelectionTest, NoStagesFileGivesTheFirstLayoutWithoutAsking) {
    // A file for another protocol doesn't count for SMR, which therefore has no layout to offer.
    // No handler is arranged because no dialog may open here.
    stages("AT", "8");
    std::optional<std::string> chosen;
    const std::string trace =
        testsupport::printed([&] { chosen = GetLayoutSelection(&root, "SMR", settings); });
    EXPECT_EQ(chosen, GetLayoutCode(0));
    // The debug window is told, in one line, which layout was taken without asking.
    EXPECT_TRUE(trace.starts_with(*chosen + " ")) << trace;
    // Together with the check of the ending, one newline means exactly one complete line.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 1) << trace;
    EXPECT_TRUE(trace.ends_with('\n')) << trace;
}

} // namespace

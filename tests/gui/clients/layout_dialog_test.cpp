#include "gui/clients/layout_dialog.hpp"

#include "capture.hpp"
#include "gui/app/mainwindow.hpp"
#include "gui/widgets/choice.hpp"
#include "modal.hpp"
#include "tempfolder.hpp"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace clients;
using testsupport::button;
using testsupport::button_texts;
using testsupport::press;
using testsupport::when_shown;
using ui::ChoiceDialog;

namespace {

TEST(SelectProtocol, OneButtonPerClassAtTheTopLeft) {
    app::MainWindow root;
    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Choosing protocol class");
        EXPECT_EQ(dialog.pos(), QPoint(0, 60));
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Choose protocol class for this client");
        EXPECT_EQ(button_texts(dialog), (QStringList{"BetaSMR", "Alpha-Theta", "Experimental"}));
        press(dialog, "Alpha-Theta");
    });
    EXPECT_EQ(SelectProtocol(&root), "AT");
}

TEST(SelectProtocol, CancelButtonAndClosingGiveNothing) {
    app::MainWindow root;
    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Pick one");
        EXPECT_EQ(button_texts(dialog).last(), "Skip");
        press(dialog, "Skip");
    });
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
    void stages(const std::string& protocol, const std::string& code) {
        testsupport::write_file(suite.path() / "Preferences" / protocol / ("stages." + code), "");
    }
    testsupport::TempFolder suite;
    suite::FolderSettings settings;
    app::MainWindow root;
};

TEST_F(LayoutSelectionTest, OffersTheLayoutsWithAStagesFileStacked) {
    stages("SMR", "14ab");
    stages("SMR", "6i");
    stages("AT", "8");
    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Choose layout");
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Select layout");
        EXPECT_EQ(dialog.pos(), QPoint(50, 50));
        EXPECT_EQ(button_texts(dialog), (QStringList{"( 6i) 6-trace,inhibit        ",
                                                     "(14ab) 2-chan,screen          ", "Cancel"}));
        QPushButton* first = button(dialog, "( 6i) 6-trace,inhibit        ");
        EXPECT_EQ(first->font().pointSize(), 12);
        EXPECT_EQ(QFontMetrics(first->font()).horizontalAdvance('i'),
                  QFontMetrics(first->font()).horizontalAdvance('W'));
        QPushButton* second = button(dialog, "(14ab) 2-chan,screen          ");
        EXPECT_EQ(second->x(), first->x());
        EXPECT_GT(second->y(), first->y());
        press(dialog, "(14ab) 2-chan,screen          ");
    });
    EXPECT_EQ(GetLayoutSelection(&root, "SMR", settings, QString("Cancel")), "14ab");

    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) { press(dialog, "Cancel"); });
    EXPECT_EQ(GetLayoutSelection(&root, "SMR", settings, QString("Cancel")), std::nullopt);

    when_shown<ChoiceDialog>([](ChoiceDialog& dialog) { dialog.close(); });
    EXPECT_EQ(GetLayoutSelection(&root, "AT", settings), std::nullopt);
}

TEST_F(LayoutSelectionTest, NoStagesFileGivesTheFirstLayoutWithoutAsking) {
    stages("AT", "8");
    std::optional<std::string> chosen;
    const std::string trace =
        testsupport::printed([&] { chosen = GetLayoutSelection(&root, "SMR", settings); });
    EXPECT_EQ(chosen, "5");
    EXPECT_EQ(trace, "5 5-trace\n");
}

} // namespace

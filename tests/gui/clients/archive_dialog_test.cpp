/*
 * Checks that picking a client from a folder of zip archives yields just its id, and that leaving
 * the dialog without a choice yields nothing. The fixture writes small archives to a temporary
 * folder and points the settings at it. As the selection call returns only after its dialog has
 * ended, each test first arranges with `when_shown` what to do in the dialog and then makes the
 * call. The last test uses default settings to reach the archives folder under the suite's root.
 */
#include "gui/clients/archive_dialog.hpp"

#include "gui/app/mainwindow.hpp"
#include "gui/clients/select_dialog.hpp"
#include "modal.hpp"
#include "synth/zipwriter.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace clients;
using namespace gui;
using testsupport::press;
using testsupport::when_shown;

namespace {

class ArchiveDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.ARCHIVES = archives.path().string();
        settings.FIXFONT = suite::FIXFONT;
        // The two archives name their client record differently, "CLIENT" here and "client."
        // below, and both must be listed. Zed is written first although the list is expected to
        // start with amy.
        synth::write_zip(archives / "zed.zip",
                         {{"zed/CLIENT", "[client]\nclientid = zed\nfullname = Zed Zee\n"}});
        synth::write_zip(archives / "amy.zip",
                         {{"amy/client.", "[client]\nclientid = amy\nfullname = Amy A\n"
                                          "xguid = 18DJQFAEBVM7P34V1QFJLESCBL\n"}});
        // A damaged archive is only left out.
        testsupport::write_file(archives / "bad.zip", "PK\x05\x06");
    }
    testsupport::TempFolder archives;
    suite::FolderSettings settings;
    gui::MainWindow root;
};

TEST_F(ArchiveDialogTest, PickedClientComesBackAsItsIdAlone) {
    when_shown<SelectClientWindow>([](SelectClientWindow& window) {
        auto* list = window.findChild<ClientListWidget*>();
        EXPECT_EQ(window.windowTitle(), "Select client");
        ASSERT_EQ(list->count(), 2);
        // The id is padded to 32 characters, 3 letters and 29 spaces here, and two more spaces set
        // off the full name.
        EXPECT_EQ(list->item(0)->text(), "amy" + QString(29, ' ') + "  Amy A");
        EXPECT_TRUE(list->selectedItems().isEmpty());
        list->setCurrentRow(1);
        press(window, "OK");
    });
    // The archive also holds the full name, but the record returned must carry the id and nothing
    // else.
    EXPECT_EQ(SelectArchiveClient(&root, settings), (ClientRecord{{"client.clientid", "zed"}}));
}

TEST_F(ArchiveDialogTest, EndingsWithoutAChoiceGiveNothing) {
    when_shown<SelectClientWindow>([](SelectClientWindow& window) { press(window, "OK"); });
    EXPECT_EQ(SelectArchiveClient(&root, settings), std::nullopt);
    when_shown<SelectClientWindow>([](SelectClientWindow& window) {
        // A row is selected before Cancel, which shows that Cancel wins over a selection.
        window.findChild<ClientListWidget*>()->setCurrentRow(0);
        press(window, "Cancel");
    });
    EXPECT_EQ(SelectArchiveClient(&root, settings), std::nullopt);
}

TEST(ArchiveDialog, SettingsWithoutAnArchivesFolderUseTheSuites) {
    // Has to exist before the selection is made, since the default settings below name no archives
    // folder and the suite's own one is used.
    testsupport::SuiteRootFolder suite;
    std::filesystem::create_directory(suite.path() / "archives");
    synth::write_zip((suite.path() / "archives/kim.zip").string(),
                     {{"kim/CLIENT", "[client]\nclientid = kim\nfullname = Kim\n"}});
    gui::MainWindow root;
    const suite::FolderSettings without_archives;
    when_shown<SelectClientWindow>([](SelectClientWindow& window) {
        window.findChild<ClientListWidget*>()->setCurrentRow(0);
        press(window, "OK");
    });
    EXPECT_EQ(SelectArchiveClient(&root, without_archives),
              (ClientRecord{{"client.clientid", "kim"}}));
}

} // namespace

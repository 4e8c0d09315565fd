/*
 * Runs a client scan with a progress object that shows a busy box, and looks at the box just
 * before it closes. The scan returns only after the box is gone, so a derived class records the
 * message and the modal state from inside close().
 */
#include "gui/widgets/busyprogress.hpp"

#include "gui/app/mainwindow.hpp"
#include "synth/clientbuilder.hpp"
#include "tempfolder.hpp"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Notes what the busy box showed while the scan ran.
class WatchedProgress : public gui::BusyProgress {
  public:
    using BusyProgress::BusyProgress;
    // The state is read before the base class closes the box, as box() is null afterwards. The
    // null check covers a close() with no box open.
    void close() override {
        if (box()) {
            message = box()->Message()->text();
            modal = QApplication::activeModalWidget() == box()->top();
        }
        BusyProgress::close();
    }
    QString message;
    bool modal = false;
};

} // namespace

TEST(BusyProgress, ShowsABusyBoxForTheLengthOfAClientScan) {
    gui::MainWindow root;
    root.show();
    testsupport::TempFolder data;
    synth::write_client_folder(data.path(), synth::client("alex", "Alex", "G"));
    suite::FolderSettings settings;
    settings.DATAPATH = data.path().string();

    WatchedProgress progress(&root);
    EXPECT_EQ(clients::makeCDlist(&progress, settings).size(), 1u);
    EXPECT_EQ(progress.message, "Busy examining client files...");
    EXPECT_TRUE(progress.modal);
    EXPECT_EQ(progress.box(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

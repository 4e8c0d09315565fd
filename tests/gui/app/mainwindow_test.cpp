#include "gui/app/mainwindow.hpp"

#include "gui/clients/select_dialog.hpp"
#include "gui/widgets/busybox.hpp"
#include "modal.hpp"
#include "suite/settings.hpp"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::press;
using testsupport::when_shown;

namespace {

TEST(MainWindow, ShowsEmptyAtEightHundredBySixHundred) {
    gui::MainWindow root;
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    EXPECT_EQ(root.size(), QSize(800, 600));
    EXPECT_TRUE(root.windowTitle().isEmpty());
    EXPECT_TRUE(root.findChildren<QLabel*>().isEmpty());
}

// The dialogs' own tests show their sizes over a main window as it starts; here the budgets
// change, and the dialogs over the window change with them.
TEST(MainWindow, DialogsOverItTakeTheirSizesFromItsBudgets) {
    gui::MainWindow root;
    root.maxw = 1000;
    root.maxh = 700;
    root.show();

    gui::BusyBox box(&root, "Processing files");
    EXPECT_EQ(box.Message()->maximumWidth(), 800);
    box.destroy();

    QPoint list_at;
    QSize list_size;
    when_shown<gui::SelectClientWindow>([&](gui::SelectClientWindow& window) {
        list_at = window.pos();
        list_size = window.size();
        press(window, "Cancel");
    });
    gui::pick_line(&root, "Select client", {"alex Alex Sample"}, suite::FIXFONT, 0);
    EXPECT_EQ(list_at, QPoint(0, 25));
    EXPECT_EQ(list_size.height(), 610);
#ifndef _WIN32
    // Wine has no Lucida Console, and its offscreen fallback may make the list wider than this.
    EXPECT_EQ(list_size.width(), 1000);
#endif
}

} // namespace

/*
 * Checks the window a BusyBox puts over its parent: its texts and layout, its hold on the input
 * while open, and the ways it goes away. After the wrapping test, each case builds a main window,
 * puts a box on it and reads the result back through the box's accessors. Whether an abort action
 * was passed decides what the close control does. The last two cases cover both orders of
 * destruction, box first and parent first.
 */
#include "gui/widgets/busybox.hpp"

#include "gui/app/mainwindow.hpp"
#include "gui/widgets/budget.hpp"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using gui::BusyBox;

TEST(BusyBox, WrapsItsMessageAtMaxwLessTwoHundred) {
    struct Case {
        std::optional<int> maxw;
        int wrap;
    };
    // A parent without budgets wraps as a main window that starts at 800 by 600.
    struct Budgeted : QWidget, gui::SizeBudget {};
    // A maxw of 1000 must give 1000 - 200 = 800. An empty maxw selects the plain parent, which has
    // no SizeBudget to ask.
    for (const Case c : {Case{std::nullopt, 600}, Case{800, 600}, Case{1000, 800}}) {
        QWidget plain;
        Budgeted budgeted;
        if (c.maxw)
            budgeted.maxw = *c.maxw;
        BusyBox box(c.maxw ? &budgeted : &plain, "Working");
        EXPECT_EQ(box.Message()->maximumWidth(), c.wrap);
        EXPECT_TRUE(box.Message()->wordWrap());
    }
}

TEST(BusyBox, CoversItsParentAndHoldsTheInput) {
    gui::MainWindow root;
    // Off the origin, so that comparing geometries below checks the place as well as the size.
    root.move(30, 40);
    root.show();
    BusyBox box(&root, "Processing files");
    EXPECT_EQ(box.top()->windowTitle(), "Busy...");
    EXPECT_EQ(box.top()->geometry(), root.geometry());
    EXPECT_TRUE(box.top()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), box.top());
    EXPECT_EQ(box.Message()->font().family(), "Helvetica");
    EXPECT_EQ(box.Message()->font().pointSize(), 32);
    EXPECT_EQ(box.lbl()->text(), "");
    EXPECT_EQ(box.but(), nullptr);

    box.destroy();
    EXPECT_EQ(box.top(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(BusyBox, UpdatesMessageAndStatusAndKeepsALongStatusOnOneLine) {
    gui::MainWindow root;
    root.show();
    BusyBox box(&root, "Processing files");
    box.newmessage("Almost done");
    // 21 characters 40 times and 5 more make 845 on one line, which must not widen the box past
    // its parent.
    const QString long_path = QString("C:/Tamrel/ClientData/").repeated(40) + "x.RAW";
    box.newstatus(long_path);
    EXPECT_EQ(box.Message()->text(), "Almost done");
    EXPECT_EQ(box.lbl()->text(), long_path);
    EXPECT_FALSE(box.lbl()->wordWrap());
    EXPECT_EQ(box.top()->width(), root.width());
}

TEST(BusyBox, WithoutAbortTheCloseControlClosesItAndLaterCallsDoNothing) {
    gui::MainWindow root;
    root.show();
    BusyBox box(&root, "Processing files");
    box.newstatus("first");
    box.top()->close();
    EXPECT_FALSE(box.top()->isVisible());
    box.newstatus("second");
    box.newmessage("other");
    // The labels can still be read after closing, so the old texts show that the later calls were
    // ignored.
    EXPECT_EQ(box.lbl()->text(), "first");
    EXPECT_EQ(box.Message()->text(), "Processing files");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    box.destroy();
    box.destroy();
}

TEST(BusyBox, WithAbortTheCloseControlAndQuitButtonCallTheActionAndTheBoxStays) {
    gui::MainWindow root;
    root.show();
    int aborts = 0;
    BusyBox box(&root, "Processing files", [&] { ++aborts; });
    ASSERT_NE(box.but(), nullptr);
    EXPECT_EQ(box.but()->text(), "Quit process");

    box.top()->close();
    EXPECT_EQ(aborts, 1);
    EXPECT_TRUE(box.top()->isVisible());

    QTest::mouseClick(box.but(), Qt::LeftButton);
    EXPECT_EQ(aborts, 2);
    EXPECT_TRUE(box.top()->isVisible());
}

TEST(BusyBox, DroppingAnOpenBoxClosesItsWindow) {
    gui::MainWindow root;
    root.show();
    // A QPointer turns null only when its widget is deleted, so a window that was merely hidden
    // would fail here.
    QPointer<QWidget> window;
    {
        BusyBox box(&root, "Processing files");
        window = box.top();
    }
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(BusyBox, DroppingABoxWhoseWindowIsGoneDoesNothing) {
    auto root = std::make_unique<gui::MainWindow>();
    BusyBox box(root.get(), "Processing files");
    root.reset(); // takes the box's window with it
    EXPECT_EQ(box.top(), nullptr);
    box.newstatus("ignored");
}

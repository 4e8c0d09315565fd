/*
 * Tests the session tree by clicking lines on its canvas and reading the result from the line
 * colours and from the selected flags in the caller's listing. run_tree opens the tree, waits
 * until its window is visible, runs the test's script inside the event loop and passes on what
 * SelectedFiles returns: the listing's own address after OK, nullptr after Quit or the close
 * control. The small helpers look the window up anew at each call, so apart from tree_window
 * itself they may be called only while the tree is open. A script has to end the window, because
 * SelectedFiles blocks until then.
 */
#include "gui/picker/simpletree.hpp"

#include "gui/app/mainwindow.hpp"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using gui::SelectedFiles;
using gui::TreeCanvas;
using picker::Listing;
using picker::SelectionItem;

namespace {

// The leading 1 marks a group header and a leading 0 a file. The eight trailing spaces belong to
// the label and are expected again in the drawn text.
SelectionItem header(const std::string& name) { return {1, 0, name + "        ", "/c/" + name}; }
SelectionItem file(const std::string& label) { return {0, 0, label, "/c/x/" + label}; }

// Two groups with files and one without: H0 f1 f2 | H3 | H4 f5.
Listing sample() {
    return {
        header("ALPHA"), file("2001-01-01 10:00 a"), file("2001-01-02 10:00 b"), header("EMPTY"),
        header("GAMMA"), file("2001-02-01 09:00 c")};
}

// The header counts as one of the lines: a count of 10 gives one header and nine files.
Listing lines(int count, const std::string& label) {
    Listing listing{header("P")};
    for (int i = 1; i < count; ++i)
        listing.push_back(file(label));
    return listing;
}

// Gives nullptr once the tree is closed. The visibility test matters for the main window too: it
// is the tree window's parent, and findChild searches descendants at any depth, so a visible main
// window would match as well.
QWidget* tree_window() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->findChild<TreeCanvas*>())
            return widget;
    return nullptr;
}

TreeCanvas* canvas() { return tree_window()->findChild<TreeCanvas*>(); }

QPushButton* button(const QString& text) {
    for (auto* b : tree_window()->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Lines are tagged "Item" plus their index in the listing. The centre of the text is in scene
// coordinates and has to be mapped to the viewport, which receives the click; the line must
// therefore be scrolled into view.
void click_line(int i) {
    TreeCanvas* view = canvas();
    const QPointF centre =
        view->find_tag(QString::asprintf("Item%d", i))->sceneBoundingRect().center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(centre));
}

// Red is the colour of a ticked line, black that of an unticked one.
bool red(int i) {
    return canvas()->find_tag(QString::asprintf("Item%d", i))->brush().color() == QColor("red");
}

// Opens the tree over `listing` and runs `script` inside its event loop, once the window shows.
Listing* run_tree(gui::MainWindow& root, Listing& listing, std::function<void()> script) {
    // Polls every millisecond, because SelectedFiles opens the window and blocks in one call.
    // Capturing by reference is sound here, as this frame stays alive until that call returns.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!tree_window())
            return;
        // Stopped before any events are processed: a script may run the event loop itself, and a
        // live timer would then start it a second time.
        poll.stop();
        QCoreApplication::processEvents();
        script();
    });
    poll.start(1);
    return SelectedFiles(&root, "Select Sessions", listing);
}

TEST(SessionTree, EmptyListingGivesNothingWithoutAWindow) {
    gui::MainWindow root;
    Listing listing;
    bool opened = false;
    // Fires during SelectedFiles if that runs an event loop, and would then see a window.
    QTimer::singleShot(0, [&] { opened = tree_window() != nullptr; });
    EXPECT_EQ(SelectedFiles(&root, "Select Sessions", listing), nullptr);
    // Lets the shot fire now at the latest, while the flag it writes to still exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

// The tree's window carries the main window's budgets, changed or not, on to its canvas.
TEST(SessionTree, AreaFollowsTheMainWindowsChangedBudgets) {
    gui::MainWindow root;
    // Set before the tree opens. 1000 by 700 gives a canvas hint of 800 by 600, that is 200 less
    // across and 100 less down; the unchanged budgets give 600 by 500 in the next test.
    root.maxw = 1000;
    root.maxh = 700;
    Listing listing = sample();
    QSize area;
    run_tree(root, listing, [&] {
        area = canvas()->sizeHint();
        button("Quit")->click();
    });
    EXPECT_EQ(area, QSize(800, 600));
}

TEST(SessionTree, DrawsOneIndentedLinePerEntryInAWindowSizedFromTheMainWindow) {
    gui::MainWindow root;
    Listing listing = sample();
    auto* result = run_tree(root, listing, [&root] {
        QWidget* window = tree_window();
        EXPECT_EQ(window->windowTitle(), "Select Sessions");
        EXPECT_EQ(window->parentWidget(), &root);
        // The window is not modal, although the call that opened it blocks.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(canvas()->sizeHint(), QSize(600, 500));
        for (int i = 0; i < 6; ++i) {
            const auto* item = canvas()->find_tag(QString::asprintf("Item%d", i));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->pos().x(), 10);
            // Lines are 15 apart from 10 on, so the sixth is centred at 85. Headers and files
            // share x = 10; a file's indent is the four spaces in front of its text.
            EXPECT_DOUBLE_EQ(item->sceneBoundingRect().center().y(), 10 + 15 * i);
            EXPECT_EQ(item->brush().color(), QColor("black"));
        }
        EXPECT_EQ(canvas()->find_tag("Item0")->text(), "ALPHA        ");
        EXPECT_EQ(canvas()->find_tag("Item1")->text(), "    2001-01-01 10:00 a");
        EXPECT_LT(button("OK")->geometry().x(), button("Quit")->geometry().x());
        button("Quit")->click();
    });
    EXPECT_EQ(result, nullptr);
    // Drawing stores a nonzero canvas item number in each entry of the caller's listing.
    for (const auto& entry : listing)
        EXPECT_NE(entry.canvas_item, 0);
}

TEST(SessionTree, HeaderTogglesItsGroupAndUntickingAFileUnticksItsHeader) {
    gui::MainWindow root;
    Listing listing = sample();
    auto* result = run_tree(root, listing, [&] {
        click_line(0);
        EXPECT_TRUE(red(0) && red(1) && red(2));
        EXPECT_FALSE(red(3) || red(4) || red(5));

        click_line(1); // un-tick one file: it and its header turn black
        EXPECT_FALSE(red(1) || red(0));
        EXPECT_TRUE(red(2));
        // The flag follows the click at once, without waiting for OK.
        EXPECT_EQ(listing[0].selected, 0);

        // At this point file 1 is black and file 2 red. A black header ticks its whole group and
        // does not flip the files one by one, or file 2 would turn black.
        click_line(0); // the header sets the whole group again
        EXPECT_TRUE(red(0) && red(1) && red(2));

        click_line(3); // a header without files toggles itself only
        EXPECT_TRUE(red(3));
        EXPECT_FALSE(red(4) || red(5));

        click_line(5); // tick then un-tick under a black header: nothing else changes
        click_line(5);
        EXPECT_FALSE(red(5) || red(4));
        EXPECT_TRUE(red(3) && red(0));
        button("OK")->click();
    });
    ASSERT_EQ(result, &listing);
    // ALPHA with its two files and the childless EMPTY stay ticked; GAMMA and its file do not.
    const std::vector<int> expected{1, 1, 1, 1, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(listing[i].selected, expected[i]) << i;
}

TEST(SessionTree, TickingEveryFileOneByOneLeavesTheHeaderBlack) {
    gui::MainWindow root;
    Listing listing = sample();
    run_tree(root, listing, [] {
        click_line(1);
        click_line(2);
        EXPECT_TRUE(red(1) && red(2));
        EXPECT_FALSE(red(0));
        button("OK")->click();
    });
    // A header is raised by a click on itself, so a 0 here does not mean that some file of the
    // group is unticked. Code reading the listing has to look at the files.
    EXPECT_EQ(listing[0].selected, 0);
    EXPECT_EQ(listing[1].selected + listing[2].selected, 2);
}

TEST(SessionTree, OkWithNothingTickedGivesTheUntickedListing) {
    gui::MainWindow root;
    Listing listing = sample();
    // OK without ticks still returns the listing, and that is how a caller tells it from Quit,
    // which returns nullptr.
    EXPECT_EQ(run_tree(root, listing, [] { button("OK")->click(); }), &listing);
    for (const auto& entry : listing)
        EXPECT_EQ(entry.selected, 0);
}

TEST(SessionTree, CloseControlActsAsQuitAndKeepsTheTicksInTheList) {
    gui::MainWindow root;
    Listing listing = sample();
    auto* result = run_tree(root, listing, [] {
        click_line(1);
        tree_window()->close();
    });
    EXPECT_EQ(result, nullptr);
    // Ticks go straight into the caller's listing and are not undone on closing, so the return
    // value has to be checked before the flags are used.
    EXPECT_EQ(listing[1].selected, 1);
    EXPECT_EQ(tree_window(), nullptr);
}

TEST(SessionTree, ScrollBarsShowExactlyWhenTheLinesDoNotFit) {
    struct Case {
        int lines;
        std::string label;
        bool vertical;
        bool horizontal;
    };
    const std::string wide(120, 'W');
    for (const Case& c : {Case{10, "short", false, false}, Case{60, "short", true, false},
                          Case{5, wide, false, true}}) {
        gui::MainWindow root;
        Listing listing = lines(c.lines, c.label);
        run_tree(root, listing, [&] {
            // Gives the layout time to settle, since the bars appear or vanish with it.
            QTest::qWait(20);
            EXPECT_EQ(canvas()->verticalScrollBar()->isVisible(), c.vertical) << c.lines;
            EXPECT_EQ(canvas()->horizontalScrollBar()->isVisible(), c.horizontal) << c.lines;
            button("Quit")->click();
        });
    }
}

} // namespace

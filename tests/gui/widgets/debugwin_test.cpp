/*
 * Checks how text written to std::cout and std::cerr is caught and shown in a debug window, and
 * how it is logged. The fixture takes both streams before each test; the first write that holds
 * text opens the window, and later ones add to it. Pieces longer than one character also become
 * records in ERRORLOG.txt, which the tests parse back and compare with the window. Closing the
 * window forgets it, and releasing the streams waits for that close, so the order of closing and
 * releasing matters throughout.
 */
#include "gui/widgets/debugwin.hpp"

#include "clients/clients.hpp"
#include "synth/clientbuilder.hpp"
#include "tempfolder.hpp"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <regex>

using testsupport::read_file;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

namespace {

// A log's text with LF line ends: the logs are text files, whose lines end with CR LF on Windows.
std::string log_text(const std::filesystem::path& file) {
    // A file that is not there reads as empty text, so a test that expects no records needs no log
    // file.
    std::string text = read_file(file).value_or("");
#ifdef _WIN32
    // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf += text[i];
    text = lf;
#endif
    return text;
}

// Both streams captured, the error log under a scratch suite root, the working folder scratch
// too (for "DBLOG.txt"); all put back afterwards.
class DebugWinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(work_.path());
        gui::Take_all();
    }
    void TearDown() override {
        // The window goes first, because Restore_all waits for an open window to be closed and no
        // user is there to do it.
        gui::Dbg_kill_topwin();
        gui::Restore_all();
        // Taking the streams with 0 and releasing them again undoes the save button choice that a
        // test made with Take_all(1), so it does not reach the next test.
        gui::Take_all(0);
        gui::Restore_all();
        gui::Dbg_version("");
        std::filesystem::current_path(old_cwd_);
    }

    // No window and an empty window both give an empty string; tests that must tell them apart ask
    // Dbgtopwin().
    std::string window_text() const {
        QPlainTextEdit* text = gui::Dbgwidget();
        return text ? text->toPlainText().toStdString() : std::string();
    }

    // The texts of the error log's records, in order.
    std::vector<std::string> logged() const {
        const std::string log = log_text(root_.path() / "ERRORLOG.txt");
        // Group 2 is the record's text, taken as short as possible up to a line end that the next
        // heading or the end of the log follows. A text with its own line end keeps it: "err\n" is
        // stored as "err\n\n" and comes back as "err\n".
        static const std::regex record(
            "\n\n\\*{22}\n[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] \\d\\d:\\d\\d:\\d\\d \\d{4} - "
            "([^\n]*) -\n([^]*?)\n(?=\n\n\\*{22}\n|$)");
        std::vector<std::string> texts;
        for (std::sregex_iterator it(log.begin(), log.end(), record), end; it != end; ++it)
            texts.push_back((*it)[2]);
        return texts;
    }

    // The error log goes under the suite root, found as a user's program finds it.
    testsupport::SuiteRootFolder root_;
    TempFolder work_;
    std::filesystem::path old_cwd_;
};

struct Piece {
    bool error; // standard error, else standard output
    const char* text;
};

// The pieces are written in order, one insertion each. The window is compared as a whole, the log
// record by record.
struct WriteCase {
    const char* what;
    std::vector<Piece> pieces;
    const char* window;
    std::vector<std::string> logged;
};

} // namespace

TEST_F(DebugWinTest, WriteRuleMarksErrorLinesAndLogsLongerPieces) {
    // A star marks an error piece that starts a line. "par" gets one and "tial\n" does not, as it
    // continues that line; in "a\nb\n" the second line gets none, as the star goes by piece. After
    // "x: " the line is still open, so "y\n" stays unmarked.
    const WriteCase cases[] = {
        {"error text, then its line end", {{true, "text"}, {true, "\n"}}, "*text\n", {"text"}},
        {"output, then an error line",
         {{false, "out\n"}, {true, "err\n"}},
         "out\n*err\n",
         {"out\n", "err\n"}},
        {"one error line in two pieces",
         {{true, "par"}, {true, "tial\n"}},
         "*partial\n",
         {"par", "tial\n"}},
        {"several lines in one piece", {{true, "a\nb\n"}}, "*a\nb\n", {"a\nb\n"}},
        {"error text continuing an output line",
         {{false, "x: "}, {true, "y\n"}},
         "x: y\n",
         {"x: ", "y\n"}},
        {"single characters are shown, not logged", {{false, "x"}, {true, "\n"}}, "x\n", {}},
    };
    for (const WriteCase& c : cases) {
        // Without the old log, and with the window killed at the end of each round, every case
        // starts on a fresh line with no records.
        std::filesystem::remove(root_.path() / "ERRORLOG.txt");
        for (const Piece& piece : c.pieces)
            (piece.error ? std::cerr : std::cout) << piece.text;
        EXPECT_EQ(window_text(), c.window) << c.what;
        EXPECT_EQ(logged(), c.logged) << c.what;
        gui::Dbg_kill_topwin();
    }
}

TEST_F(DebugWinTest, RecordLayout) {
    EXPECT_EQ(gui::dbg_record("Tue Dec 15 04:37:41 2026", "", "text"),
              "\n\n**********************\nTue Dec 15 04:37:41 2026 -  -\ntext\n");
    gui::Dbg_version("1.7");
    // std::endl sends its line end as a single character, which is not logged; the one after
    // "oops" in the log belongs to the record layout.
    std::cerr << "oops" << std::endl;
    const std::string log = log_text(root_.path() / "ERRORLOG.txt");
    EXPECT_TRUE(std::regex_match(log, std::regex("\n\n\\*{22}\n.{24} - 1\\.7 -\noops\n"))) << log;
}

TEST_F(DebugWinTest, OpensOnlyOnTheFirstWrite) {
    // Taking the streams in SetUp must by itself make neither a window nor a log file.
    EXPECT_EQ(gui::Dbgtopwin(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(root_.path() / "ERRORLOG.txt"));
    std::cout << std::string() << "" << std::flush; // empty writes, as a batch run makes them
    EXPECT_EQ(gui::Dbgtopwin(), nullptr) << "an empty write is no text";
    std::cout << "hello";
    ASSERT_NE(gui::Dbgtopwin(), nullptr);
    EXPECT_TRUE(gui::Dbgtopwin()->isVisible());
    EXPECT_EQ(gui::Dbgtopwin()->parent(), nullptr);
}

TEST_F(DebugWinTest, ClosingThenWritingMakesANewEmptyWindow) {
    std::cout << "first\n";
    gui::Dbgtopwin()->close();
    EXPECT_EQ(gui::Dbgtopwin(), nullptr);
    std::cout << "second\n";
    EXPECT_EQ(window_text(), "second\n");
}

TEST_F(DebugWinTest, DismissHidesAndForgetsTheWindow) {
    std::cout << "first\n";
    QPointer<QWidget> window = gui::Dbgtopwin();
    auto* dismiss = window->findChild<QPushButton*>();
    ASSERT_EQ(dismiss->text(), "Dismiss");
    EXPECT_EQ(window->findChildren<QPushButton*>().size(), 1) << "no save button by default";
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_EQ(gui::Dbgtopwin(), nullptr);
    // A deferred deletion waits for an event loop, and none runs here, so it is delivered by hand
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(DebugWinTest, SaveToFileAppendsTheTextToDblogAndEmptiesTheWindow) {
    // The streams are taken already; the 1 adds the save button to the window that the next write
    // opens.
    gui::Take_all(1);
    std::cerr << "line one\n";
    QPushButton* save = nullptr;
    for (auto* button : gui::Dbgtopwin()->findChildren<QPushButton*>())
        if (button->text() == "Save to file")
            save = button;
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(window_text(), "");
    const std::string dblog = log_text(work_.path() / "DBLOG.txt");
    // The saved text is the window's, star and line end included; the second line end closes the
    // record.
    EXPECT_TRUE(std::regex_match(dblog, std::regex("\n\n\\*{22}\n.{24} -  -\n\\*line one\n\n")))
        << dblog;

    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(log_text(work_.path() / "DBLOG.txt"), dblog) << "an empty window saves nothing";
}

TEST_F(DebugWinTest, AnErrorLogThatCannotBeWrittenLosesNothingFromTheWindow) {
    // The suite root now names a folder that does not exist, so the error log cannot be created
    // there.
    ScopedEnv missing("TAMREL_ROOT", (root_.path() / "no" / "such" / "folder").string());
    std::cerr << "still shown\n";
    EXPECT_EQ(window_text(), "*still shown\n");
}

TEST_F(DebugWinTest, ReleasingTheStreamsWaitsUntilTheUserClosesTheWindow) {
    std::cerr << "read me\n";
    bool closed_by_user = false;
    // Set before Restore_all, which blocks: the timer can fire only while that call handles
    // events. Had it returned at once, closed_by_user would still be false.
    QTimer::singleShot(50, [&] {
        closed_by_user = true;
        gui::Dbgtopwin()->close();
    });
    gui::Restore_all();
    EXPECT_TRUE(closed_by_user);
    EXPECT_EQ(gui::Dbgtopwin(), nullptr);

    std::cerr << "after release\n"; // goes to the real stream again
    EXPECT_EQ(gui::Dbgtopwin(), nullptr);
}

TEST_F(DebugWinTest, TheReplacedStreamGetsNothingUntilItIsPutBack) {
    // Undoes the fixture's capture, so that the buffer put in next is the one Take_stdout replaces
    // and must later put back.
    gui::Restore_all();
    std::stringbuf earlier;
    std::streambuf* original = std::cout.rdbuf(&earlier);
    gui::Take_stdout();
    // If this captured the capture, Restore_stdout would put that back instead of the earlier
    // buffer.
    gui::Take_stdout(); // already captured: the same capture stays
    std::cout << "captured\n";
    EXPECT_EQ(earlier.str(), "");
    EXPECT_EQ(window_text(), "captured\n");

    gui::Dbg_kill_topwin();
    gui::Restore_stdout();
    EXPECT_EQ(std::cout.rdbuf(), &earlier);
    std::cout << "plain\n";
    EXPECT_EQ(earlier.str(), "plain\n");
    // The earlier buffer ends with this test body, before TearDown, so std::cout must not still
    // point to it.
    std::cout.rdbuf(original);
}

// A message of the client registry is one entry of the error log, whole, not one entry per
// piece it was put together from; here those of a run whose lock file is a link to nowhere.
TEST_F(DebugWinTest, ARegistryMessageIsOneEntryOfTheErrorLog) {
#ifdef _WIN32
    GTEST_SKIP() << "a link is not made this simply on Windows";
#else
    TempFolder data;
    // Gives the load something to write; the third message names this client's record and the
    // index as not written.
    ASSERT_TRUE(synth::write_client_folder(data.path(), synth::client("alex", "Alex")).ok());
    const std::filesystem::path lock = data.path() / "Clients.lock";
    // The link points to itself, so following it fails with the system's "Too many levels of
    // symbolic links".
    std::filesystem::create_symlink(lock, lock);
    suite::FolderSettings settings;
    settings.DATAPATH = data.path().string();
    EXPECT_FALSE(clients::_loadCdict(nullptr, settings).writes.ok());
    // The scan tells of the link as of any name that leads to no client folder.
    const std::vector<std::string> expected = {
        "client folder " + lock.string() +
            " skipped: its link leads to no folder: Too many levels of symbolic links",
        "cannot lock the client data folder " + settings.DATAPATH + ": the lock file " +
            lock.string() +
            " is a symbolic link that leads to no file (Too many levels of symbolic links); "
            "remove it, and the next write makes a plain lock file there",
        "not written, as the client data folder " + settings.DATAPATH +
            " was not locked: the record of client alex and the client index",
    };
    // The logged texts have no line end though the window shows one, as a line end written alone
    // is not logged.
    EXPECT_EQ(logged(), expected);
    EXPECT_EQ(window_text(), "*" + expected[0] + "\n*" + expected[1] + "\n*" + expected[2] + "\n");
#endif
}

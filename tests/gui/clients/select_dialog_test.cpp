/*
 * Drives the client selection dialog through its real widgets and checks the record it hands back.
 * A test queues a script with when_shown and then calls select(), which blocks in the dialog's
 * modal loop; the script runs inside that loop, works the list and ends the dialog, and the checks
 * on the result follow after select() returns. So the script must be queued first, and whatever it
 * learns about the window must be copied into locals of the test. The fixture's four clients sort
 * by lower-cased id into row 0 the long id, 1 alex, 2 Bob and 3 carol, and the scripts rely on
 * those row numbers.
 */
#include "gui/clients/select_dialog.hpp"

#include "clients/clientlist.hpp"
#include "clients/indexform.hpp"
#include "gui/app/mainwindow.hpp"
#include "modal.hpp"
#include "synth/clientbuilder.hpp"
#include "tempfolder.hpp"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace clients;
using namespace gui;
using synth::client;
using testsupport::press;
using testsupport::read_file;
using testsupport::TempFolder;

namespace {

// Shared by the fixture's four clients, so the tests tell clients apart by id. It has 26
// characters, the length the back-fill test also expects of a newly made GUID.
const std::string GUID_A = "18DJQFAEBVM7P34V1QFJLESCBL";
// Sorts ahead of "alex" because '_' comes before 'l' in ASCII, which is what puts this client in
// row 0.
const std::string LONG_ID = "a_client_id_longer_than_thirty_two_characters";

// Runs `act` on the dialog and its list once it shows, from inside its modal loop.
void when_shown(std::function<void(SelectClientWindow&, ClientListWidget&)> act) {
    // The script is captured by value because it runs later, inside select(), when this function's
    // parameter no longer exists.
    testsupport::when_shown<SelectClientWindow>(
        [act](SelectClientWindow& window) { act(window, *window.findChild<ClientListWidget*>()); });
}

// Returns the line texts in row order as copies, so they can still be compared after the dialog
// and its list are gone.
QStringList items(const QListWidget& list) {
    QStringList out;
    for (int row = 0; row < list.count(); ++row)
        out << list.item(row)->text();
    return out;
}

// Googletest builds a new fixture for each test, so a record deleted or an index written by one
// test does not reach the next. The folder is declared first and is therefore destroyed last,
// after the main window.
class SelectClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.DATAPATH = data.path().string();
        settings.EXPORTPATH = settings.PRINTPATH = data.path().string();
        settings.FIXFONT = suite::FIXFONT;
        // Written neither in sorted order nor in one letter case, so the expected list proves a
        // sort that ignores case: by plain bytes "Bob" would come before the ids in small letters.
        // A failed write is fatal here, and googletest then skips the test body.
        for (const auto& c : {client("carol", "Carol Cee", GUID_A, {"AT"}),
                              client("Bob", "Bob Bee", GUID_A, {"EXP", "SMR"}),
                              client("alex", "Alex Sample", GUID_A, {"SMR"}),
                              client(LONG_ID, "Long Id", GUID_A, {"SMR"})})
            ASSERT_TRUE(synth::write_client_folder(data.path(), c).ok());
    }
    // Returns when the dialog ends, with the chosen record or nothing. With protoflag 0 the list
    // has a line per client, with 1 a line per client and protocol; prev and prevproto name the
    // line to preselect.
    std::optional<ClientRecord> select(int protoflag = 0,
                                       const std::optional<ClientRecord>& prev = std::nullopt,
                                       const std::string& prevproto = {}) {
        // A dialog the test failed to close must not stall the run.
        QTimer guard;
        // The timer is a local, so a dialog that ends in time destroys it on return and the
        // failure below is not raised. After ten seconds it records the failure and closes the
        // modal window, which lets select() return and the remaining tests run.
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the dialog stayed open";
            if (QWidget* open = QApplication::activeModalWidget())
                open->close();
        });
        guard.start(10000);
        return SelectClient(&root, protoflag, settings, "Pick", prev, prevproto);
    }
    TempFolder data;
    suite::FolderSettings settings;
    gui::MainWindow root;
};

TEST_F(SelectClientTest, ListsFullNamesByLowerCasedIdsInAPinnedWindow) {
#ifdef _WIN32
    GTEST_SKIP() << "the window is as wide as the client list's figures in the suite's fixed font; "
                    "Wine has no Lucida Console, and its offscreen fallback is wider than 800 "
                    "pixels for them";
#endif
    QStringList shown;
    when_shown([&](SelectClientWindow& window, ClientListWidget& list) {
        shown = items(list);
        EXPECT_EQ(window.windowTitle(), "Pick");
        EXPECT_EQ(window.geometry().size(), QSize(800, 510));
        EXPECT_EQ(window.pos(), QPoint(0, 25));
        const QFontMetrics metrics(list.font());
        // A narrow and a wide letter advance equally far in a fixed-width font alone, so this
        // shows that the font from the settings, or another of fixed width, really took effect.
        EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
        EXPECT_GE(list.width(), QFontMetrics(list.font()).horizontalAdvance(QString(80, 'x')));
        EXPECT_EQ(window.focusWidget(), &list);
        EXPECT_TRUE(list.selectedItems().isEmpty());
        press(window, "Cancel");
    });
    EXPECT_FALSE(select());
    // The long id's line is spelled out with a single space before the name, while the shorter ids
    // are compared with what _makecname builds.
    EXPECT_EQ(shown, (QStringList{QString::fromStdString(LONG_ID + " Long Id"),
                                  QString::fromStdString(_makecname("alex", "Alex Sample")),
                                  QString::fromStdString(_makecname("Bob", "Bob Bee")),
                                  QString::fromStdString(_makecname("carol", "Carol Cee"))}));
}

TEST_F(SelectClientTest, EndingsWithoutAChoiceReturnNothing) {
    // The first script presses OK with no line selected. The others select row 1, alex,
    // beforehand, so that there is a choice which the ending has to throw away.
    const std::vector<std::function<void(SelectClientWindow&, ClientListWidget&)>> endings = {
        [](auto& window, auto&) { press(window, "OK"); },
        [](auto& window, auto& list) {
            list.setCurrentRow(1);
            press(window, "Cancel");
        },
        [](auto& window, auto& list) {
            list.setCurrentRow(1);
            window.close();
        },
        [](auto& window, auto& list) {
            // The Return key is no "OK".
            list.setCurrentRow(1);
            // Were Return taken as OK, select() would give alex and the check would fail. The
            // close waits 20 ms so the key is handled first; with the window as the timer's
            // context, the call is dropped if the window has already been destroyed.
            QTest::keyClick(&list, Qt::Key_Return);
            QTimer::singleShot(20, &window, [&window] { window.close(); });
        },
    };
    for (const auto& ending : endings) {
        when_shown(ending);
        EXPECT_FALSE(select());
    }
}

TEST_F(SelectClientTest, DoubleClickPicksThatClient) {
    when_shown([](SelectClientWindow&, ClientListWidget& list) {
        // visualItemRect gives viewport coordinates, so the mouse events go to the viewport and
        // not to the list widget. Row 2 is Bob. The script presses no button: the double-click
        // itself has to end the dialog.
        const QRect line = list.visualItemRect(list.item(2));
        // A double-click is a click followed by the second press.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, line.center());
    });
    const auto chosen = select();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->at("client.clientid"), "Bob");
    EXPECT_EQ(chosen->at("client.fullname"), "Bob Bee");
    EXPECT_TRUE(chosen->count("__filename"));
    // The protocol code is added in protocol mode, and this selection ran with protoflag 0.
    EXPECT_FALSE(chosen->count("pcode"));
}

TEST_F(SelectClientTest, LongIdIsPickedFromItsFirstField) {
    when_shown([](SelectClientWindow& window, ClientListWidget& list) {
        // Row 0 holds the 45-character id, which has to come back whole and not cut to a column
        // width.
        list.setCurrentRow(0);
        press(window, "OK");
    });
    const auto chosen = select();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->at("client.clientid"), LONG_ID);
}

TEST_F(SelectClientTest, ProtocolModeLinesAndPcode) {
    QStringList shown;
    when_shown([&](SelectClientWindow& window, ClientListWidget& list) {
        shown = items(list);
        // The five lines are the long id, alex, Bob with SMR, Bob with EXP and carol. Bob's
        // protocols were written as EXP, SMR but are listed as SMR, EXP, so his EXP line is row 3.
        list.setCurrentRow(3); // Bob's EXP line
        press(window, "OK");
    });
    const auto chosen = select(1);
    // Must be fatal, since the lines below index into the list.
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[2], QString::fromStdString(_makecline("SMR", "Bob", "Bob Bee")));
    EXPECT_EQ(shown[3], QString::fromStdString(_makecline("EXP", "Bob", "Bob Bee")));
    EXPECT_EQ(shown[4], QString::fromStdString(_makecline("AT", "carol", "Carol Cee")));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->at("client.clientid"), "Bob");
    EXPECT_EQ(chosen->at("pcode"), "EXP");
}

TEST_F(SelectClientTest, PreselectsThePreviousClientWhenListed) {
    const ClientRecord bob{{"client.clientid", "Bob"}, {"client.fullname", "Bob Bee"}};
    const ClientRecord gone{{"client.clientid", "gone"}, {"client.fullname", "Gone"}};
    struct Case {
        int protoflag;
        ClientRecord prev;
        std::string proto;
        int row;
    };
    // Bob is row 2 in client mode, and his EXP line is row 3 in protocol mode. A client who is not
    // listed leaves nothing selected, given as -1.
    for (const auto& c : {Case{0, bob, "", 2}, Case{1, bob, "EXP", 3}, Case{0, gone, "", -1}}) {
        // No script yields -2, so a script that did not run cannot pass for "nothing selected".
        int row = -2;
        when_shown([&](SelectClientWindow& window, ClientListWidget& list) {
            // A list can have a current row without a selected one, so the selection is asked
            // first.
            row = list.selectedItems().isEmpty() ? -1 : list.currentRow();
            press(window, "Cancel");
        });
        select(c.protoflag, c.prev, c.proto);
        EXPECT_EQ(row, c.row) << c.prev.at("client.clientid") << " " << c.proto;
    }
}

TEST_F(SelectClientTest, TypingTheFirstLettersOfAnIdSelectsIt) {
    for (const int protoflag : {0, 1}) {
        QString picked;
        when_shown([&](SelectClientWindow& window, ClientListWidget& list) {
            // Capitals must find the small-lettered "carol", in both modes. The two keys have to
            // count as one prefix: searched for alone, the "A" would lead to an id beginning with
            // "a".
            QTest::keyClicks(&list, "CA");
            picked = list.currentItem() ? list.currentItem()->text() : QString();
            press(window, "OK");
        });
        const auto chosen = select(protoflag);
        ASSERT_TRUE(chosen) << protoflag;
        EXPECT_EQ(chosen->at("client.clientid"), "carol") << picked.toStdString();
    }
}

TEST_F(SelectClientTest, MovingOrResizingSnapsBack) {
#ifdef _WIN32
    GTEST_SKIP() << "the window is as wide as the client list's figures in the suite's fixed font; "
                    "Wine has no Lucida Console, and its offscreen fallback is wider than 800 "
                    "pixels for them";
#endif
    QRect after_move, after_resize;
    when_shown([&](SelectClientWindow& window, ClientListWidget&) {
        window.move(200, 300);
        // Runs the event loop, so the window gets the chance to put itself back before it is
        // measured.
        QTest::qWait(50);
        after_move = QRect(window.pos(), window.size());
        window.resize(300, 200);
        QTest::qWait(50);
        after_resize = QRect(window.pos(), window.size());
        press(window, "Cancel");
    });
    select();
    EXPECT_EQ(after_move, QRect(0, 25, 800, 510));
    EXPECT_EQ(after_resize, QRect(0, 25, 800, 510));
}

TEST_F(SelectClientTest, ChoosingAClientWithoutGuidBackFillsIt) {
    // The index lists dora with a GUID her record no longer holds, so it is trusted, and only
    // her choice finds that her record lacks one. (An index that lists "Unknown" is rebuilt.)
    ASSERT_TRUE(synth::write_client_folder(data.path(), client("dora", "Dora Dee")).ok());
    ClientIndex index;
    // Dora is the sole entry, so row 0 is hers as long as the index is used as it stands. A
    // rebuild before listing would bring in the other folders and put the long id there.
    index["dora"] = IndexEntry{"dora", "Dora Dee", GUID_A, {}};
    testsupport::write_file(data.path() / "Clients.index", encode_index(index));

    when_shown([](SelectClientWindow& window, ClientListWidget& list) {
        list.setCurrentRow(0);
        press(window, "OK");
    });
    const auto chosen = select();
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(chosen->count("client.xguid"));
    const std::string guid = chosen->at("client.xguid");
    EXPECT_EQ(guid.size(), 26u);
    // The new GUID has to agree in three places: the returned record, the CLIENT file and the
    // index written back to disk.
    EXPECT_NE(read_file(data.path() / "dora" / "CLIENT")->find("xguid=" + guid), std::string::npos);
    const auto rebuilt = decode_index(*read_file(data.path() / "Clients.index"));
    ASSERT_TRUE(rebuilt.index);
    EXPECT_EQ(rebuilt.index->at("dora").xguid, guid);
}

TEST_F(SelectClientTest, ChosenClientWhoseRecordIsGoneGivesNothing) {
    when_shown([&](SelectClientWindow& window, ClientListWidget& list) {
        // Deleted from inside the modal loop, after the list was filled, so carol still stands in
        // row 3 and it is the choice that comes upon the absent record.
        std::filesystem::remove(data.path() / "carol" / "CLIENT");
        list.setCurrentRow(3);
        press(window, "OK");
    });
    EXPECT_FALSE(select());
}

} // namespace

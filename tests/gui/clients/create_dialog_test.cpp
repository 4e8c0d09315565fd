/*
 * Drives the dialogs that create and edit a client, against a temporary data folder, and then
 * checks what is left on disk. The calls under test return only once their dialogs are done, so a
 * test first queues handlers with when_shown and then makes the call. Handlers nest in the order
 * of the dialogs: codename, full name, date of birth, sex, then a warning where one is expected.
 * Results are judged by the returned record, the CLIENT file in the client's folder and the
 * Clients.index file. The edit tests build on the creation fixture and put a selection dialog in
 * front of the same prompts.
 */
#include "gui/clients/create_dialog.hpp"

#include "clients/clientlist.hpp"
#include "clients/indexform.hpp"
#include "gui/app/mainwindow.hpp"
#include "gui/clients/select_dialog.hpp"
#include "modal.hpp"
#include "synth/clientbuilder.hpp"
#include "tempfolder.hpp"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace clients;
using namespace gui;
using synth::client;
using testsupport::button;
using testsupport::button_texts;
using testsupport::press;
using testsupport::read_file;
using testsupport::TempFolder;
using testsupport::when_shown;

namespace fs = std::filesystem;

namespace {

// Shared by the clients made here; the edit test compares against it to see that rewriting a
// record keeps the id.
const std::string GUID_A = "18DJQFAEBVM7P34V1QFJLESCBL";
const QColor PINK("pink");

// The window must hold a line edit, as the pointer found is dereferenced at once; with several,
// findChild would give just one of them.
QLineEdit& entry_of(QWidget& window) { return *window.findChild<QLineEdit*>(); }

// Invalid input shows only as the entry's background, so the palette's Base colour is what tells
// the tests whether the text was accepted.
bool is_pink(QLineEdit& entry) { return entry.palette().color(QPalette::Base) == PINK; }

// Clears first because a prompt may open with a preset value, then sends single key events so that
// checks made while typing run as they do for a user.
void retype(QLineEdit& entry, const QString& text) {
    entry.clear();
    QTest::keyClicks(&entry, text);
}

// Answers the next prompt with `text` and "OK", then arranges the next answer.
void answer_prompt(const QString& text, std::function<void()> next = {}) {
    // Text and next are captured by value, since the handler runs after answer_prompt has
    // returned. The next answer is queued only after OK, so it cannot be taken by the prompt still
    // being answered.
    when_shown<PromptWindow>([text, next](PromptWindow& prompt) {
        retype(entry_of(prompt), text);
        press(prompt, "OK");
        if (next)
            next();
    });
}

// The choice is the text on the button, such as "Male" or "Cancel", not the letter stored in the
// record.
void answer_sex(const QString& choice) {
    when_shown<QMessageBox>([choice](QMessageBox& box) { press(box, choice); });
}

// Gives a test its own data folder with two clients, alex and Bob. Their different capitals let
// the tests see that sorting and matching ignore case.
class CreateClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Data, export and print paths all lead into the temporary folder, so the dialogs write
        // nowhere else.
        settings.DATAPATH = data.path().string();
        settings.EXPORTPATH = settings.PRINTPATH = data.path().string();
        settings.FIXFONT = suite::FIXFONT;
        add(client("alex", "Alex Sample", GUID_A));
        add(client("Bob", "Bob Bee", GUID_A));
    }
    // A failed ASSERT leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    void add(const synth::ClientFolder& c) {
        ASSERT_TRUE(synth::write_client_folder(data.path(), c).ok());
    }
    fs::path index_file() const { return data.path() / "Clients.index"; }
    // Reads the file afresh on every call. A missing file is decoded as empty text, and text that
    // does not decode gives an empty index instead of an error.
    ClientIndex index_on_disk() const {
        return decode_index(read_file(index_file()).value_or("")).index.value_or(ClientIndex{});
    }
    // Blocks until the dialogs have closed, so the handlers must be queued before it. The result
    // is empty when the user cancels or the folder is refused; values in `earlier` become the
    // presets of the prompts.
    std::optional<ClientRecord> create(const std::optional<ClientRecord>& earlier = {}) {
        return CreateNewClient(&root, settings, "New one", earlier);
    }

    // Declared before the settings and the main window and so destroyed after them: the folder
    // outlasts whatever uses it.
    TempFolder data;
    suite::FolderSettings settings;
    gui::MainWindow root;
};

TEST_F(CreateClientTest, CodenameDialogShowsTheClientsAndTheRules) {
    when_shown<CodenameWindow>([](CodenameWindow& window) {
        EXPECT_EQ(window.windowTitle(), "New one");
        EXPECT_EQ(window.pos(), QPoint(0, 60));
        const auto& list = *window.findChild<QListWidget*>();
        ASSERT_EQ(list.count(), 2);
        // Bob in row 1, after alex, shows that the sort ignores case: by character code the
        // capital B would come first.
        EXPECT_EQ(list.item(1)->text(), QString::fromStdString(_makecname("Bob", "Bob Bee")));
        // The list only shows which names are taken; a click in it must not look like a choice.
        EXPECT_EQ(list.selectionMode(), QAbstractItemView::NoSelection);
        // A narrow and a wide letter of equal advance mean a fixed-pitch font, which keeps the
        // columns of the client lines aligned.
        const QFontMetrics metrics(list.font());
        EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
        EXPECT_GE(list.width(), metrics.horizontalAdvance(QString(70, 'x')));
        EXPECT_GE(list.height(), metrics.lineSpacing() * 20);
        EXPECT_EQ(window.findChild<QLabel*>()->text(),
                  "Enter codename of new client, 1 to 31 characters\n Must start with alphabetic "
                  "character, no embedded spaces or punctuation\n\nPink background means invalid "
                  "name (or matches existing name)");
        EXPECT_EQ(button_texts(window), (QStringList{"OK", "Cancel"}));
        press(window, "Cancel");
    });
    EXPECT_FALSE(create());
}

TEST_F(CreateClientTest, InvalidCodenamesArePinkAndOkIgnoresThem) {
    when_shown<CodenameWindow>([](CodenameWindow& window) {
        QLineEdit& entry = entry_of(window);
        // In turn: a leading digit, two existing names in other capitals, an embedded space,
        // punctuation, and 32 characters where 31 are allowed.
        for (const QString& text :
             QStringList{"1abc", "bOB", "ALEX", "ab c", "a.b", QString(32, 'x')}) {
            retype(entry, text);
            EXPECT_TRUE(is_pink(entry)) << text.toStdString();
            press(window, "OK");
            // OK on an invalid name must leave the window open for a correction, not close it with
            // an empty result.
            EXPECT_TRUE(window.isVisible()) << text.toStdString();
        }
        // An existing name at the start is no clash: "bobby" begins like Bob but only a full match
        // is refused.
        retype(entry, "bobby");
        EXPECT_FALSE(is_pink(entry));
        press(window, "Cancel");
    });
    EXPECT_FALSE(create());
    EXPECT_FALSE(fs::exists(data.path() / "1abc"));
    EXPECT_FALSE(fs::exists(data.path() / "bobby"));
}

TEST_F(CreateClientTest, StrippedCodenameCreatesTheClientAndDropsTheIndex) {
    const ClientRecord earlier{{"client.dateofbirth", "2/3/1990"}, {"client.biologicalsex", "M"}};
    QString preset_date, sex_text;
    // The handlers write to this test's locals by reference, which holds because create() runs
    // them and returns before the locals end.
    when_shown<CodenameWindow>([&](CodenameWindow& window) {
        QLineEdit& entry = entry_of(window);
        QTest::keyClicks(&entry, "abc ");
        // The trailing space makes the text invalid as typed, yet OK strips it and accepts "abc";
        // colour and acceptance differ here on purpose of the test.
        EXPECT_TRUE(is_pink(entry));
        press(window, "OK");
        answer_prompt("New Client", [&] {
            when_shown<PromptWindow>([&](PromptWindow& prompt) {
                preset_date = entry_of(prompt).text();
                press(prompt, "OK");
                when_shown<QMessageBox>([&](QMessageBox& box) {
                    sex_text = box.text();
                    // Return takes the default button, so the stored "M" proves that the earlier
                    // record's sex set the default.
                    QTest::keyClick(&box, Qt::Key_Return); // the default button
                });
            });
        });
    });
    // The index is made beforehand, so that its absence at the end can only come from the creation
    // having dropped it.
    NewClientIndexNeeded(nullptr, settings, true);
    const auto created = create(earlier);

    EXPECT_EQ(preset_date, "2/3/1990");
    EXPECT_EQ(sex_text, "Current setting is Male");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->at("client.clientid"), "abc");
    const auto stored = GetClientFile((data.path() / "abc").string());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("client.clientid"), "abc");
    EXPECT_EQ(stored->at("client.fullname"), "New Client");
    EXPECT_EQ(stored->at("client.dateofbirth"), "2/3/1990");
    EXPECT_EQ(stored->at("client.biologicalsex"), "M");
    // The new id is not known in advance, so the returned record is compared with the stored one.
    EXPECT_EQ(stored->at("client.xguid"), created->at("client.xguid"));
    // Only the length is checked, since the date depends on the day the test runs.
    EXPECT_EQ(stored->at("info.origindate").size(), 8u);
    EXPECT_FALSE(fs::exists(index_file()));
}

TEST_F(CreateClientTest, TypingScrollsTheListToWhereTheCodenameSorts) {
    // The zz clients give the list room to scroll: ab1, alex, Bob and 25 zz rows make 28 from row
    // 25 on, without which row 25 could not reach the top of a list at least 20 lines high.
    for (int i = 0; i < 25; ++i) {
        add(client("aa" + std::to_string(10 + i), "A", GUID_A));
        add(client("zz" + std::to_string(10 + i), "Z", GUID_A));
    }
    add(client("ab1", "B", GUID_A));
    // Rows: aa10..aa34 (0-24), ab1 (25), alex, Bob, zz10..zz34.
    int top_after_a = -1, top_after_ab = -1;
    when_shown<CodenameWindow>([&](CodenameWindow& window) {
        auto& list = *window.findChild<QListWidget*>();
        const auto top_row = [&list] { return list.indexAt(QPoint(2, 2)).row(); };
        // Typing "zz" first moves the list down, so that row 0 after "a" shows a scroll back and
        // not merely the starting position.
        QTest::keyClicks(&entry_of(window), "zz");
        QTest::keyClick(&entry_of(window), Qt::Key_Backspace);
        QTest::keyClick(&entry_of(window), Qt::Key_Backspace);
        QTest::keyClicks(&entry_of(window), "a");
        top_after_a = top_row();
        QTest::keyClicks(&entry_of(window), "b");
        top_after_ab = top_row();
        press(window, "Cancel");
    });
    create();
    // "a" sorts before aa10, which is row 0; "ab" sorts after aa34 (row 24) and before ab1, which
    // is row 25.
    EXPECT_EQ(top_after_a, 0);
    EXPECT_EQ(top_after_ab, 25);
}

TEST_F(CreateClientTest, ExistingFolderIsRefusedAndKeptAsItWas) {
    // A client the index does not list: its record names another id.
    auto ghost = client("ghost", "Ghost", GUID_A);
    // The folder is still called ghost, so the name is missing from the list but taken on disk.
    ghost.clientid = "other";
    add(ghost);
    const fs::path record = data.path() / "ghost" / "CLIENT";
    const std::string before = *read_file(record);

    QString warning;
    bool open_after = false;
    when_shown<CodenameWindow>([&](CodenameWindow& window) {
        retype(entry_of(window), "GHOST");
        // Not pink, because the colour goes by the listed clients; the folder itself is found only
        // when OK is pressed.
        EXPECT_FALSE(is_pink(entry_of(window)));
        // Queued before OK, because the warning opens while that press is still being handled,
        // with the codename window staying open behind it.
        when_shown<QMessageBox>([&](QMessageBox& box) {
            warning = box.text();
            press(box, "OK");
        });
        press(window, "OK");
        open_after = window.isVisible();
        press(window, "Cancel");
    });
    EXPECT_FALSE(create());
    // "GHOST" was typed but the warning names the folder "ghost", as it is spelled on disk.
    EXPECT_TRUE(warning.contains(QString::fromStdString((data.path() / "ghost").string())))
        << warning.toStdString();
    EXPECT_TRUE(open_after);
    EXPECT_EQ(read_file(record), before);
}

TEST_F(CreateClientTest, FolderMadeWhileThePromptsAreOpenIsKeptAndTold) {
    const fs::path record = data.path() / "Late" / "CLIENT";
    std::string before;
    QString warning;
    when_shown<CodenameWindow>([&](CodenameWindow& window) {
        // At this moment no such folder exists, so the codename passes; the clash arises later and
        // differs in capitals, "late" against "Late".
        retype(entry_of(window), "late");
        press(window, "OK");
        when_shown<PromptWindow>([&](PromptWindow& prompt) {
            // Another program creates the client meanwhile.
            add(client("Late", "Someone Else", GUID_A));
            before = *read_file(record);
            press(prompt, "OK");
            answer_prompt("1/1/2000", [&] {
                when_shown<QMessageBox>([&](QMessageBox& sex) {
                    press(sex, "Male");
                    // The warning comes only after the last answer, when the folder is about to be
                    // made, so the existence check at the codename step is not the only one.
                    when_shown<QMessageBox>([&](QMessageBox& box) {
                        warning = box.text();
                        press(box, "OK");
                    });
                });
            });
        });
    });
    EXPECT_FALSE(create());
    EXPECT_TRUE(warning.contains(QString::fromStdString((data.path() / "Late").string())))
        << warning.toStdString();
    EXPECT_EQ(read_file(record), before);
}

TEST_F(CreateClientTest, CancellingAnyDialogWritesNothing) {
    // One ending for each way out, in dialog order: closing the codename window, Cancel at the
    // name, closing the date prompt, Cancel at the sex, and closing that box.
    const std::vector<std::function<void()>> endings = {
        [] { when_shown<CodenameWindow>([](CodenameWindow& w) { w.close(); }); },
        [] { when_shown<PromptWindow>([](PromptWindow& w) { press(w, "Cancel"); }); },
        [] {
            answer_prompt("N",
                          [] { when_shown<PromptWindow>([](PromptWindow& w) { w.close(); }); });
        },
        [] { answer_prompt("N", [] { answer_prompt("1/1/2000", [] { answer_sex("Cancel"); }); }); },
        [] {
            answer_prompt("N", [] {
                answer_prompt("1/1/2000",
                              [] { when_shown<QMessageBox>([](QMessageBox& b) { b.close(); }); });
            });
        },
    };
    for (std::size_t i = 0; i < endings.size(); ++i) {
        // The first ending acts on the codename window itself; the others need a valid codename
        // accepted before their dialog appears.
        if (i > 0)
            when_shown<CodenameWindow>([i, &endings](CodenameWindow& window) {
                retype(entry_of(window), "newc");
                press(window, "OK");
                endings[i]();
            });
        else
            endings[i]();
        EXPECT_FALSE(create()) << i;
        EXPECT_FALSE(fs::exists(data.path() / "newc")) << i;
        // A successful creation drops the index, so an index still there is a further sign that
        // nothing was created.
        EXPECT_TRUE(fs::exists(index_file())) << i;
    }
}

TEST_F(CreateClientTest, PromptsCutTheNameRefuseImpossibleDatesAndPresetTheSex) {
    struct Case {
        std::optional<std::string> sex;
        QString default_button;
    };
    // A missing sex, "U" and the unknown "X" must all lead to Unspecified; only "F" and "M" select
    // their own button.
    for (const auto& c : {Case{std::nullopt, "Unspecified"}, Case{"U", "Unspecified"},
                          Case{"F", "Female"}, Case{"M", "Male"}, Case{"X", "Unspecified"}}) {
        QString name_title, name_preset, default_button, text;
        bool open_on_bad_date = false;
        QStringList buttons;
        when_shown<PromptWindow>([&](PromptWindow& prompt) {
            name_title = prompt.windowTitle();
            name_preset = entry_of(prompt).text();
            retype(entry_of(prompt), QString(70, 'n'));
            press(prompt, "OK");
            when_shown<PromptWindow>([&](PromptWindow& prompt) {
                EXPECT_EQ(prompt.windowTitle(),
                          "Entering Client Date of Birth (MM/DD/YYYY) for c1");
                // Well formed but impossible, as February has no 30th day: the check must look at
                // the calendar, not just at the pattern.
                retype(entry_of(prompt), "2/30/2001");
                EXPECT_TRUE(is_pink(entry_of(prompt)));
                press(prompt, "OK");
                open_on_bad_date = prompt.isVisible();
                retype(entry_of(prompt), "12/31/1999");
                press(prompt, "OK");
                when_shown<QMessageBox>([&](QMessageBox& box) {
                    EXPECT_EQ(box.windowTitle(), "Entering Client Biological Sex for c1");
                    buttons = button_texts(box);
                    default_button = box.defaultButton()->text();
                    text = box.text();
                    // Female is pressed whatever the default, so the answer "F" must come from the
                    // button and not from the preset.
                    press(box, "Female");
                });
            });
        });
        const auto answers = _getfulldob(&root, "c1", "Old Name", "1/1/2000", c.sex);
        EXPECT_EQ(name_title, "Entering full name for client ID c1");
        EXPECT_EQ(name_preset, "Old Name");
        EXPECT_TRUE(open_on_bad_date);
        for (const QString b : {"Male", "Female", "Unspecified", "Cancel"})
            EXPECT_TRUE(buttons.contains(b)) << b.toStdString();
        EXPECT_EQ(default_button, c.default_button);
        EXPECT_EQ(text, "Current setting is " + c.default_button);
        ASSERT_TRUE(answers);
        // 70 characters were typed and 63 come back: an overlong name is cut without a message,
        // unlike an invalid date.
        EXPECT_EQ(answers->fullname, std::string(63, 'n'));
        EXPECT_EQ(answers->dateofbirth, "12/31/1999");
        EXPECT_EQ(answers->sex, "F");
    }
}

// Reuses the creation fixture's folder and helpers; the base class's own tests are not run again
// for it.
class EditClientTest : public CreateClientTest {
  protected:
    void SetUp() override {
        CreateClientTest::SetUp();
        auto dora = client("dora", "Dora Dee", GUID_A);
        // The extra text adds a date of birth and a foreign section, which the rewrite of the
        // record has to carry over.
        dora.extra = "dateofbirth = 4/5/1980\n[other]\nkept = yes\n";
        add(dora);
        // Comes after dora is written, so that the index already holds her old name before a test
        // edits it.
        NewClientIndexNeeded(nullptr, settings, true);
    }
    // Picks dora (the third line) in the selection dialog, then runs `then`.
    void pick_dora(std::function<void()> then) {
        when_shown<SelectClientWindow>([then](SelectClientWindow& window) {
            // Row 2 counts from zero in the case-blind order alex, Bob, dora.
            window.findChild<QListWidget*>()->setCurrentRow(2);
            press(window, "OK");
            then();
        });
    }
};

TEST_F(EditClientTest, RewritesTheRecordAndRebuildsTheIndex) {
    QString name_preset, date_preset, default_button;
    pick_dora([&] {
        when_shown<PromptWindow>([&](PromptWindow& prompt) {
            name_preset = entry_of(prompt).text();
            retype(entry_of(prompt), "Dora Changed");
            press(prompt, "OK");
            when_shown<PromptWindow>([&](PromptWindow& prompt) {
                date_preset = entry_of(prompt).text();
                press(prompt, "OK");
                when_shown<QMessageBox>([&](QMessageBox& box) {
                    default_button = box.defaultButton()->text();
                    press(box, "Male");
                });
            });
        });
    });
    EditClient(&root, settings);

    EXPECT_EQ(name_preset, "Dora Dee");
    EXPECT_EQ(date_preset, "4/5/1980");
    EXPECT_EQ(default_button, "Unspecified");
    const auto stored = GetClientFile((data.path() / "dora").string());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("client.fullname"), "Dora Changed");
    EXPECT_EQ(stored->at("client.dateofbirth"), "4/5/1980");
    EXPECT_EQ(stored->at("client.biologicalsex"), "M");
    EXPECT_EQ(stored->at("client.xguid"), GUID_A);
    // A section the dialogs know nothing of survives, so the edit changes the stored record
    // instead of writing a new one from the answers.
    EXPECT_EQ(stored->at("other.kept"), "yes");
    // After an edit the index is there again with the new name, whereas creating a client leaves
    // the file removed.
    EXPECT_EQ(index_on_disk().at("dora").fullname, "Dora Changed");
}

TEST_F(EditClientTest, UnwritableRecordIsToldAndLeftAsItWas) {
    const fs::path record = data.path() / "dora" / "CLIENT";
    const std::string before = *read_file(record);
    // Something else sits where the new record would be written first.
    fs::create_directory(data.path() / "dora" / "CLIENT$$");
    QString warning;
    pick_dora([&] {
        answer_prompt("Dora Changed", [&] {
            answer_prompt("4/5/1980", [&] {
                when_shown<QMessageBox>([&](QMessageBox& sex) {
                    press(sex, "Female");
                    when_shown<QMessageBox>([&](QMessageBox& box) {
                        warning = box.text();
                        press(box, "OK");
                    });
                });
            });
        });
    });
    // Taken just before the edit, so the comparison at the end covers exactly what EditClient did
    // to the index.
    const std::string index_before = *read_file(index_file());
    EditClient(&root, settings);

    EXPECT_TRUE(warning.contains("dora")) << warning.toStdString();
    EXPECT_EQ(read_file(record), before);
    // With the record not written, the index must keep its old bytes too, or it would list a name
    // the record does not hold.
    EXPECT_EQ(read_file(index_file()), index_before);
}

} // namespace

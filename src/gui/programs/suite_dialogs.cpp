// suite-dialogs: a developer's window for trying the suite's client dialogs by hand (creating,
// editing and picking clients, choosing a protocol class and a layout) on the suite that the
// paths file names, as the demo suite does. Each answer is written to the window's log.
#include "clients/layouts.hpp"
#include "gui/app/mainwindow.hpp"
#include "gui/clients/archive_dialog.hpp"
#include "gui/clients/create_dialog.hpp"
#include "gui/clients/layout_dialog.hpp"
#include "gui/widgets/latin1.hpp"
#include "platform/process.hpp"
#include "platform/suiteroot.hpp"
#include "suite/settings.hpp"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <iostream>

namespace {

using gui::latin1;

// Keeps three outcomes apart in the log: no record at all, a record that lacks "client.clientid",
// and the id itself.
QString client_id(const std::optional<clients::ClientRecord>& record) {
    if (!record)
        return "nothing";
    const auto id = record->find("client.clientid");
    return id == record->end() ? "a record without id" : latin1(id->second);
}

QString layout(const std::optional<std::string>& code) {
    return code ? latin1(clients::GetLayoutTitle(*code, true)) : "nothing";
}

// The window's buttons, each opening one dialog and telling what it gave.
using Action = std::function<QString()>;
// The actions capture `root` and `settings` by reference, so both must outlive every button that
// runs one. In main they are locals that last until the event loop has returned.
std::vector<std::pair<QString, Action>> actions(gui::MainWindow& root,
                                                const suite::FolderSettings& settings) {
    return {
        {"Create a new client...",
         [&] { return "new client: " + client_id(gui::CreateNewClient(&root, settings)); }},
        {"Edit a client...",
         [&] {
             // Nothing is taken from this call, so the log line is the same however the editing
             // ended.
             gui::EditClient(&root, settings);
             return QString("editing ended");
         }},
        {"Choose a protocol class...",
         [&] {
             const auto code = gui::SelectProtocol(&root);
             return "protocol class: " + (code ? latin1(*code) : "nothing");
         }},
        {"Choose a layout...",
         [&] {
             // Two questions in a row: the class chosen here is passed on to the layout selection,
             // and without one the second dialog is not opened.
             const auto code =
                 gui::SelectProtocol(&root, "Layouts of which protocol class?", QString("Cancel"));
             // Both returns must have the same type for the lambda's result to be deduced, hence
             // the explicit QString instead of a bare literal.
             if (!code)
                 return QString("layout: no protocol class");
             return "layout: " +
                    layout(gui::GetLayoutSelection(&root, *code, settings, QString("Cancel")));
         }},
        {"Pick an archived client...",
         [&] {
             return "archived client: " + client_id(gui::SelectArchiveClient(&root, settings));
         }},
    };
}

} // namespace

int main(int argc, char** argv) {
    platform::fail_writes_past_size_limit();
    QApplication application(argc, argv);
    // Comes after the QApplication, whose constructor adopts the user's locale on Unix and would
    // override a number format set earlier.
    platform::use_c_numbers();
    // Read before any window is made: without settings the program prints the reason and ends with
    // status 1.
    const auto settings = suite::get_env();
    if (!settings) {
        std::cerr << "suite-dialogs: no usable paths file under " << platform::suite_root()
                  << " (set TAMREL_ROOT, or write a demo suite with tamrel-demo)\n";
        return 1;
    }
    // Declared after the application, so it is destroyed first, as widgets must be; the panel,
    // buttons and log go with it.
    gui::MainWindow root;
    root.setWindowTitle("Suite dialogs");
    auto* panel = new QWidget(&root);
    auto* layout = new QVBoxLayout(panel);
    auto* log = new QPlainTextEdit(panel);
    log->setReadOnly(true);
    for (auto& [title, act] : actions(root, *settings)) {
        auto* button = new QPushButton(title, panel);
        // The vector of actions lasts only as long as the loop, so each button keeps its own copy
        // of `act`. The line is appended once `act` has returned, and `log` as context object ends
        // the connection when it is deleted.
        QObject::connect(button, &QPushButton::clicked, log,
                         [log, act = act] { log->appendPlainText(act()); });
        layout->addWidget(button);
    }
    layout->addWidget(log);
    root.setCentralWidget(panel);
    root.show();
    return application.exec();
}

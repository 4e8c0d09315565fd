/*
 * Puts Qt dialogs behind the loop's dialog interface, with the main window as the parent of each.
 * Byte strings from the loop become Qt text through `latin1`, and typed text goes back through
 * `bytes_of`. A cancelled choice or prompt comes back as an empty optional.
 */
#include "gui/app/qtdialogs.hpp"

#include "gui/app/result_dialog.hpp"
#include "gui/clients/select_dialog.hpp"
#include "gui/picker/simpletree.hpp"
#include "gui/widgets/latin1.hpp"

#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>

namespace gui {

BusyBar::BusyBar(QWidget* parent) : box_(parent, "Processing files") {
    bar_ = new QProgressBar(box_.top());
    bar_->setValue(0);
    box_.top()->layout()->addWidget(bar_);
}

void BusyBar::newstatus(const std::string& path, int done, int total) {
    // The bar is a child of the box's window, so the pointer turns null if that window is
    // destroyed first.
    if (bar_) {
        // The range goes first because QProgressBar ignores a value outside it: 150 of 250 would
        // be lost against the default 0 to 100.
        bar_->setRange(0, total);
        bar_->setValue(done);
    }
    box_.newstatus(latin1(path));
}

std::optional<std::string> ask_forced_threshold(QWidget* root) {
    bool ok = false;
    const QString text = QInputDialog::getText(root, "Averaging option",
                                               "Enter forced threshold or zero for session thresh",
                                               QLineEdit::Normal, QString(), &ok);
    // Tells Cancel from an empty entry, which is returned as an empty string.
    if (!ok)
        return std::nullopt;
    return bytes_of(text);
}

std::optional<app::ChosenClient> QtDialogs::choose_client(const suite::FolderSettings& settings,
                                                          const std::string& status) {
    auto choice = pick_client(&root_, 0, settings, app::SELECT_CLIENT_TITLE, latin1(status));
    if (!choice)
        return std::nullopt;
    return app::ChosenClient{std::move(choice->clientid), std::move(choice->record)};
}

void QtDialogs::tell(const std::string& title, const std::string& text) {
    QMessageBox::critical(&root_, latin1(title), latin1(text));
}

bool QtDialogs::tick_sessions(picker::Listing& listing, const suite::FolderSettings& settings) {
    // Only null or not null counts here; the returned value itself is dropped.
    return SelectedFiles(&root_, "Select Sessions", listing, settings.FIXFONT) != nullptr;
}

std::optional<std::string> QtDialogs::ask_threshold() { return ask_forced_threshold(&root_); }

// The caller owns the box, which lasts as long as the returned pointer.
std::unique_ptr<app::Busy> QtDialogs::open_busy() { return std::make_unique<BusyBar>(&root_); }

std::optional<std::string> QtDialogs::show_result(const app::ClientReport& result,
                                                  const app::ResultAction& act,
                                                  const app::ExportSave& save_export) {
    return ResultDialog(&root_, result, suite::FIXFONT, act, save_export);
}

} // namespace gui

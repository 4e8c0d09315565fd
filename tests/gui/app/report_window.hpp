// The report window as the exports' tests drive it.
#pragma once

#include "gui/app/result_dialog.hpp"
#include "modal.hpp"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// Shows the report window of `result` over `root`, runs `act` on it, and closes it with OK; its
// other buttons save nothing.
inline void with_report_window(QWidget& root, const app::ClientReport& result,
                               const std::function<void(QDialog&)>& act) {
    when_shown<QDialog>([&](QDialog& dialog) {
        act(dialog);
        press(dialog, "OK");
    });
    const auto act_on = [](const std::string&) { return std::optional<std::string>(); };
    const auto no_picture = [](const std::string&, const std::string&) {
        return app::SaveResult{"", "unused"};
    };
    EXPECT_EQ(gui::ResultDialog(&root, result, suite::FIXFONT, act_on, no_picture), "OK");
}

// The exports' "Saved as" line of the report window, or an empty text.
inline QString saved_text(QDialog& dialog) {
    for (auto* label : dialog.findChildren<QLabel*>())
        if (label->text().startsWith("Saved as"))
            return label->text();
    return {};
}

// Fails the test at any message that shows while `dialog` does, and answers it; the watch ends
// with the dialog.
inline void fail_on_message(QDialog& dialog) {
    auto* poll = new QTimer(&dialog);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [] {
        if (auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a message showed: " << box->text().toStdString();
            box->accept();
        }
    });
    poll->start();
}

} // namespace testsupport

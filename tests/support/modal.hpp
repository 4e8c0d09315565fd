// Driving modal dialogs from a test: the dialog's own event loop runs the test's actions.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// Runs `act` on the first modal window of type W once it shows, from inside its modal loop; a
// window the test failed to close is closed after a while, so that the run goes on.
template <typename W> void when_shown(std::function<void(W&)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* window = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (!window)
            return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(10000, window, [window] {
            ADD_FAILURE() << "the dialog stayed open";
            window->close();
        });
        act(*window);
    });
    poll->start();
}

// The push button of `window` showing `text`, or nullptr.
inline QPushButton* button(QWidget& window, const QString& text) {
    for (auto* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Clicks the button showing `text`; a missing button fails the test.
inline void press(QWidget& window, const QString& text) {
    QPushButton* b = button(window, text);
    ASSERT_NE(b, nullptr) << "no button " << text.toStdString();
    b->click();
}

// The texts of the push buttons of `window`, in creation order.
inline QStringList button_texts(QWidget& window) {
    QStringList texts;
    for (auto* b : window.findChildren<QPushButton*>())
        texts << b->text();
    return texts;
}

} // namespace testsupport

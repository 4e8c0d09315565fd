// The busy box: a window over the main window while long work runs on the GUI thread. It shows a
// large message and a status line the work updates, and keeps input away from every other window
// of the program until it closes.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace gui {

class BusyBox {
  public:
    // Shows the box at once over `parent`, titled "Busy...". With an `abort` action the box has a
    // "Quit process" button, and both it and the close control call the action (the box stays
    // open until whoever answers the abort closes it); without one the close control closes it.
    BusyBox(QWidget* parent, const QString& message, std::function<void()> abort = {});
    ~BusyBox();

    BusyBox(const BusyBox&) = delete;
    BusyBox& operator=(const BusyBox&) = delete;

    // Replace the message or the status line and redraw at once. Both are the moments at which
    // windows are redrawn and the box's controls are served during the work. A box the user has
    // closed ignores them.
    void newmessage(const QString& text);
    void newstatus(const QString& text);

    // Close the box; its hold on input ends with it.
    void destroy();

    // The box's window, null once it has been destroyed.
    QWidget* top() const { return top_; }
    QLabel* Message() const { return message_; }
    QLabel* lbl() const { return status_; }
    QPushButton* but() const { return but_; } // null without an abort action

  private:
    bool open() const;

    QPointer<QWidget> top_;
    QPointer<QLabel> message_;
    QPointer<QLabel> status_;
    QPointer<QPushButton> but_;
};

} // namespace gui

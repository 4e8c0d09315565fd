// A message dialog that answers with the text of the button pressed.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

namespace gui {

struct ChoiceLook {
    Qt::Orientation buttons = Qt::Horizontal; // a row, or a column of buttons
    std::optional<QFont> font;                // of the buttons; the toolkit's own when none
    QPoint position;                          // of the window's top-left corner
};

class ChoiceDialog : public QDialog {
  public:
    ChoiceDialog(QWidget* parent, const QString& title, const QString& message,
                 const QStringList& buttons, const ChoiceLook& look);
    // The text of the button that closed the dialog; nothing when it was closed otherwise.
    const std::optional<QString>& answer() const { return answer_; }

  private:
    std::optional<QString> answer_;
};

// Shows the dialog modally and gives the pressed button's text, or nothing when the window was
// closed (close control or Escape).
std::optional<QString> ask_choice(QWidget* parent, const QString& title, const QString& message,
                                  const QStringList& buttons, const ChoiceLook& look);

} // namespace gui

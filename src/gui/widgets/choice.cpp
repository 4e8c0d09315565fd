/*
 * Builds one button per given text and runs the dialog modally. A click stores its button's text
 * and ends the modal loop; closing in another way stores nothing, so the answer stays empty.
 */
#include "gui/widgets/choice.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace gui {

ChoiceDialog::ChoiceDialog(QWidget* parent, const QString& title, const QString& message,
                           const QStringList& buttons, const ChoiceLook& look)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(message, this));
    auto* row = new QBoxLayout(look.buttons == Qt::Vertical ? QBoxLayout::TopToBottom
                                                            : QBoxLayout::LeftToRight);
    for (const QString& text : buttons) {
        auto* button = new QPushButton(text, this);
        if (look.font)
            button->setFont(*look.font);
        // The Return key answers nothing: a choice is always a deliberate click.
        button->setAutoDefault(false);
        // Captures the text by value, as the loop variable is gone by the time of a click. The
        // answer is set before `accept` ends the dialog.
        connect(button, &QPushButton::clicked, this, [this, text] {
            answer_ = text;
            accept();
        });
        row->addWidget(button);
    }
    layout->addLayout(row);
    move(look.position);
}

std::optional<QString> ask_choice(QWidget* parent, const QString& title, const QString& message,
                                  const QStringList& buttons, const ChoiceLook& look) {
    ChoiceDialog dialog(parent, title, message, buttons, look);
    dialog.exec();
    // Returns a copy, since the dialog is destroyed on return.
    return dialog.answer();
}

} // namespace gui

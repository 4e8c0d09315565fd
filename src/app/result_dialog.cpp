/*
 * Shows the report lines as one selectable text block in a modal dialog, with a scroll area when
 * the text is too tall for the screen. A pressed button's text goes to the caller's action while
 * the dialog is open, and is the return value once exec() ends.
 */
#include "app/result_dialog.hpp"

#include "ui/fixfont.hpp"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

// Room the window frame, the margins and the button row take besides the report.
constexpr int SPARE_HEIGHT = 120;

QString report_text(const ReportLines& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    // Latin-1 turns each byte into one character, so no byte can be invalid; the explicit length
    // keeps the text whole past a zero byte.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

int available_height(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    return screen ? screen->availableGeometry().height() : 600;
}

} // namespace

std::optional<std::string> ResultDialog(QWidget* root, const ReportLines& lines,
                                        const FontSpec& font, const ResultAction& act) {
    QDialog dialog(root);
    dialog.setWindowTitle("Averages");
    auto* layout = new QVBoxLayout(&dialog);

    // Made without a parent, since either the scroll area or the dialog takes ownership below.
    auto* report = new QLabel(report_text(lines));
    report->setTextFormat(Qt::PlainText);
    report->setFont(ui::qfont(font));
    report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    report->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With 1080 pixels available, room is 960: a report 1000 high scrolls, one of 900 goes
    // straight into the layout.
    const int room = available_height(&dialog) - SPARE_HEIGHT;
    if (report->sizeHint().height() > room) {
        auto* scroll = new QScrollArea(&dialog);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(report);
        scroll->setMinimumWidth(report->sizeHint().width() +
                                scroll->verticalScrollBar()->sizeHint().width());
        scroll->setFixedHeight(room);
        layout->addWidget(scroll);
    } else {
        report->setParent(&dialog);
        layout->addWidget(report);
    }

    // Stays empty when the window is closed without a button.
    std::optional<std::string> pressed;
    auto* buttons = new QHBoxLayout;
    for (const char* text : {"OK", "Save (to export folder)", "Print (to print folder)"}) {
        auto* button = new QPushButton(text, &dialog);
        // Keeps the Enter key from pressing a button by default and so saving a report unasked.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        // The references stay valid because exec() below returns before these locals go; `text` is
        // copied, as the loop variable changes with each button.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&, text] {
            pressed = text;
            if (const auto failure = act(text))
                QMessageBox::critical(&dialog, "Report not saved",
                                      QString::fromLatin1(failure->c_str()));
            dialog.accept();
        });
    }
    layout->addLayout(buttons);

    dialog.exec();
    return pressed;
}

} // namespace app

#include "gui/app/result_dialog.hpp"

#include "gui/app/trend_window.hpp"
#include "gui/widgets/budget.hpp"
#include "gui/widgets/fixfont.hpp"
#include "gui/widgets/latin1.hpp"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace gui {

namespace {

// Room the window frame, the margins and the button row take besides the report.
constexpr int SPARE_HEIGHT = 120;
constexpr int SPARE_WIDTH = 60;

QString report_text(const app::ReportLines& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return latin1(text);
}

// Without a screen, the room a main window starts with.
QSize available_size(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    const SizeBudget start;
    return screen ? screen->availableGeometry().size() : QSize(start.maxw, start.maxh);
}

} // namespace

std::optional<std::string> ResultDialog(QWidget* root, const app::ClientReport& result,
                                        const suite::FontSpec& font, const app::ResultAction& act,
                                        const app::ExportSave& save_export) {
    const app::ReportLines& lines = result.report.lines;
    QDialog dialog(root);
    dialog.setWindowTitle("Averages");
    auto* layout = new QVBoxLayout(&dialog);

    auto* report = new QLabel(report_text(lines));
    report->setTextFormat(Qt::PlainText);
    report->setFont(qfont(font));
    report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    report->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A report taller or wider than the screen scrolls, so that the buttons stay reachable.
    const QSize room = available_size(&dialog) - QSize(SPARE_WIDTH, SPARE_HEIGHT);
    const QSize wanted = report->sizeHint();
    if (wanted.height() > room.height() || wanted.width() > room.width()) {
        auto* scroll = new QScrollArea(&dialog);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(report);
        const int bar = scroll->verticalScrollBar()->sizeHint().width();
        scroll->setFixedSize(std::min(wanted.width() + bar, room.width()),
                             std::min(wanted.height() + bar, room.height()));
        layout->addWidget(scroll);
    } else {
        report->setParent(&dialog);
        layout->addWidget(report);
    }

    std::optional<std::string> pressed;
    auto* buttons = new QHBoxLayout;
    for (const char* text : {"OK", "Save (to export folder)", "Print (to print folder)"}) {
        auto* button = new QPushButton(text, &dialog);
        button->setAutoDefault(false);
        buttons->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&, text] {
            // After a failure the report stays, so the user can remove the cause and save again,
            // or print, without averaging the sessions anew.
            if (const auto failure = act(text)) {
                QMessageBox::critical(&dialog, "Report not saved",
                                      QString::fromLatin1(failure->c_str()));
                return;
            }
            pressed = text;
            dialog.accept();
        });
    }
    QPointer<TrendWindow> trend_window;
    if (trend::has_averaged_period(result.report.files)) {
        auto* button = new QPushButton("Trend chart", &dialog);
        button->setAutoDefault(false);
        buttons->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&] {
            if (!trend_window) {
                trend_window = new TrendWindow(
                    &dialog, trend::course_of(result.report.files, result.forced, result.clientid),
                    result.clientname, save_export);
                trend_window->setAttribute(Qt::WA_DeleteOnClose);
            }
            trend_window->show();
            trend_window->raise();
            trend_window->activateWindow();
        });
    }
    layout->addLayout(buttons);

    dialog.exec();
    return pressed;
}

} // namespace gui

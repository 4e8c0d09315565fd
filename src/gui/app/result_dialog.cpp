#include "gui/app/result_dialog.hpp"

#include "gui/app/bids_dialog.hpp"
#include "gui/app/exports.hpp"
#include "gui/app/trend_window.hpp"
#include "gui/widgets/budget.hpp"
#include "gui/widgets/busybox.hpp"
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
        // Separators go between lines only, so the label gets no blank last line.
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

// "Saved as" and the folder's full path in `saved`; a folder that could not be written, and the
// sessions left out, in a message over `dialog`, which stays.
void tell_export(QDialog& dialog, QLabel& saved, const std::string& what, const ExportDone& done) {
    std::string left_out;
    for (const std::string& line : done.left_out)
        left_out += "\n" + line;
    if (!done.folder.ok()) {
        saved.clear();
        std::string text = "The " + what + " could not be written into " +
                           app::full_path(done.folder.path) + ":\n" + done.folder.error;
        if (!left_out.empty())
            text += "\n\nSessions not exported:" + left_out;
        QMessageBox::critical(&dialog, "Export not written", latin1(text));
        return;
    }
    saved.setText("Saved as " + latin1(app::full_path(done.folder.path)));
    if (!left_out.empty())
        QMessageBox::warning(&dialog, "Sessions left out",
                             latin1("Sessions not exported into " +
                                    app::full_path(done.folder.path) + ":" + left_out));
}

// Runs an export under a busy box over `dialog`, its status line naming each session as the
// export starts on it, and tells what it came to.
void run_export(QDialog& dialog, QLabel& saved, const std::string& what,
                const std::function<ExportDone(const ExportProgress&)>& work) {
    ExportDone done;
    {
        BusyBox busy(&dialog, latin1("Exporting " + what));
        done = work([&busy](std::size_t index, std::size_t count, const std::string& path) {
            busy.newstatus(QString("%1 of %2: %3").arg(index + 1).arg(count).arg(latin1(path)));
        });
    }
    tell_export(dialog, saved, what, done);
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
    // The exports' "Saved as" line, in a footer of its own under the buttons (so that the
    // report stays the dialog's first label).
    auto* footer = new QWidget(&dialog);
    auto* footer_layout = new QHBoxLayout(footer);
    footer_layout->setContentsMargins(0, 0, 0, 0);
    auto* saved = new QLabel(footer);
    saved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    footer_layout->addWidget(saved);
    const bool exportable = !raw_paths(result).empty();
    auto* edf_button = new QPushButton("Export (EDF+)", &dialog);
    edf_button->setAutoDefault(false);
    edf_button->setEnabled(exportable);
    // The exports and the trend chart take the report elsewhere: a row of their own, so that
    // the window with all six buttons still fits an 800-pixel-wide screen.
    auto* elsewhere = new QHBoxLayout;
    elsewhere->addWidget(edf_button);
    QObject::connect(edf_button, &QPushButton::clicked, &dialog, [&] {
        run_export(dialog, *saved, "EDF+ files", [&](const ExportProgress& progress) {
            return export_edf_folder(result, progress);
        });
    });
    auto* bids_button = new QPushButton("Export (BIDS)", &dialog);
    bids_button->setAutoDefault(false);
    bids_button->setEnabled(exportable);
    elsewhere->addWidget(bids_button);
    QObject::connect(bids_button, &QPushButton::clicked, &dialog, [&] {
        const std::optional<bids::Options> options = ask_bids_options(&dialog);
        if (!options)
            return;
        run_export(dialog, *saved, "BIDS dataset", [&](const ExportProgress& progress) {
            return export_bids_folder(result, *options, progress);
        });
    });
    QPointer<TrendWindow> trend_window;
    if (trend::has_averaged_period(result.report.files)) {
        auto* button = new QPushButton("Trend chart", &dialog);
        button->setAutoDefault(false);
        elsewhere->addWidget(button);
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
    layout->addLayout(elsewhere);
    layout->addWidget(footer);

    dialog.exec();
    return pressed;
}

} // namespace gui

// tamrel-screenshots OUTDIR [CLIENT] [--texts FILE]: runs recompute-averages' own flow on the
// suite of TAMREL_ROOT (a demo suite) and saves what a user sees as PNG files in OUTDIR: the client
// list with CLIENT (default C1001) chosen, the session tree with all of that client's sessions
// ticked, the report averaged with the sessions' own thresholds, the report's trend chart, and
// the dialog of the report's "Export (BIDS)" filled in (then cancelled, so nothing is exported);
// and the progress report the trend chart would save, as progress.pdf. Then it closes the report,
// which ends the flow. scripts/screenshots runs it offscreen for the README. With --texts, FILE
// gets the texts each picture shows, picture by picture, so that two systems' pictures, drawn in
// different fonts, can be compared as text.
// Exit status 0 when all five pictures and the PDF were saved, 1 when a step failed, 2 on bad
// usage.
#include "gui/app/bids_dialog.hpp"
#include "gui/app/mainloop.hpp"
#include "gui/app/mainwindow.hpp"
#include "gui/app/trend_window.hpp"
#include "gui/chart/chartview.hpp"
#include "gui/clients/select_dialog.hpp"
#include "gui/picker/simpletree.hpp"
#include "platform/process.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// How long a window may take to show before the run gives up, in polls of POLL_MS.
constexpr int POLL_MS = 50;
constexpr int PATIENCE = 400;

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "tamrel-screenshots: %s\n", qPrintable(why));
    std::exit(1);
}

QPushButton* button(QWidget* window, const QString& text) {
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void press(QWidget* window, const QString& text) {
    QPushButton* b = button(window, text);
    if (!b)
        fail("no button " + text + " in " + window->windowTitle());
    b->click();
}

// The window of the session tree once it shows.
QWidget* tree_window() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        for (auto* canvas : widget->findChildren<gui::TreeCanvas*>())
            if (canvas->isVisible())
                return canvas->window();
    return nullptr;
}

void add_lines(QStringList& texts, const QString& kind, const QString& text) {
    for (const QString& line : text.split('\n'))
        texts << kind + ": " + line;
}

// What a chart shows in words: its axes' titles and tick labels and its legend, all of them,
// whichever of the labels the font leaves room for.
void add_chart(QStringList& texts, const gui::Chart& chart) {
    std::vector<const gui::Axis*> axes = {&chart.x, &chart.left};
    if (chart.right)
        axes.push_back(&*chart.right);
    for (const gui::Axis* axis : axes) {
        add_lines(texts, "axis", axis->title);
        for (const gui::Tick& tick : axis->ticks)
            add_lines(texts, "tick", tick.label);
    }
    for (const gui::Series& series : chart.series)
        if (!series.name.isEmpty())
            add_lines(texts, "legend", series.name);
}

// The texts one part of a window shows, by the kind of part.
void add_part(QStringList& texts, QWidget* part) {
    if (auto* label = qobject_cast<QLabel*>(part)) {
        add_lines(texts, "label", label->text());
    } else if (auto* button = qobject_cast<QPushButton*>(part)) {
        add_lines(texts, "button", button->text());
    } else if (auto* list = qobject_cast<QListWidget*>(part)) {
        for (int row = 0; row < list->count(); ++row)
            add_lines(texts, "line", list->item(row)->text());
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(part)) {
        add_lines(texts, "text", edit->toPlainText());
    } else if (auto* view = qobject_cast<gui::ChartView*>(part)) {
        add_chart(texts, view->chart());
    } else if (auto* canvas = dynamic_cast<gui::TreeCanvas*>(part)) {
        for (QGraphicsItem* item : canvas->scene()->items(Qt::AscendingOrder))
            if (auto* text = dynamic_cast<gui::TextItem*>(item))
                add_lines(texts, "line", text->text());
    }
}

// The texts `window` shows: its title, then those of its visible parts in the order they were
// made.
QStringList texts_of(QWidget* window) {
    QStringList texts;
    add_lines(texts, "title", window->windowTitle());
    for (QWidget* part : window->findChildren<QWidget*>())
        if (part->isVisibleTo(window))
            add_part(texts, part);
    return texts;
}

// The titles of the windows showing, to tell where a flow stopped.
QStringList visible_titles() {
    QStringList titles;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            titles << "\"" + window->windowTitle() + "\"";
    return titles;
}

// Steps through the flow's windows as they show, one step per window.
class Driver : public QObject {
  public:
    Driver(QString folder, QString client, QString texts)
        : folder_(std::move(folder)), client_(std::move(client)), texts_(std::move(texts)) {
        connect(&poll_, &QTimer::timeout, this, &Driver::poll);
        poll_.start(POLL_MS);
    }
    bool finished() const { return step_ == Step::done; }

  private:
    enum class Step { clients, sessions, threshold, report, bids, done };

    void save(QWidget* window, const QString& name) {
        // Layouts and scroll regions settle at the next idle moments.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        const QString path = QDir(folder_).filePath(name);
        if (!window->grab().save(path, "PNG"))
            fail("cannot write " + path);
        if (!texts_.isEmpty())
            write_texts(window, name);
    }

    void write_texts(QWidget* window, const QString& name) {
        QFile file(texts_);
        if (!file.open(QIODevice::Append | QIODevice::Text))
            fail("cannot write " + texts_);
        QTextStream out(&file);
        out << "== " << name << "\n";
        for (const QString& line : texts_of(window))
            out << line << "\n";
    }

    void poll() {
        if (++waited_ > PATIENCE)
            fail(QString("no window for step %1 (showing: %2)")
                     .arg(static_cast<int>(step_))
                     .arg(visible_titles().join(", ")));
        QWidget* modal = QApplication::activeModalWidget();
        switch (step_) {
        case Step::clients:
            if (auto* window = dynamic_cast<gui::SelectClientWindow*>(modal))
                choose_client(window);
            break;
        case Step::sessions:
            if (QWidget* window = tree_window())
                tick_all(window);
            break;
        case Step::threshold:
            if (auto* prompt = qobject_cast<QInputDialog*>(modal)) {
                prompt->accept(); // empty: the sessions' own thresholds
                next(Step::report);
            }
            break;
        case Step::report:
            if (modal && button(modal, "Trend chart"))
                report_and_chart(modal);
            break;
        case Step::bids:
            if (auto* dialog = dynamic_cast<gui::BidsDialog*>(modal))
                bids_options(dialog);
            break;
        case Step::done:
            break;
        }
    }

    void next(Step step) {
        step_ = step;
        waited_ = 0;
    }

    void choose_client(QWidget* window) {
        auto* list = window->findChild<gui::ClientListWidget*>();
        if (!list)
            fail("the client list has no lines");
        const auto found = list->findItems(client_, Qt::MatchStartsWith);
        if (found.isEmpty())
            fail("no client " + client_);
        list->setCurrentItem(found.front());
        save(window, "clients.png");
        next(Step::sessions);
        press(window, "OK");
    }

    void tick_all(QWidget* window) {
        auto* canvas = window->findChild<gui::TreeCanvas*>();
        // The first line is the first protocol folder: a click on it ticks all its sessions.
        gui::TextItem* header = canvas->find_tag("Item0");
        if (!header || !header->on_click)
            fail("the session tree has no folder line");
        (*header->on_click)();
        save(window, "sessions.png");
        next(Step::threshold);
        press(window, "OK");
    }

    void report_and_chart(QWidget* dialog) {
        save(dialog, "report.png");
        press(dialog, "Trend chart");
        auto* chart = dialog->findChild<gui::TrendWindow*>();
        if (!chart)
            fail("the trend chart did not open");
        save(chart, "trend.png");
        QFile pdf(QDir(folder_).filePath("progress.pdf"));
        if (!pdf.open(QIODevice::WriteOnly) || pdf.write(chart->report()) < 0 || !pdf.flush())
            fail("cannot write " + pdf.fileName());
        // The BIDS dialog is modal: pressed from a call of its own (a timer does not fire again
        // while its own call runs), so that the next poll, from inside the dialog, fills it in.
        next(Step::bids);
        QTimer::singleShot(0, dialog, [this, dialog] {
            press(dialog, "Export (BIDS)");
            if (step_ != Step::done)
                fail("the BIDS export dialog did not show");
            dialog->close(); // closing the report ends the program's flow
        });
    }

    void bids_options(gui::BidsDialog* dialog) {
        dialog->subject()->setText("01");
        dialog->line_frequency()->setCurrentText(gui::LINE_50);
        save(dialog, "bids-export.png");
        next(Step::done);
        poll_.stop();
        dialog->reject();
    }

    QString folder_;
    QString client_;
    QString texts_;
    QTimer poll_;
    Step step_ = Step::clients;
    int waited_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    platform::use_c_numbers();
    QStringList args = QCoreApplication::arguments();
    QString texts;
    const qsizetype option = args.indexOf("--texts");
    if (option > 0 && option + 1 < args.size()) {
        texts = args[option + 1];
        args.remove(option, 2);
    }
    if (args.size() < 2 || args.size() > 3 || args.contains("--texts")) {
        std::fprintf(stderr, "usage: tamrel-screenshots OUTDIR [CLIENT] [--texts FILE]\n");
        return 2;
    }
    if (!QDir().mkpath(args[1]))
        fail("cannot make the folder " + args[1]);
    // A fresh file for this run's texts.
    if (!texts.isEmpty() && QFile::exists(texts) && !QFile::remove(texts))
        fail("cannot write " + texts);
    gui::MainWindow root;
    root.show();
    Driver driver(args[1], args.size() == 3 ? args[2] : "C1001", texts);
    const int status = gui::main(root);
    if (status != 0)
        fail(QString("the program ended with status %1 (are TAMREL_ROOT's settings there?)")
                 .arg(status));
    return driver.finished() ? 0 : 1;
}

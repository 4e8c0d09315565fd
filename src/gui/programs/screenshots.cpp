// tamrel-screenshots OUTDIR [CLIENT]: runs recompute-averages' own flow on the suite of
// TAMREL_ROOT (a demo suite) and saves what a user sees as PNG files in OUTDIR: the client list
// with CLIENT (default C1001) chosen, the session tree with all of that client's sessions ticked,
// the report averaged with the sessions' own thresholds, and the report's trend chart; and the
// progress report the trend chart would save, as progress.pdf. Then it closes the report, which
// ends the flow. scripts/screenshots runs it offscreen for the README.
// Exit status 0 when all four pictures and the PDF were saved, 1 when a step failed, 2 on bad
// usage.
#include "gui/app/mainloop.hpp"
#include "gui/app/mainwindow.hpp"
#include "gui/app/trend_window.hpp"
#include "gui/clients/select_dialog.hpp"
#include "gui/picker/simpletree.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QPushButton>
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
        for (auto* canvas : widget->findChildren<picker::TreeCanvas*>())
            if (canvas->isVisible())
                return canvas->window();
    return nullptr;
}

// Steps through the flow's windows as they show, one step per window.
class Driver : public QObject {
  public:
    Driver(QString folder, QString client)
        : folder_(std::move(folder)), client_(std::move(client)) {
        connect(&poll_, &QTimer::timeout, this, &Driver::poll);
        poll_.start(POLL_MS);
    }
    bool finished() const { return step_ == Step::done; }

  private:
    enum class Step { clients, sessions, threshold, report, done };

    void save(QWidget* window, const QString& name) {
        // Layouts and scroll regions settle at the next idle moments.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        const QString path = QDir(folder_).filePath(name);
        if (!window->grab().save(path, "PNG"))
            fail("cannot write " + path);
    }

    void poll() {
        if (++waited_ > PATIENCE)
            fail(QString("no window for step %1").arg(static_cast<int>(step_)));
        QWidget* modal = QApplication::activeModalWidget();
        switch (step_) {
        case Step::clients:
            if (auto* window = dynamic_cast<clients::SelectClientWindow*>(modal))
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
        case Step::done:
            break;
        }
    }

    void next(Step step) {
        step_ = step;
        waited_ = 0;
    }

    void choose_client(QWidget* window) {
        auto* list = window->findChild<clients::ClientListWidget*>();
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
        auto* canvas = window->findChild<picker::TreeCanvas*>();
        // The first line is the first protocol folder: a click on it ticks all its sessions.
        picker::TextItem* header = canvas->find_tag("Item0");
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
        auto* chart = dialog->findChild<app::TrendWindow*>();
        if (!chart)
            fail("the trend chart did not open");
        save(chart, "trend.png");
        QFile pdf(QDir(folder_).filePath("progress.pdf"));
        if (!pdf.open(QIODevice::WriteOnly) || pdf.write(chart->report()) < 0 || !pdf.flush())
            fail("cannot write " + pdf.fileName());
        next(Step::done);
        poll_.stop();
        dialog->close(); // closing the report ends the program's flow
    }

    QString folder_;
    QString client_;
    QTimer poll_;
    Step step_ = Step::clients;
    int waited_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: tamrel-screenshots OUTDIR [CLIENT]\n");
        return 2;
    }
    if (!QDir().mkpath(args[1]))
        fail("cannot make the folder " + args[1]);
    app::MainWindow root;
    root.show();
    Driver driver(args[1], args.size() == 3 ? args[2] : "C1001");
    const int status = app::main(root);
    if (status != 0)
        fail(QString("the program ended with status %1 (are TAMREL_ROOT's settings there?)")
                 .arg(status));
    return driver.finished() ? 0 : 1;
}

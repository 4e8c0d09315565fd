#include "gui/widgets/debugwin.hpp"

#include "gui/widgets/latin1.hpp"
#include "platform/localtime.hpp"
#include "platform/names.hpp"
#include "platform/suiteroot.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <fstream>
#include <iostream>

namespace gui {

namespace {

class DebugWindow;

// Shared by both captures: one window, one save option, one version text per process.
QPointer<DebugWindow> topwin;
QPointer<QPlainTextEdit> textarea;
int advanced = 0;
std::string version;

DbgText* out_capture = nullptr;
DbgText* err_capture = nullptr;

// Appends a record to a log file. A log that cannot be opened or written is passed over: the
// text is already in the window, and reporting the failure would only write to a captured
// stream again.
void append_record(const std::filesystem::path& file, const std::string& text) {
    std::ofstream log(file, std::ios::app);
    log << dbg_record(platform::ctime_now(), version, text);
}

std::filesystem::path error_log() {
    return platform::resolve_path(platform::suite_root().string() + "/ERRORLOG.txt");
}

class DebugWindow : public QWidget {
  public:
    DebugWindow() {
        setAttribute(Qt::WA_DeleteOnClose);
        auto* text = new QPlainTextEdit(this);
        text->setReadOnly(true);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        textarea = text;

        auto* buttons = new QHBoxLayout;
        if (advanced) {
            auto* save = new QPushButton("Save to file", this);
            connect(save, &QPushButton::clicked, this, [] { Dbg_save_log(); });
            buttons->addWidget(save);
        }
        auto* dismiss = new QPushButton("Dismiss", this);
        connect(dismiss, &QPushButton::clicked, this, [] { Dbg_dismiss(); });
        buttons->addWidget(dismiss);
        buttons->addStretch();

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text, 1);
        layout->addLayout(buttons);

        // A text area of 80 by 24 cells that grows in whole cells.
        const QFontMetrics cell(text->font());
        const int width = cell.horizontalAdvance('x');
        text->setMinimumSize(width * 20, cell.lineSpacing() * 4);
        resize(width * 80 + 24, cell.lineSpacing() * 24 + 60);
        setSizeIncrement(width, cell.lineSpacing());
    }

  protected:
    void closeEvent(QCloseEvent* event) override {
        topwin = nullptr; // forgotten at once, deleted when control returns to the event loop
        event->accept();
    }
};

bool ends_a_line(const QTextDocument* doc) {
    if (doc->isEmpty())
        return true;
    const QChar last = doc->characterAt(doc->characterCount() - 2);
    return last == QChar::ParagraphSeparator || last == QChar('\n');
}

void write_piece(const std::string& kind, const std::string& piece) {
    if (!topwin)
        topwin = new DebugWindow;
    QPlainTextEdit* text = textarea;
    text->moveCursor(QTextCursor::End);
    if (!kind.empty() && ends_a_line(text->document()))
        text->insertPlainText(QString::fromLatin1(kind));
    text->insertPlainText(QString::fromLatin1(piece));
    text->ensureCursorVisible();

    if (piece.size() > 1)
        append_record(error_log(), piece);

    topwin->setWindowState(topwin->windowState() & ~Qt::WindowMinimized);
    topwin->show();
    QCoreApplication::processEvents();
}

// The process-wide capture slot of a stream.
DbgText*& capture_of(std::ostream& stream) {
    return &stream == &std::cout ? out_capture : err_capture;
}

void take(std::ostream& stream, const std::string& kind, std::optional<int> saveopt) {
    DbgText*& capture = capture_of(stream);
    if (!capture) {
        capture = new DbgText(kind, stream.rdbuf());
        stream.rdbuf(capture);
    }
    if (saveopt)
        advanced = *saveopt;
}

void restore(std::ostream& stream) {
    DbgText*& capture = capture_of(stream);
    if (!capture)
        return;
    stream.rdbuf(capture->prev());
    delete capture;
    capture = nullptr;
}

} // namespace

std::string dbg_record(const std::string& ctime, const std::string& ver, const std::string& text) {
    return "\n\n" + std::string(22, '*') + "\n" + ctime + " - " + ver + " -\n" + text + "\n";
}

DbgText::DbgText(std::string kind, std::streambuf* prev) : kind_(std::move(kind)), prev_(prev) {}

DbgText::~DbgText() { See(); }

DbgText::int_type DbgText::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    const std::string piece(1, traits_type::to_char_type(ch));
    xsputn(piece.data(), 1);
    return ch;
}

std::streamsize DbgText::xsputn(const char* text, std::streamsize count) {
    // An empty write (a stream handed an empty text) is no text: the window stays shut.
    if (count <= 0)
        return 0;
    // Without a GUI there is no window to write to; the text goes where it went before.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return prev_ ? prev_->sputn(text, count) : count;
    write_piece(kind_, std::string(text, static_cast<size_t>(count)));
    return count;
}

void Take_stdout(std::optional<int> saveopt) { take(std::cout, "", saveopt); }
void Take_stderr(std::optional<int> saveopt) { take(std::cerr, "*", saveopt); }

void Take_all(std::optional<int> saveopt) {
    Take_stdout(saveopt);
    Take_stderr(saveopt);
}

void Restore_stdout() { restore(std::cout); }
void Restore_stderr() { restore(std::cerr); }

void Restore_all() {
    Restore_stdout();
    Restore_stderr();
}

void Goodbye() {
    Restore_all();
    Dbg_kill_topwin();
}

void See() {
    while (topwin)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void Dbg_kill_topwin() {
    if (DebugWindow* window = topwin) {
        topwin = nullptr;
        window->hide();
        window->deleteLater();
    }
}

void Dbg_dismiss() {
    if (topwin)
        topwin->hide();
    Dbg_kill_topwin();
}

void Dbg_save_log() {
    if (!topwin || textarea->document()->isEmpty())
        return;
    append_record("DBLOG.txt", bytes_of(textarea->toPlainText()));
    textarea->clear();
}

void Dbg_version(const std::string& text) { version = text; }

QWidget* Dbgtopwin() { return topwin; }
QPlainTextEdit* Dbgwidget() { return topwin ? textarea.data() : nullptr; }

} // namespace gui

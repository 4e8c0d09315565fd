// The debug window: everything written to standard output or standard error is shown in one
// shared window (error text marked with "*" at the start of its line) and appended to the suite's
// error log. The window opens on the first write, so a clean run never shows it.
#pragma once

#include <optional>
#include <streambuf>
#include <string>

class QPlainTextEdit;
class QWidget;

namespace gui {

// Stands in for one standard stream while it is captured. Every piece the stream is given (one
// print call: a string, a number, a lone character) passes through the write rule as it comes.
class DbgText : public std::streambuf {
  public:
    // `kind` is the line marker: empty for standard output, "*" for standard error.
    DbgText(std::string kind, std::streambuf* prev);
    // The closing rule: while the debug window is open, wait until the user has closed it.
    ~DbgText() override;

    std::streambuf* prev() const { return prev_; }

  protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

  private:
    std::string kind_;
    std::streambuf* prev_;
};

// Capture standard output (standard error) unless it is captured already. A given `saveopt`
// becomes the save option: when non-zero, windows made afterwards carry "Save to file".
void Take_stdout(std::optional<int> saveopt = std::nullopt);
void Take_stderr(std::optional<int> saveopt = std::nullopt);
void Take_all(std::optional<int> saveopt = std::nullopt);

// Put back the stream a capture replaced; an open debug window is waited for first.
void Restore_stdout();
void Restore_stderr();
void Restore_all();

// Restore_all(), then close the debug window.
void Goodbye();

// While the debug window exists, serve window events until the user closes it.
void See();

// Close the debug window and forget it; the next write makes a new, empty one.
void Dbg_kill_topwin();

// Hide the debug window, then as Dbg_kill_topwin().
void Dbg_dismiss();

// Append the window's whole text as one record to "DBLOG.txt" in the working folder and clear
// the window; nothing when there is no window or no text.
void Dbg_save_log();

// The version text of every record header (empty unless set).
void Dbg_version(const std::string& version);

// The debug window and its text area, or null while there is none.
QWidget* Dbgtopwin();
QPlainTextEdit* Dbgwidget();

// One record as the error log and "DBLOG.txt" hold it: two line feeds, 22 asterisks, the header
// line "<ctime> - <version> -", the text and a line feed.
std::string dbg_record(const std::string& ctime, const std::string& version,
                       const std::string& text);

} // namespace gui

// The client selection dialog: a modal list of the clients of the data folder, one line each.
#pragma once

#include "clients/clients.hpp"
#include "suite/settings.hpp"

#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace gui {

// The client list. Typing the first letters of a client id selects the first line of that id.
class ClientListWidget : public QListWidget {
  public:
    ClientListWidget(QWidget* parent, int protoflag) : QListWidget(parent), protoflag_(protoflag) {}
    void keyboardSearch(const QString& search) override;

  private:
    int protoflag_;
    QString typed_;
    QElapsedTimer since_;
};

// The dialog window, pinned at its geometry: a move or resize snaps back at once.
class SelectClientWindow : public QDialog {
  public:
    explicit SelectClientWindow(QWidget* parent) : QDialog(parent) {}
    void pin(const QRect& geometry);

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void snap_back();
    std::optional<QRect> pinned_;
};

// The selection window of the client lists: `lines` in `font` in a window pinned at the top left
// of the screen, sized from `root`'s `maxw` and `maxh`, the line at `preselected` selected.
// `protoflag` says where the client id stands in a line, for typing its first letters. A `status`
// that is not empty shows in a line under the list until the user selects a line. "OK" or a
// double-click gives the selected line; "Cancel", the close control or "OK" without a selection
// nothing.
std::optional<std::string> pick_line(QWidget* root, const QString& title,
                                     const std::vector<std::string>& lines,
                                     const suite::FontSpec& font, int protoflag,
                                     std::optional<int> preselected = std::nullopt,
                                     const QString& status = {});

// A client chosen in the list: the id its line shows, and its record, or nothing when the record
// could not be loaded (its folder may have gone since the list was made).
struct ClientChoice {
    std::string clientid;
    std::optional<clients::ClientRecord> record;
};

// Shows the client list over `root` (sized from its `maxw` and `maxh`) and waits. `protoflag` 0
// lists one line per client, otherwise one per protocol class of a client. `prevclient` is
// preselected when the list has its line (`prevproto` its protocol class); `pattern` (ending in
// "*") and `shamselect` choose the clients as makeClist does. "OK" or a double-click returns the
// selected client's record (a record without a GUID gets one first; in protocol mode with "pcode"
// set to the chosen class); "Cancel", the close control or "OK" without a selection nothing.
std::optional<clients::ClientRecord>
SelectClient(QWidget* root, int protoflag, const suite::FolderSettings& settings,
             const QString& title = "Select client",
             const std::optional<clients::ClientRecord>& prevclient = std::nullopt,
             const std::string& prevproto = {},
             const std::optional<std::string>& pattern = std::nullopt, int shamselect = 0);

// SelectClient with `status` under the list (see pick_line), also naming the chosen client when
// its record could not be loaded; nothing only when the user chose none.
std::optional<ClientChoice>
pick_client(QWidget* root, int protoflag, const suite::FolderSettings& settings,
            const QString& title, const QString& status,
            const std::optional<clients::ClientRecord>& prevclient = std::nullopt,
            const std::string& prevproto = {},
            const std::optional<std::string>& pattern = std::nullopt, int shamselect = 0);

} // namespace gui

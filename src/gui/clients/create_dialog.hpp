// Creating a client and editing a client's personal data: the codename dialog of a new client,
// then prompts for full name, date of birth and biological sex.
#pragma once

#include "clients/clients.hpp"
#include "suite/settings.hpp"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gui {

// The codename dialog: the existing clients for reading, the rules, the entry and "OK"/"Cancel".
// The entry turns pink while its text is no new client id, and the list scrolls to where the
// text would sort. "OK" accepts only a new id whose folder does not exist yet.
class CodenameWindow : public QDialog {
  public:
    CodenameWindow(QWidget* parent, const suite::FolderSettings& settings,
                   const std::vector<std::string>& lines);

    // The accepted id, stripped of surrounding whitespace.
    const std::string& clientid() const { return clientid_; }

  private:
    void check(const QString& text);
    void ok();

    std::string datapath_;
    std::vector<std::string> ids_;
    QListWidget* list_;
    QLineEdit* entry_;
    std::string clientid_;
};

// A one-line text prompt with "OK" and "Cancel". With a check, "OK" closes it only on a text
// that passes, and the entry is pink while it does not.
class PromptWindow : public QDialog {
  public:
    PromptWindow(QWidget* parent, const QString& title, const QString& preset,
                 std::function<bool(const std::string&)> check = {});

    // The entry text as Latin-1 bytes.
    std::string text() const;

  private:
    void ok();

    std::function<bool(const std::string&)> check_;
    QLineEdit* entry_;
};

struct PersonalData {
    std::string fullname;    // at most 63 characters
    std::string dateofbirth; // as typed, month/day/year
    std::string sex;         // "M", "F" or "U"
};

// Asks a new client's codename over `root` (in the dialog titled `title`), then the personal data
// (date of birth and sex preset from `earlier` where it has them), creates the client's folder and
// record and deletes the client index so that the next load lists the client. The new record, or
// nothing when a dialog was cancelled or the client could not be created.
std::optional<clients::ClientRecord>
CreateNewClient(QWidget* root, const suite::FolderSettings& settings,
                const QString& title = "Creating a new client...",
                const std::optional<clients::ClientRecord>& earlier = std::nullopt);

// Asks the full name, date of birth and biological sex of the client `clientid`, each prompt
// preset with the value given. Nothing when any of the three is cancelled or closed.
std::optional<PersonalData> _getfulldob(QWidget* root, const std::string& clientid,
                                        const std::optional<std::string>& fullname = {},
                                        const std::optional<std::string>& dob = {},
                                        const std::optional<std::string>& sex = {});

// Lets the user pick a client, asks its personal data again, rewrites its record and rebuilds the
// client index. A record that cannot be written is reported in a message box.
void EditClient(QWidget* root, const suite::FolderSettings& settings);

} // namespace gui

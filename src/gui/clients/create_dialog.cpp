/*
 * Asks for a client's data in a chain of modal windows and writes the answers to a client record,
 * new or existing. Creation asks for a codename first, editing lets the user select a client; both
 * then go through the same questions for full name, date of birth and sex. Each step hands back an
 * empty optional when cancelled, which ends the whole run before the record is written. Both entry
 * points pass the settings to SetEdict first and turn to the client index only once the record is
 * written.
 */
#include "gui/clients/create_dialog.hpp"

#include "clients/clientlist.hpp"
#include "clients/edict.hpp"
#include "clients/personal.hpp"
#include "gui/clients/select_dialog.hpp"
#include "gui/widgets/busyprogress.hpp"
#include "gui/widgets/fixfont.hpp"
#include "gui/widgets/latin1.hpp"
#include "platform/names.hpp"
#include "platform/text.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace gui {

namespace {

// Counted in widths of the digit "0" in the list's own font, not in pixels, so the window follows
// the configured font.
constexpr int LIST_CHARACTERS = 70;
constexpr int LIST_LINES = 20;
constexpr int PROMPT_CHARACTERS = 64;
// In bytes of the std::string; a longer name is cut without a message.
constexpr std::size_t MAX_FULLNAME = 63;
constexpr QPoint CODENAME_POSITION{0, 60};

const QString CODENAME_RULES =
    "Enter codename of new client, 1 to 31 characters\n"
    " Must start with alphabetic character, no embedded spaces or punctuation\n\n"
    "Pink background means invalid name (or matches existing name)";

QString path_text(const std::filesystem::path& path) {
    return QString::fromLocal8Bit(path.string());
}

// Shows an entry on the error background while its text is invalid.
void mark(QLineEdit& entry, bool valid) {
    // The normal colour is taken from the application's palette, because the entry's own palette
    // may still hold the pink of an earlier call.
    QPalette palette = entry.palette();
    palette.setColor(QPalette::Base,
                     valid ? QApplication::palette(&entry).color(QPalette::Base) : QColor("pink"));
    entry.setPalette(palette);
}

// "OK" (the default button, so that Return presses it) and "Cancel" in a row.
QHBoxLayout* ok_cancel(QDialog& dialog, const std::function<void()>& ok) {
    // The dialog owns both buttons, while the row has no parent until the caller adds it to a
    // layout. "OK" only runs the given function, which must call accept() itself, so it can refuse
    // and leave the window open; "Cancel" rejects at once.
    auto* ok_button = new QPushButton("OK", &dialog);
    auto* cancel_button = new QPushButton("Cancel", &dialog);
    ok_button->setDefault(true);
    QObject::connect(ok_button, &QPushButton::clicked, &dialog, ok);
    QObject::connect(cancel_button, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(ok_button);
    row->addWidget(cancel_button);
    row->addStretch();
    return row;
}

std::optional<std::string> ask_codename(QWidget* root, const suite::FolderSettings& settings,
                                        const QString& title) {
    // The same lines fill the window's list and yield the IDs that a new codename is checked
    // against. The inner block ends the progress display before the codename window opens.
    std::vector<std::string> lines;
    {
        BusyProgress progress(root);
        lines = makeClist(&progress, 0, settings);
    }
    CodenameWindow window(root, settings, lines);
    window.setWindowTitle(title);
    window.move(CODENAME_POSITION);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.clientid();
}

// Gives "M", "F" or "U", or nothing on "Cancel". Any preset other than "M" or "F", a missing one
// included, makes "Unspecified" the default button, so pressing Return on it gives "U".
std::optional<std::string> ask_sex(QWidget* root, const std::string& clientid,
                                   const std::optional<std::string>& preset) {
    QMessageBox box(root);
    box.setWindowTitle("Entering Client Biological Sex for " + latin1(clientid));
    QPushButton* male = box.addButton("Male", QMessageBox::AcceptRole);
    QPushButton* female = box.addButton("Female", QMessageBox::AcceptRole);
    QPushButton* unspecified = box.addButton("Unspecified", QMessageBox::AcceptRole);
    // As the escape button, "Cancel" also stands for Escape and the close control.
    box.setEscapeButton(box.addButton("Cancel", QMessageBox::RejectRole));
    QPushButton* current = preset == "M" ? male : preset == "F" ? female : unspecified;
    box.setDefaultButton(current);
    box.setText("Current setting is " + current->text());
    box.exec();
    // The three answers share one role, so only the clicked button itself tells them apart.
    if (box.clickedButton() == male)
        return "M";
    if (box.clickedButton() == female)
        return "F";
    if (box.clickedButton() == unspecified)
        return "U";
    return std::nullopt;
}

} // namespace

CodenameWindow::CodenameWindow(QWidget* parent, const suite::FolderSettings& settings,
                               const std::vector<std::string>& lines)
    : QDialog(parent), datapath_(settings.DATAPATH), ids_(clients::existing_ids(lines)),
      list_(new QListWidget(this)), entry_(new QLineEdit(this)) {
    // The list is there to be read: without selection or focus, the keyboard stays with the entry.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    list_->setFont(qfont(settings.FIXFONT));
    // Measured after the font is set, or the size would fit the default font. The scroll bar and
    // both frame edges are added so that they take no room from the 70 characters.
    const QFontMetrics metrics(list_->font());
    list_->setMinimumSize(metrics.horizontalAdvance(QChar('0')) * LIST_CHARACTERS +
                              list_->verticalScrollBar()->sizeHint().width() +
                              2 * list_->frameWidth(),
                          metrics.lineSpacing() * LIST_LINES + 2 * list_->frameWidth());
    for (const auto& line : lines)
        list_->addItem(latin1(line));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(new QLabel(CODENAME_RULES, this));
    layout->addWidget(entry_);
    layout->addLayout(ok_cancel(*this, [this] { ok(); }));
    // Runs on changes only, so the still empty entry opens on the normal background.
    connect(entry_, &QLineEdit::textChanged, this, &CodenameWindow::check);
    entry_->setFocus();
}

void CodenameWindow::check(const QString& text) {
    // The text is checked as typed, without the stripping that ok() does. The index in scroll_to
    // is used as a list row, so the IDs must keep the order of the lines added in the constructor.
    const clients::CodenameCheck result = clients::check_codename(bytes_of(text), ids_);
    if (result.scroll_to)
        list_->scrollToItem(list_->item(static_cast<int>(*result.scroll_to)),
                            QAbstractItemView::PositionAtTop);
    mark(*entry_, result.valid);
}

void CodenameWindow::ok() {
    // Pink is only a hint and does not disable "OK", so the stripped name is checked again here.
    // Each early return keeps the window open with the text as it was.
    const std::string id(platform::strip(bytes_of(entry_->text())));
    if (!clients::check_codename(id, ids_).valid)
        return;
    // A folder of that name may hold a client the index does not list (a sham client, or one
    // added behind the index's back): its record must never be overwritten.
    if (const auto existing = platform::find_path(datapath_ + "/" + id)) {
        QMessageBox::warning(this, windowTitle(),
                             "The folder " + path_text(*existing) +
                                 " exists already.\nPlease enter another codename.");
        return;
    }
    // Set before accept(), because ask_codename reads it as soon as exec() returns.
    clientid_ = id;
    accept();
}

// An empty `check` accepts every text and never colours the entry. The preset is in place before
// the signal is connected, so an invalid one shows on the normal background until it is edited,
// yet ok() still refuses it. The body uses check_, as the parameter has been moved from.
PromptWindow::PromptWindow(QWidget* parent, const QString& title, const QString& preset,
                           std::function<bool(const std::string&)> check)
    : QDialog(parent), check_(std::move(check)), entry_(new QLineEdit(preset, this)) {
    setWindowTitle(title);
    entry_->setMinimumWidth(entry_->fontMetrics().horizontalAdvance(QChar('0')) *
                                PROMPT_CHARACTERS +
                            2 * entry_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(entry_);
    layout->addLayout(ok_cancel(*this, [this] { ok(); }));
    if (check_)
        connect(entry_, &QLineEdit::textChanged, this,
                [this](const QString& text) { mark(*entry_, check_(bytes_of(text))); });
    entry_->setFocus();
}

std::string PromptWindow::text() const { return bytes_of(entry_->text()); }

void PromptWindow::ok() {
    if (check_ && !check_(text()))
        return;
    accept();
}

// Asks the three questions in turn, each starting from the value passed in. Cancelling any of them
// drops the earlier answers too, so a caller gets all three or nothing. Each prompt lives in its
// own block and is gone before the next one opens.
std::optional<PersonalData> _getfulldob(QWidget* root, const std::string& clientid,
                                        const std::optional<std::string>& fullname,
                                        const std::optional<std::string>& dob,
                                        const std::optional<std::string>& sex) {
    PersonalData answers;
    {
        PromptWindow prompt(root, "Entering full name for client ID " + latin1(clientid),
                            latin1(fullname.value_or("")));
        if (prompt.exec() != QDialog::Accepted)
            return std::nullopt;
        // A name of 70 bytes keeps its first 63; a shorter or empty one passes unchanged, since
        // this prompt has no check.
        answers.fullname = prompt.text().substr(0, MAX_FULLNAME);
    }
    {
        PromptWindow prompt(root,
                            "Entering Client Date of Birth (MM/DD/YYYY) for " + latin1(clientid),
                            latin1(dob.value_or("")),
                            [](const std::string& text) { return clients::is_dateofbirth(text); });
        if (prompt.exec() != QDialog::Accepted)
            return std::nullopt;
        answers.dateofbirth = prompt.text();
    }
    const auto code = ask_sex(root, clientid, sex);
    if (!code)
        return std::nullopt;
    answers.sex = *code;
    return answers;
}

std::optional<clients::ClientRecord>
CreateNewClient(QWidget* root, const suite::FolderSettings& settings, const QString& title,
                const std::optional<clients::ClientRecord>& earlier) {
    clients::SetEdict(settings);
    const auto id = ask_codename(root, settings, title);
    if (!id)
        return std::nullopt;
    // Only the date of birth and the sex carry over from the earlier record. The full name starts
    // blank, and without an earlier record so do all the presets.
    std::optional<std::string> dob, sex;
    if (earlier) {
        dob = clients::value_of(*earlier, "client.dateofbirth");
        sex = clients::value_of(*earlier, "client.biologicalsex");
    }
    const auto answers = _getfulldob(root, *id, std::nullopt, dob, sex);
    if (!answers)
        return std::nullopt;
    auto record = clients::CreateNewClientEntry(*id, answers->fullname, answers->dateofbirth,
                                                answers->sex, settings);
    if (!record) {
        // The folder appeared since the codename was checked, or the disk refused the record.
        const auto folder = platform::resolve_path(settings.DATAPATH + "/" + *id);
        QMessageBox::warning(root, title,
                             "Client " + latin1(*id) + " was not created: the folder " +
                                 path_text(folder) +
                                 " already holds a client record or could not be written.");
        return std::nullopt;
    }
    // Reached only with a record created; a cancelled or failed creation returns before it.
    clients::NewClientIndexNeeded(nullptr, settings, false);
    return record;
}

void EditClient(QWidget* root, const suite::FolderSettings& settings) {
    clients::SetEdict(settings);
    auto record = SelectClient(root, 0, settings);
    if (!record)
        return;
    // at() needs the key to be present, so a selected record must carry its client ID. The ID
    // itself is not editable here and only serves the window titles and the warning.
    const std::string id = record->at("client.clientid");
    const auto answers = _getfulldob(root, id, clients::value_of(*record, "client.fullname"),
                                     clients::value_of(*record, "client.dateofbirth"),
                                     clients::value_of(*record, "client.biologicalsex"));
    if (!answers)
        return;
    (*record)["client.fullname"] = answers->fullname;
    (*record)["client.dateofbirth"] = answers->dateofbirth;
    (*record)["client.biologicalsex"] = answers->sex;
    // The whole record goes back: the three answers replace their old values in this local copy,
    // and its other fields are written as they were selected.
    if (!clients::WriteClientFile(*record, settings).ok()) {
        QMessageBox::warning(root, "Editing client",
                             "The record of client " + latin1(id) +
                                 " could not be written; its personal data are unchanged.");
        return;
    }
    // Comes after the write, so that a failed one leaves the index alone. The progress display
    // lasts until the function returns.
    BusyProgress progress(root);
    NewClientIndexNeeded(&progress, settings, true);
}

} // namespace gui

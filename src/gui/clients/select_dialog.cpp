/*
 * Lets the user pick a client from a list of text lines and loads the record behind the chosen
 * line. pick_client builds the lines, looks up the previous client's line and passes both to
 * pick_line, which runs the modal window and returns the chosen text; chosen_client then reads the
 * id back out of that text and loads the record. All of them rely on one field order: the id first
 * when protoflag is 0, otherwise a protocol code and then the id. SelectClient takes the same path
 * without a status text and keeps only the record.
 */
#include "gui/clients/select_dialog.hpp"

#include "clients/clientlist.hpp"
#include "clients/edict.hpp"
#include "gui/widgets/budget.hpp"
#include "gui/widgets/busyprogress.hpp"
#include "gui/widgets/fixfont.hpp"
#include "gui/widgets/latin1.hpp"
#include "platform/names.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <sstream>
#include <vector>

namespace gui {

namespace {

constexpr int LIST_CHARACTERS = 80;
constexpr int TOP_OFFSET = 25;

// Splits at runs of whitespace, so padding between columns gives no empty fields: "A   x1  Name"
// becomes "A", "x1", "Name". A blank line gives an empty vector.
std::vector<std::string> fields_of(const std::string& line) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string field; words >> field;)
        fields.push_back(field);
    return fields;
}

// The folder the clients were listed from: that of the pattern (up to its last separator), else
// the data folder.
std::string folder_in_use(const suite::FolderSettings& settings,
                          const std::optional<std::string>& pattern) {
    if (!pattern)
        return settings.DATAPATH;
    // The search runs backwards, so it stops at the last separator. split.base() points just past
    // that separator, and one less leaves it out: "data/old/c*" gives "data/old". A pattern
    // without a separator means the current folder.
    const auto split = std::find_if(pattern->rbegin(), pattern->rend(), platform::is_separator);
    if (split == pattern->rend())
        return ".";
    return std::string(pattern->begin(), split.base() - 1);
}

// Has three outcomes: an empty choice when the line has no id field, the id alone when it is
// refused or its record cannot be loaded, and the id with its record.
ClientChoice chosen_client(const std::string& line, int protoflag,
                           const suite::FolderSettings& settings, const std::string& folder) {
    const auto fields = fields_of(line);
    const std::size_t id_field = protoflag == 0 ? 0 : 1;
    if (fields.size() <= id_field)
        return {};
    const std::string& id = fields[id_field];
    // The id becomes part of a path below, so it is checked before any file is touched.
    if (!clients::is_safe_clientid(id))
        return {id, std::nullopt};
    const std::string client_folder = folder + "/" + id;
    auto record = clients::GetClientFile(client_folder);
    if (!record)
        return {id, std::nullopt};
    // A record without this entry is given one on disk and then loaded again, so that the caller
    // gets the record as stored. If the update does not succeed, the first copy stays in use.
    if (!record->count("client.xguid")) {
        try {
            if (clients::UpdateClientGUIDEntry(id, settings).ok())
                record = clients::GetClientFile(client_folder);
        } catch (const std::exception&) {
            // The record changed under us; it is returned as it was loaded.
        }
        if (!record)
            return {id, std::nullopt};
    }
    // The protocol code stands only in the list line, so it is added to the record in memory here.
    if (protoflag != 0)
        (*record)["pcode"] = fields[0];
    return {id, std::move(record)};
}

} // namespace

// Matches the typed text against the id field instead of the start of the line, which may hold a
// protocol code. Keys typed within the system's input interval of each other add up: "a" then "b"
// looks for "ab", while after a longer pause "b" starts afresh. The first match from the top is
// selected; without one the selection stays.
void ClientListWidget::keyboardSearch(const QString& search) {
    if (!since_.isValid() || since_.elapsed() > QApplication::keyboardInputInterval())
        typed_.clear();
    since_.start();
    typed_ += search;
    const int id_field = protoflag_ == 0 ? 0 : 1;
    for (int row = 0; row < count(); ++row) {
        const QStringList fields = item(row)->text().split(' ', Qt::SkipEmptyParts);
        if (fields.size() > id_field && fields[id_field].startsWith(typed_, Qt::CaseInsensitive)) {
            setCurrentRow(row);
            return;
        }
    }
}

void SelectClientWindow::pin(const QRect& geometry) {
    pinned_ = geometry;
    snap_back();
}

void SelectClientWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Deferred to the event loop, so that the window is not moved again while this move is still
    // being handled. With the window as context, the call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { snap_back(); });
}

void SelectClientWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    QTimer::singleShot(0, this, [this] { snap_back(); });
}

void SelectClientWindow::snap_back() {
    if (!pinned_)
        return;
    // Resizing and moving raise the events that lead back here; acting only on a difference ends
    // that cycle once the geometry matches.
    if (size() != pinned_->size())
        resize(pinned_->size());
    if (pos() != pinned_->topLeft())
        move(pinned_->topLeft());
}

std::optional<std::string> pick_line(QWidget* root, const QString& title,
                                     const std::vector<std::string>& lines,
                                     const suite::FontSpec& font, int protoflag,
                                     std::optional<int> preselected, const QString& status) {
    SelectClientWindow window(root);
    window.setWindowTitle(title);
    auto* list = new ClientListWidget(&window, protoflag);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFont(qfont(font));
    list->setMinimumWidth(QFontMetrics(list->font()).horizontalAdvance(QChar('0')) *
                              LIST_CHARACTERS +
                          2 * list->frameWidth());
    for (const auto& line : lines)
        list->addItem(latin1(line));
    // Done before the status line is connected to selection changes below, otherwise preselecting
    // a row would hide the status at once.
    if (preselected)
        list->setCurrentRow(*preselected);

    auto* ok = new QPushButton("OK", &window);
    auto* cancel = new QPushButton("Cancel", &window);
    // No default button: the Return key does nothing.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(list, 1);
    if (!status.isEmpty()) {
        // It tells what the last pass did; once the user selects a line, the next one has begun.
        auto* status_line = new QLabel(status, &window);
        status_line->setTextFormat(Qt::PlainText);
        status_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(status_line);
        QObject::connect(list, &QListWidget::itemSelectionChanged, status_line, &QLabel::hide);
    }
    layout->addLayout(buttons);

    // Stays empty when the window is closed by other means than its buttons or a double click,
    // which then counts as a cancel.
    QString pressed;
    QObject::connect(ok, &QPushButton::clicked, &window, [&] {
        pressed = "OK";
        window.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &window, [&] {
        pressed = "Cancel";
        window.reject();
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &window, [&](QListWidgetItem* item) {
        list->setCurrentItem(item);
        pressed = "OK";
        window.accept();
    });

    const SizeBudget budget = budget_of(root);
    const QRect geometry(0, TOP_OFFSET, budget.maxw, budget.maxh - 90);
    window.resize(geometry.size());
    window.move(geometry.topLeft());
    window.pin(geometry);
    list->setFocus();
    window.exec();

    const auto selected = list->selectedItems();
    if (pressed != "OK" || selected.isEmpty())
        return std::nullopt;
    return bytes_of(selected.front()->text());
}

std::optional<clients::ClientRecord>
SelectClient(QWidget* root, int protoflag, const suite::FolderSettings& settings,
             const QString& title, const std::optional<clients::ClientRecord>& prevclient,
             const std::string& prevproto, const std::optional<std::string>& pattern,
             int shamselect) {
    auto choice = pick_client(root, protoflag, settings, title, {}, prevclient, prevproto, pattern,
                              shamselect);
    // Nothing here means cancelled, but the record returned below may be empty too, so callers
    // that must tell the two apart need pick_client.
    if (!choice)
        return std::nullopt;
    return std::move(choice->record);
}

std::optional<ClientChoice> pick_client(QWidget* root, int protoflag,
                                        const suite::FolderSettings& settings, const QString& title,
                                        const QString& status,
                                        const std::optional<clients::ClientRecord>& prevclient,
                                        const std::string& prevproto,
                                        const std::optional<std::string>& pattern, int shamselect) {
    clients::SetEdict(settings);
    std::vector<std::string> lines;
    {
        // The inner block ends the progress display before the selection window opens.
        BusyProgress progress(root);
        lines = makeClist(&progress, protoflag, settings, pattern, shamselect);
    }

    std::optional<int> preselected;
    if (prevclient) {
        const std::string id =
            prevclient->count("client.clientid") ? prevclient->at("client.clientid") : "";
        const std::string name = clients::HIPAA(*prevclient, clients::DEFAULT_DISPLAY_MODE);
        // The line is rebuilt as the list would show it and must match exactly; if the name or
        // protocol differs from the listed one, nothing is preselected.
        const std::string line = protoflag == 0 ? clients::_makecname(id, name)
                                                : clients::_makecline(prevproto, id, name);
        const auto found = std::find(lines.begin(), lines.end(), line);
        if (found != lines.end())
            preselected = static_cast<int>(found - lines.begin());
    }
    const auto line =
        pick_line(root, title, lines, settings.FIXFONT, protoflag, preselected, status);
    if (!line)
        return std::nullopt;
    return chosen_client(*line, protoflag, settings, folder_in_use(settings, pattern));
}

} // namespace gui

// Picking a client among the suite's client archives.
#pragma once

#include "clients/clients.hpp"
#include "suite/settings.hpp"

#include <QWidget>

#include <optional>

namespace gui {

// Lists the archived clients of the archives folder (settings.ARCHIVES) in the client selection
// window, titled "Select client", nothing preselected. The chosen client as a record holding only
// "client.clientid"; nothing for "Cancel", the close control or "OK" without a selection.
std::optional<clients::ClientRecord> SelectArchiveClient(QWidget* root,
                                                         const suite::FolderSettings& settings);

} // namespace gui

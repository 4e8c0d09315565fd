/*
 * Lets the user pick one archived client: the archive folder's lines are read under a progress
 * display, shown for selection, and the chosen line is cut down to its client ID.
 */
#include "gui/clients/archive_dialog.hpp"

#include "clients/archives.hpp"
#include "clients/clientlist.hpp"
#include "clients/edict.hpp"
#include "gui/clients/select_dialog.hpp"
#include "gui/widgets/busyprogress.hpp"

#include <sstream>

namespace gui {

std::optional<clients::ClientRecord> SelectArchiveClient(QWidget* root,
                                                         const suite::FolderSettings& settings) {
    clients::SetEdict(settings);
    std::vector<std::string> lines;
    {
        BusyProgress progress(root);
        lines = archive_client_lines(&progress, clients::localedict().ARCHIVES,
                                     clients::DEFAULT_DISPLAY_MODE);
    }
    const auto line = pick_line(root, "Select client", lines, clients::localedict().FIXFONT, 0);
    if (!line)
        return std::nullopt;
    // The ID is the line's first field up to white space, so "ABC one two" gives "ABC".
    std::istringstream fields(*line);
    std::string clientid;
    fields >> clientid;
    return clients::ClientRecord{{"client.clientid", clientid}};
}

} // namespace gui

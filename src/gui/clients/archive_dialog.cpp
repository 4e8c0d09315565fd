#include "gui/clients/archive_dialog.hpp"

#include "clients/archives.hpp"
#include "clients/clientlist.hpp"
#include "clients/edict.hpp"
#include "gui/clients/select_dialog.hpp"
#include "gui/widgets/busyprogress.hpp"

#include <sstream>

namespace clients {

std::optional<ClientRecord> SelectArchiveClient(QWidget* root,
                                                const suite::FolderSettings& settings) {
    SetEdict(settings);
    std::vector<std::string> lines;
    {
        ui::BusyProgress progress(root);
        lines = archive_client_lines(&progress, localedict().ARCHIVES, DEFAULT_DISPLAY_MODE);
    }
    const auto line = pick_line(root, "Select client", lines, localedict().FIXFONT, 0);
    if (!line)
        return std::nullopt;
    std::istringstream fields(*line);
    std::string clientid;
    fields >> clientid;
    return ClientRecord{{"client.clientid", clientid}};
}

} // namespace clients

#include "clients/edict.hpp"

namespace clients {

namespace {

app::FolderSettings suite_defaults() {
    app::FolderSettings settings;
    settings.DATAPATH = "C:\\Tamrel\\Clients";
    settings.PROGRAMPATH = "C:\\Tamrel";
    settings.FIXFONT = app::FIXFONT;
    return settings;
}

// Dialogs run on the GUI thread only, so the registry's settings need no lock.
app::FolderSettings& current() {
    static app::FolderSettings settings = suite_defaults();
    return settings;
}

} // namespace

const app::FolderSettings& localedict() { return current(); }

void SetEdict(const app::FolderSettings& settings) { current() = settings; }

} // namespace clients

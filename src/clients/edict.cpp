#include "clients/edict.hpp"

namespace clients {

namespace {

suite::FolderSettings suite_defaults() {
    suite::FolderSettings settings;
    settings.DATAPATH = "C:\\Tamrel\\Clients";
    settings.PROGRAMPATH = "C:\\Tamrel";
    settings.FIXFONT = suite::FIXFONT;
    return settings;
}

// Dialogs run on the GUI thread only, so the registry's settings need no lock.
suite::FolderSettings& current() {
    static suite::FolderSettings settings = suite_defaults();
    return settings;
}

} // namespace

const suite::FolderSettings& localedict() { return current(); }

void SetEdict(const suite::FolderSettings& settings) { current() = settings; }

} // namespace clients

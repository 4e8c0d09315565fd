// The folder settings the client registry's dialogs work with: those passed last, so that a
// dialog opened without settings of its own (or reading a folder the caller's settings lack)
// uses the suite's.
#pragma once

#include "suite/settings.hpp"

namespace clients {

// The settings last passed to SetEdict; before that, the suite's install folders (client data in
// "C:\Tamrel\Clients", archives in "C:\Tamrel\Archives", mapped under the suite root elsewhere).
const suite::FolderSettings& localedict();

// Makes `settings` the registry's settings. The dialogs call it with the settings they are given.
void SetEdict(const suite::FolderSettings& settings);

} // namespace clients

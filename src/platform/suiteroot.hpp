// Where the suite keeps its files on this system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The suite's install folder: c:/Tamrel on Windows; elsewhere $TAMREL_ROOT when set and not
// empty, else ~/Tamrel.
std::filesystem::path suite_root();

// Off Windows, a path written for the Windows install folder ("C:\Tamrel\...", any letter case,
// either separator) is moved under suite_root(); the rest of the text is kept as written. Every
// other path, and every path on Windows, comes back unchanged.
std::string from_install_folder(std::string_view path);

} // namespace platform

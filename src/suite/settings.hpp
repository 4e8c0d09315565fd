// The folder settings: where the suite keeps client data and where reports go, read once at
// start-up from the suite's paths file.
#pragma once

#include <optional>
#include <string>

namespace suite {

// A font as a family name and a size in points.
struct FontSpec {
    std::string family;
    int size = 0;
};

// The fixed-pitch font of every list and report.
inline const FontSpec FIXFONT{"Lucida Console", 10};

struct FolderSettings {
    std::string DATAPATH;    // client data folder: one sub-folder per client id
    std::string EXPORTPATH;  // saved reports
    std::string PRINTPATH;   // reports meant for printing
    std::string PROGRAMPATH; // the suite's install folder
    FontSpec FIXFONT;
    // Client archives (ZIP files). The paths file names no such folder: the suite's own one.
    std::string ARCHIVES = "C:\\Tamrel\\Archives";
};

// Reads <suite root>/Preferences/Settings/paths.nin. A line holding "Client_info", "ExportDir" or
// "PrintDir" (tested in that order, exact case, anywhere in the line) sets that folder to the
// text after the line's first "=", trimmed; a later line replaces an earlier one. Nothing when
// the file cannot be read or any of the three folders ends up missing or empty.
std::optional<FolderSettings> get_env();

} // namespace suite

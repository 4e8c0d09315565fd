// Saving a report as a numbered text file in the export or the print folder, any other numbered
// file of a client (the trend chart's picture) by the same rule, and the numbered folders the
// exports write into.
#pragma once

#include "suite/settings.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

// The ordered text lines of a report, without line ends.
using ReportLines = std::vector<std::string>;

struct SaveResult {
    std::string path;  // the file written, or the one that could not be
    std::string error; // why it could not be written; empty on success
    bool ok() const { return error.empty(); }
};

// The name of numbered file n of a kind: folder + "/" + client id + "_" + n (two digits at
// least) + "_" + kind, e.g. "avg.txt".
std::string numbered_name(const std::string& folder, const std::string& clientid, int n,
                          const std::string& kind);

// The name of report number n: numbered_name() of the kind "avg.txt".
std::string report_name(const std::string& folder, const std::string& clientid, int n);

// Writes `bytes` into the first numbered name of the kind in `folder` under which nothing
// exists yet (file or folder, any letter case). The file is created exclusively, so a save never
// replaces anything, also when another program saves at the same moment. A failed write leaves
// no file. A client id that is not one safe path component is refused.
SaveResult save_numbered(const std::string& folder, const std::string& clientid,
                         const std::string& kind, const std::string& bytes);

// Creates the first numbered folder of the kind in `folder` (numbered_name(), e.g. "edf" for
// <id>_00_edf) under which nothing exists yet (file or folder, any letter case). The folder is
// made exclusively, as save_numbered() makes its files, so an export never writes into a folder
// that was there before, also when another program makes one at the same moment. A client id
// that is not one safe path component is refused.
SaveResult make_numbered_folder(const std::string& folder, const std::string& clientid,
                                const std::string& kind);

// The full path of `path` on this system, as the user finds it there (`path` itself when the
// system cannot tell).
std::string full_path(const std::string& path);

// Writes `lines` joined by line ends, none after the last, as the client's next report
// (save_numbered() of the kind "avg.txt") in PRINTPATH when `how` is not 0, else EXPORTPATH.
SaveResult saveit(const std::string& clientid, const ReportLines& lines,
                  const suite::FolderSettings& settings, int how);

} // namespace app

// The temporary files of PendingFile: their names, the clearing of those that a process ended
// part-way left behind, and their removal when a stop signal ends the process.
//
// A temporary file is named ".tamrel-<host>-<process id>-<n>.partial": short whatever the
// target's name (so it fits wherever the target's name fits), starting with "." (the suite's
// listings never show it) and never ending like a recording or a report, so nothing takes it for
// one. The host and process id tell whose it is: a process that was killed outright (SIGKILL,
// power loss) leaves its file, and the next PendingFile made in that folder on the same machine
// removes it once that process is gone. SIGINT and SIGTERM, where they would end the process,
// first remove every temporary file the process is writing (not on Windows, where the next
// PendingFile clears them as above).
#pragma once

#include <filesystem>

namespace platform {

// A name for a new temporary file in `folder`, never given before by this process.
std::filesystem::path partial_name(const std::filesystem::path& folder);

// Removes from `folder` the temporary files of this machine's processes that are gone.
void clear_partial_leftovers(const std::filesystem::path& folder);

// Removes from `folder` the temporary folders (a dataset being written) of this machine's
// processes that are gone, with everything in them. A stop signal leaves such a folder behind.
void clear_partial_folders(const std::filesystem::path& folder);

// Keeps `temp` (which must stay where it is until forgotten) among the files a stop signal
// removes, and has the stop signals that would end the process remove them first. False when too
// many files are being written at once to keep another: the file is then only cleared as a
// leftover.
bool remember_partial(const std::filesystem::path& temp);
void forget_partial(const std::filesystem::path& temp);

} // namespace platform

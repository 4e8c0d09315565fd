// Files that must not replace anything: created only where nothing is, also under a race.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Creates `path` exclusively (never over an existing entry, also when another program creates
// it at the same moment), writes all of `bytes` in binary and makes them durable. Returns 0, or
// the errno value that says why not: EEXIST when something was there first. A file this call
// made but could not fill is removed again.
int write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Writes all of `bytes` to the open file `fd` and makes them durable (fsync, or _commit on
// Windows); false, with errno telling why, when it could not.
bool write_durably(int fd, std::string_view bytes);

} // namespace platform

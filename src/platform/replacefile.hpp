// Replacing a file without a moment in which it is missing, empty or half-written, and without
// changing anything about it but its content.
#pragma once

#include "platform/outcome.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Writes `content` to a temporary file beside `target` (its name followed by `temp_suffix`),
// flushes it to the disk and only when all of it was written renames it over `target` in one
// step, then flushes the folder. `text` writes line feeds as the system's text files end lines.
// - A target that is a symbolic link is replaced where the link leads, when that lies inside
//   `links_within` (the shared folder the target belongs to); the link stays. A link that leads
//   out of that folder, or to no file, is refused and nothing is written (see links.hpp).
// - The new file gets the old one's permission bits (and its owner and group, where the process
//   may give them); on Windows its attributes.
// - A target that is no regular file (a folder, device, FIFO or socket) is left as it is.
// - A target that may not be written (no write permission for this process, or no write bit at
//   all, which marks a file read-only even for an administrator) is left as it is.
// On any failure (failed, with the reason) `target` is left as it was and a temporary file this
// call made is removed.
Result replace_file(const std::filesystem::path& target, std::string_view temp_suffix,
                    std::string_view content, bool text, const std::filesystem::path& links_within);

} // namespace platform

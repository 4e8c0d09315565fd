// Replacing a file without a moment in which it is missing, empty or half-written.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Writes `content` to `temp` (a path in the same folder as `target`), flushes and closes it, and
// only when all of it was written renames it over `target` in one step. `text` writes line feeds
// as the system's text files end lines. On any failure `target` is left as it was, a temporary
// file this call made is removed, and the result is false.
bool replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                  std::string_view content, bool text);

} // namespace platform

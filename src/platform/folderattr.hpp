// The Windows hidden and system attribute bits of a folder, which mark the suite's sham clients.
// Off Windows they are read from the "user.DOSATTRIB" extended attribute that file servers keep
// for Windows clients; where it is absent no bit is set.
#pragma once

#include "platform/outcome.hpp"

#include <filesystem>

namespace platform {

constexpr unsigned ATTRIBUTE_HIDDEN = 2;
constexpr unsigned ATTRIBUTE_SYSTEM = 4;

// The attribute bits of `folder`; 0 when they cannot be read.
unsigned folder_attributes(const std::filesystem::path& folder);

// Sets the attribute bits of `folder` (for building suite folders); failed, with the system's
// reason, when the system or the file system cannot keep them.
Result set_folder_attributes(const std::filesystem::path& folder, unsigned bits);

} // namespace platform

#include "platform/folderattr.hpp"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <string>
#endif

namespace platform {

#ifdef _WIN32

unsigned folder_attributes(const std::filesystem::path& folder) {
    const DWORD bits = GetFileAttributesW(folder.c_str());
    return bits == INVALID_FILE_ATTRIBUTES ? 0 : static_cast<unsigned>(bits);
}

Result set_folder_attributes(const std::filesystem::path& folder, unsigned bits) {
    if (SetFileAttributesW(folder.c_str(), bits | FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {};
    return not_done(Outcome::failed,
                    std::system_category().message(static_cast<int>(GetLastError())));
}

#else

namespace {

const char* const DOSATTRIB = "user.DOSATTRIB";

} // namespace

// The attribute starts with the bits as "0x" and hexadecimal digits, ended by NUL; newer servers
// put a binary block after that NUL, which holds nothing needed here.
unsigned folder_attributes(const std::filesystem::path& folder) {
    const ssize_t size = getxattr(folder.c_str(), DOSATTRIB, nullptr, 0);
    if (size <= 0)
        return 0;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t read = getxattr(folder.c_str(), DOSATTRIB, value.data(), value.size());
    if (read <= 0)
        return 0;
    value.resize(static_cast<std::size_t>(read)); // c_str() ends it with NUL in any case
    unsigned bits = 0;
    if (std::sscanf(value.c_str(), "0x%x", &bits) != 1)
        return 0;
    return bits;
}

Result set_folder_attributes(const std::filesystem::path& folder, unsigned bits) {
    char value[16];
    const int length = std::snprintf(value, sizeof value, "0x%x", bits);
    if (setxattr(folder.c_str(), DOSATTRIB, value, static_cast<std::size_t>(length) + 1, 0) == 0)
        return {};
    return not_done(Outcome::failed, std::generic_category().message(errno));
}

#endif

} // namespace platform

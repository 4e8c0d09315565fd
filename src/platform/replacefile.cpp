#include "platform/replacefile.hpp"

#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace platform {

namespace {

bool write_whole(const fs::path& temp, std::string_view content, bool text) {
    const auto mode =
        std::ios::out | std::ios::trunc | (text ? std::ios::openmode{} : std::ios::binary);
    std::ofstream out(temp, mode);
    if (!out)
        return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    const bool written = out.good();
    out.close();
    return written && !out.fail();
}

bool rename_over(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    // A plain rename refuses an existing target on Windows; this move replaces it in one step.
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
#endif
}

} // namespace

bool replace_file(const fs::path& target, const fs::path& temp, std::string_view content,
                  bool text) {
    std::error_code ec;
    // Never write through something that is not a plain file: a folder or link sitting at the
    // temporary name belongs to someone else and must be neither used nor removed.
    const auto existing = fs::symlink_status(temp, ec).type();
    if (existing != fs::file_type::not_found && existing != fs::file_type::regular)
        return false;
    if (write_whole(temp, content, text) && rename_over(temp, target))
        return true;
    fs::remove(temp, ec);
    return false;
}

} // namespace platform

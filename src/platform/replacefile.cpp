#include "platform/replacefile.hpp"

#include "platform/links.hpp"
#include "platform/newfile.hpp"

#include <algorithm>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace platform {

namespace {

Result failure(std::string reason) { return not_done(Outcome::failed, std::move(reason)); }

// A failure once the temporary file was made: it goes again.
Result failure_after(const fs::path& temp, std::string reason) {
    std::error_code ec;
    fs::remove(temp, ec);
    return failure(std::move(reason));
}

// A folder or link sitting at the temporary name belongs to someone else and must be neither
// used nor removed.
bool temp_is_free(const fs::path& temp) {
    std::error_code ec;
    const auto existing = fs::symlink_status(temp, ec).type();
    return existing == fs::file_type::not_found || existing == fs::file_type::regular;
}

#ifdef _WIN32

std::string last_error() {
    return std::system_category().message(static_cast<int>(GetLastError()));
}

// Text files end their lines with CR LF here.
std::string with_crlf(std::string_view content) {
    std::string out;
    out.reserve(content.size() + content.size() / 16);
    for (const char c : content) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool write_flushed(const fs::path& temp, std::string_view content, std::string& reason) {
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = last_error();
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < content.size();) {
        DWORD wrote = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1 << 30));
        ok = WriteFile(file, content.data() + done, want, &wrote, nullptr) != 0;
        done += wrote;
    }
    ok = ok && FlushFileBuffers(file) != 0;
    if (!ok)
        reason = last_error();
    CloseHandle(file);
    return ok;
}

Result replace_at(const fs::path& where, const fs::path& temp, std::string_view content,
                  bool text) {
    const DWORD old = GetFileAttributesW(where.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY))
        return failure(std::system_category().message(ERROR_ACCESS_DENIED));
    std::string reason;
    if (!write_flushed(temp, text ? with_crlf(content) : std::string(content), reason))
        return failure_after(temp, reason);
    // The hidden, system and archive bits of the old file carry over.
    if (old != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(temp.c_str(), old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                FILE_ATTRIBUTE_ARCHIVE));
    // A plain rename refuses an existing target on Windows; this move replaces it in one step
    // and returns only once it is on the disk.
    if (!MoveFileExW(temp.c_str(), where.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failure_after(temp, last_error());
    return {};
}

#else

std::string errno_text(int error) { return std::generic_category().message(error); }

// The file's mode and owner, when it exists; false with the reason when it may not be written.
struct Existing {
    bool found = false;
    struct stat info {};
};

bool writable(const fs::path& where, Existing& existing, std::string& reason) {
    if (::stat(where.c_str(), &existing.info) != 0) {
        if (errno == ENOENT)
            return true;
        reason = errno_text(errno);
        return false;
    }
    existing.found = true;
    if (::access(where.c_str(), W_OK) != 0) {
        reason = errno_text(errno);
        return false;
    }
    if ((existing.info.st_mode & 0222) == 0) {
        reason = errno_text(EACCES);
        return false;
    }
    return true;
}

bool write_flushed(const fs::path& temp, std::string_view content, const Existing& existing,
                   std::string& reason) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                          existing.found ? (existing.info.st_mode & 07777) : 0666);
    if (fd < 0) {
        reason = errno_text(errno);
        return false;
    }
    if (existing.found) {
        // The owner first: a change of owner clears the set-id bits that the mode then restores.
        // Only an administrator may give a file away; for anyone else it stays theirs.
        if (::fchown(fd, existing.info.st_uid, existing.info.st_gid) != 0)
            static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), existing.info.st_gid));
        ::fchmod(fd, existing.info.st_mode & 07777);
    }
    const Result written = write_durably(fd, content);
    reason = written.reason;
    if (::close(fd) != 0 && written.ok()) {
        reason = errno_text(errno);
        return false;
    }
    return written.ok();
}

Result replace_at(const fs::path& where, const fs::path& temp, std::string_view content, bool) {
    Existing existing;
    std::string reason;
    if (!writable(where, existing, reason))
        return failure(reason);
    if (!write_flushed(temp, content, existing, reason))
        return failure_after(temp, reason);
    if (::rename(temp.c_str(), where.c_str()) != 0)
        return failure_after(temp, errno_text(errno));
    // The rename is on the disk only once the folder that holds it is.
    flush_folder(where.parent_path());
    return {};
}

#endif

} // namespace

Result replace_file(const fs::path& target, std::string_view temp_suffix, std::string_view content,
                    bool text, const fs::path& links_within) {
    const LinkFollowed followed = follow_link_within(target, links_within);
    if (!followed.where)
        return failure("it " + followed.refusal + "; nothing was written through it");
    const fs::path& where = *followed.where;
    // Only a file is replaced: a folder, device, FIFO or socket at the name (or where its link
    // leads) is not the caller's to remove.
    std::error_code ec;
    const auto type = fs::status(where, ec).type();
    if (type != fs::file_type::not_found && type != fs::file_type::regular)
        return failure("not a regular file");
    fs::path temp = where;
    temp += std::string(temp_suffix);
    if (!temp_is_free(temp))
        return failure("the temporary name " + temp.string() + " is taken");
    return replace_at(where, temp, content, text);
}

} // namespace platform

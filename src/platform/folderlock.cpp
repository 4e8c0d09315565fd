#include "platform/folderlock.hpp"

#include "platform/links.hpp"

#include <optional>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// How often a waiting taker asks again.
constexpr std::chrono::milliseconds RETRY{20};

namespace fs = std::filesystem;

std::string timed_out(const fs::path& folder) {
    return "another program kept " + folder.string() + " locked";
}

// What the lock file of a folder should be, and what to do about anything else.
const std::string REMEDY = "; remove it, and the next write makes a plain lock file there";

std::string kind_of(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::block:
    case fs::file_type::character:
        return "a device";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "not a regular file";
    }
}

std::string not_a_file(const fs::path& name, fs::file_type type) {
    return "the lock file " + name.string() + " is " + kind_of(type) + REMEDY;
}

// The file to lock in `folder`: its lock file, or where a link in its place leads inside the
// folder. Nothing, with `why`, when the name holds a link out of the folder or to no file, or
// anything but a regular file: a FIFO, device or socket is never opened, as opening one may
// wait for a peer or act on a device.
std::optional<fs::path> lock_file_of(const fs::path& folder, std::string& why) {
    const fs::path name = folder / LOCK_FILE_NAME;
    LinkFollowed followed = follow_link_within(name, folder);
    if (!followed.where) {
        why = "the lock file " + name.string() + " " + followed.refusal + REMEDY;
        return std::nullopt;
    }
    std::error_code ec;
    const auto type = fs::symlink_status(*followed.where, ec).type();
    if (type != fs::file_type::not_found && type != fs::file_type::regular) {
        why = not_a_file(name, type);
        return std::nullopt;
    }
    return std::move(followed.where);
}

} // namespace

#ifdef _WIN32

std::unique_ptr<FolderLock> FolderLock::take(const std::filesystem::path& folder,
                                             std::chrono::milliseconds patience, std::string& why) {
    const auto file = lock_file_of(folder, why);
    if (!file)
        return nullptr;
    // Every taker may open the file; the byte-range lock is what only one holds.
    HANDLE handle = CreateFileW(file->c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = std::system_category().message(static_cast<int>(GetLastError()));
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        why = not_a_file(folder / LOCK_FILE_NAME, fs::file_type::unknown);
        CloseHandle(handle);
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &whole))
            return std::unique_ptr<FolderLock>(new FolderLock(handle));
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
            why = error == ERROR_LOCK_VIOLATION
                      ? timed_out(folder)
                      : std::system_category().message(static_cast<int>(error));
            CloseHandle(handle);
            return nullptr;
        }
        std::this_thread::sleep_for(RETRY);
    }
}

FolderLock::~FolderLock() { CloseHandle(static_cast<HANDLE>(handle_)); }

#else

std::unique_ptr<FolderLock> FolderLock::take(const std::filesystem::path& folder,
                                             std::chrono::milliseconds patience, std::string& why) {
    const auto file = lock_file_of(folder, why);
    if (!file)
        return nullptr;
    // The lock file is never written, only locked, so reading is all it is opened for: a lock
    // file another user made stays usable by everyone who may read it. The name is a resolved
    // one, so a link planted there since is not followed; and the open never blocks, so a FIFO
    // planted there since cannot keep it waiting.
    const int fd =
        ::open(file->c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        why = std::generic_category().message(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = not_a_file(folder / LOCK_FILE_NAME,
                         S_ISFIFO(info.st_mode) ? fs::file_type::fifo : fs::file_type::unknown);
        ::close(fd);
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return std::unique_ptr<FolderLock>(new FolderLock(fd));
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            why = error == EWOULDBLOCK ? timed_out(folder) : std::generic_category().message(error);
            ::close(fd);
            return nullptr;
        }
        std::this_thread::sleep_for(RETRY);
    }
}

FolderLock::~FolderLock() { ::close(fd_); }

#endif

} // namespace platform

#include "platform/folderlock.hpp"

#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// How often a waiting taker asks again.
constexpr std::chrono::milliseconds RETRY{20};

std::string timed_out(const std::filesystem::path& folder) {
    return "another program kept " + folder.string() + " locked";
}

} // namespace

#ifdef _WIN32

std::unique_ptr<FolderLock> FolderLock::take(const std::filesystem::path& folder,
                                             std::chrono::milliseconds patience, std::string& why) {
    // Every taker may open the file; the byte-range lock is what only one holds.
    HANDLE handle = CreateFileW((folder / LOCK_FILE_NAME).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = std::system_category().message(static_cast<int>(GetLastError()));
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
    // The lock file is never written, only locked, so reading is all it is opened for: a lock
    // file another user made stays usable by everyone who may read it. A link planted in its
    // place is not followed.
    const int fd = ::open((folder / LOCK_FILE_NAME).c_str(),
                          O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        why = std::generic_category().message(errno);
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

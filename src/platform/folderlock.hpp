// One writer at a time in a shared folder: an exclusive lock that the system holds on a lock file
// inside the folder for as long as this object lives, and drops when the process ends, however
// it ends. Every copy of the program, on this machine or another one sharing the folder, takes
// it before it changes what lives there.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

// The name of the lock file inside a locked folder.
inline constexpr const char* LOCK_FILE_NAME = "Clients.lock";

class FolderLock {
  public:
    // Takes the lock of `folder`, waiting up to `patience` while another holder has it. Nothing
    // when it could not be taken in time or the lock file cannot be opened; `why` then says so in
    // the system's words. The lock file must be a regular file, or a link to one inside the
    // folder (see links.hpp); anything else is refused at once, and `why` says what is there and
    // what to do.
    static std::unique_ptr<FolderLock> take(const std::filesystem::path& folder,
                                            std::chrono::milliseconds patience, std::string& why);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
#ifdef _WIN32
    explicit FolderLock(void* handle) : handle_(handle) {}
    void* handle_;
#else
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
#endif
};

} // namespace platform

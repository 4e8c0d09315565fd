#include "platform/newfile.hpp"

#include "platform/partialfiles.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <cstdio>
#include <unistd.h>
#endif

namespace platform {

namespace {

#ifdef _WIN32
int open_new(const std::filesystem::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int sync_file(int fd) { return _commit(fd); }
#else
int open_new(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int sync_file(int fd) { return ::fsync(fd); }
#endif

std::string errno_text(int error) { return std::generic_category().message(error); }

// Writes all of `bytes` to `fd`; false, with errno telling why, when it could not.
bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

Result failed_with(int error) {
    return not_done(error == EEXIST ? Outcome::exists : Outcome::failed, errno_text(error));
}

// Gives the closed file `from` the name `to` in one step, never over an entry that has that
// name.
#ifdef _WIN32
Result name_exclusively(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing target.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = GetLastError();
    return not_done(error == ERROR_ALREADY_EXISTS ? Outcome::exists : Outcome::failed,
                    std::system_category().message(static_cast<int>(error)));
}
#else
Result name_exclusively(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // File systems without the exclusive rename say so; a hard link is exclusive as well.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return failed_with(errno);
#endif
    if (::link(from.c_str(), to.c_str()) != 0)
        return failed_with(errno);
    ::unlink(from.c_str());
    return {};
}
#endif

} // namespace

Result write_durably(int fd, std::string_view bytes) {
    if (!write_all(fd, bytes) || sync_file(fd) != 0)
        return failed_with(errno);
    return {};
}

Result write_new_file(const std::filesystem::path& path, std::string_view bytes, Flush flush) {
    const int fd = open_new(path);
    if (fd < 0)
        return failed_with(errno);
    Result result;
    if (flush == Flush::now)
        result = write_durably(fd, bytes);
    else if (!write_all(fd, bytes))
        result = failed_with(errno);
    if (::close(fd) != 0 && result.ok())
        result = failed_with(errno);
    if (!result.ok()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return result;
}

#ifdef _WIN32
void flush_folder(const std::filesystem::path&) {}
#else
void flush_folder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    static_cast<void>(::fsync(fd));
    ::close(fd);
}
#endif

#ifdef __linux__
Result flush_tree(const std::filesystem::path& root) {
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed_with(errno);
    Result result;
    if (::syncfs(fd) != 0)
        result = failed_with(errno);
    ::close(fd);
    return result;
}
#else
namespace {

Result flush_file(const std::filesystem::path& path) {
#ifdef _WIN32
    const int fd = _wopen(path.c_str(), _O_RDWR | _O_BINARY);
#else
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
#endif
    if (fd < 0)
        return failed_with(errno);
    Result result;
    if (sync_file(fd) != 0)
        result = failed_with(errno);
    ::close(fd);
    return result;
}

} // namespace

Result flush_tree(const std::filesystem::path& root) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec))
            flush_folder(it->path());
        else if (Result flushed = flush_file(it->path()); !flushed.ok())
            return flushed;
    }
    if (ec)
        return not_done(Outcome::failed, ec.message());
    flush_folder(root);
    return {};
}
#endif

namespace {

// Writes go to the disk in pieces of about this size.
constexpr std::size_t GATHER = 256 * 1024;
// Temporary names tried before giving up: each is new, so only another program's files that
// carry this process's number can be in the way.
constexpr int NAME_TRIES = 100;

} // namespace

std::unique_ptr<PendingFile> PendingFile::create(const std::filesystem::path& target,
                                                 std::string& reason, Flush flush) {
    const std::filesystem::path folder = target.parent_path();
    clear_partial_leftovers(folder);
    // The exclusive open keeps clear of anything already there: a name taken, the next one.
    for (int tried = 0; tried < NAME_TRIES; ++tried) {
        std::unique_ptr<PendingFile> file(new PendingFile(partial_name(folder), target));
        file->fd_ = open_new(file->temp_);
        file->flush_ = flush;
        if (file->fd_ >= 0)
            return file;
        const int error = errno;
        file->forget_temp();
        file->done_ = true; // nothing of ours to remove
        if (error != EEXIST) {
            reason = errno_text(error);
            return nullptr;
        }
    }
    reason = errno_text(EEXIST);
    return nullptr;
}

// The name is remembered before the file is made, so that a stop signal at any moment after
// finds it.
PendingFile::PendingFile(std::filesystem::path temp, std::filesystem::path target)
    : fd_(-1), temp_(std::move(temp)), target_(std::move(target)),
      remembered_(remember_partial(temp_)) {}

PendingFile::~PendingFile() {
    if (!done_)
        fail({});
}

void PendingFile::forget_temp() {
    if (remembered_)
        forget_partial(temp_);
    remembered_ = false;
}

bool PendingFile::fail(std::string reason) {
    reason_ = std::move(reason);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    forget_temp();
    done_ = true;
    return false;
}

bool PendingFile::write_gathered() {
    if (!write_all(fd_, gathered_))
        return fail(errno_text(errno));
    gathered_.clear();
    return true;
}

bool PendingFile::append(std::string_view bytes) {
    if (done_)
        return false;
    gathered_.append(bytes);
    return gathered_.size() < GATHER || write_gathered();
}

bool PendingFile::finish() {
    if (done_ || !write_gathered())
        return false;
    if (flush_ == Flush::now && sync_file(fd_) != 0)
        return fail(errno_text(errno));
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0)
        return fail(errno_text(errno));
    const Result named = name_exclusively(temp_, target_);
    if (!named.ok())
        return fail(named.reason);
    forget_temp();
    done_ = true;
    if (flush_ == Flush::now)
        flush_folder(target_.parent_path());
    return true;
}

} // namespace platform

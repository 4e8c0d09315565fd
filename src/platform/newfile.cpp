#include "platform/newfile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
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

} // namespace

bool write_durably(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return sync_file(fd) == 0;
}

int write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = open_new(path);
    if (fd < 0)
        return errno;
    const bool written = write_durably(fd, bytes);
    const int write_errno = errno;
    const bool closed = ::close(fd) == 0;
    if (written && closed)
        return 0;
    const int error = written ? errno : write_errno;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return error;
}

} // namespace platform

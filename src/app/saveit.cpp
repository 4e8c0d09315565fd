#include "app/saveit.hpp"

#include "clients/clients.hpp"
#include "platform/names.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace app {

namespace {

#ifdef _WIN32
constexpr std::string_view LINE_END = "\r\n";
constexpr int EXCLUSIVE_CREATE = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
#else
constexpr std::string_view LINE_END = "\n";
constexpr int EXCLUSIVE_CREATE = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
#endif

std::string joined(const ReportLines& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += LINE_END;
        text += lines[i];
    }
    return text;
}

// Writes all of `text` and makes it durable; errno tells why when it could not.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const auto written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return ::fsync(fd) == 0;
}

} // namespace

std::string numbered_name(const std::string& folder, const std::string& clientid, int n,
                          const std::string& kind) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", n);
    return folder + "/" + clientid + "_" + number + "_" + kind;
}

std::string report_name(const std::string& folder, const std::string& clientid, int n) {
    return numbered_name(folder, clientid, n, "avg.txt");
}

SaveResult save_numbered(const std::string& folder, const std::string& clientid,
                         const std::string& kind, const std::string& bytes) {
    if (!clients::is_safe_clientid(clientid))
        return {numbered_name(folder, clientid, 0, kind),
                "the client id cannot be part of a file name"};
    for (int n = 0;; ++n) {
        const std::string name = numbered_name(folder, clientid, n, kind);
        if (platform::find_path(name))
            continue;
        const std::string path = platform::resolve_path(name).string();
        const int fd = ::open(path.c_str(), EXCLUSIVE_CREATE, 0666);
        if (fd < 0 && errno == EEXIST)
            continue; // taken since the look-up: by another program saving at the same time
        if (fd < 0)
            return {name, std::strerror(errno)};
        const bool written = write_all(fd, bytes);
        const int write_errno = errno;
        const bool closed = ::close(fd) == 0;
        if (written && closed)
            return {name, {}};
        const std::string reason = std::strerror(written ? errno : write_errno);
        ::unlink(path.c_str());
        return {name, reason};
    }
}

SaveResult saveit(const std::string& clientid, const ReportLines& lines,
                  const suite::FolderSettings& settings, int how) {
    const std::string& folder = how != 0 ? settings.PRINTPATH : settings.EXPORTPATH;
    return save_numbered(folder, clientid, "avg.txt", joined(lines));
}

} // namespace app

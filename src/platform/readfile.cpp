#include "platform/readfile.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

std::string why_unreadable(const std::filesystem::path& path, bool folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec)
        return ec.message();
    if (folder && !fs::is_directory(status))
        return "not a folder";
    if (!folder && !fs::is_regular_file(status))
        return "not a regular file";
    if (folder) {
        fs::directory_iterator listing(path, ec);
        return ec ? ec.message() : "it cannot be listed";
    }
    errno = 0;
    std::ifstream probe(path, std::ios::binary);
    if (!probe && errno != 0)
        return std::generic_category().message(errno);
    return "it cannot be read";
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::size_t limit,
                                           std::string* why) {
    const auto unreadable = [&]() -> std::optional<std::string> {
        if (why)
            *why = why_unreadable(path);
        return std::nullopt;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return unreadable();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return unreadable();
    std::string bytes;
    if (limit == std::string::npos) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        bytes.resize(limit);
        in.read(bytes.data(), static_cast<std::streamsize>(limit));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return unreadable(); // opened but not readable
    return bytes;
}

#ifdef _WIN32

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path) {
    // Others may go on reading, writing or deleting the file; we only read it.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    // A folder does not open without backup semantics; a pipe, console or other device does,
    // and its reads could wait for ever: only files on disk are read.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(handle));
}

ReadOnlyFile::~ReadOnlyFile() { CloseHandle(static_cast<HANDLE>(handle_)); }

std::size_t ReadOnlyFile::read_at(std::uint64_t offset, char* into, std::size_t count) const {
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED at{};
        const std::uint64_t from = offset + done;
        at.Offset = static_cast<DWORD>(from & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(static_cast<HANDLE>(handle_), into + done, want, &got, &at) || got == 0)
            break;
        done += got;
    }
    return done;
}

std::optional<std::uint64_t> ReadOnlyFile::size() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(static_cast<HANDLE>(handle_), &size))
        return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

#else

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path) {
    // Opening a FIFO blocks until a writer comes, and a device or socket may never end: the
    // open does not wait, and what it opened is asked before anything is read. Only regular
    // files are read; a folder holds no bytes either. The flag does not change how a regular
    // file reads.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(fd));
}

ReadOnlyFile::~ReadOnlyFile() { ::close(fd_); }

std::size_t ReadOnlyFile::read_at(std::uint64_t offset, char* into, std::size_t count) const {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd_, into + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::optional<std::uint64_t> ReadOnlyFile::size() const {
    struct stat info;
    if (::fstat(fd_, &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

#endif

std::uint64_t PositionedBuf::here() const {
    return window_start_ + static_cast<std::uint64_t>(gptr() - eback());
}

void PositionedBuf::jump(std::uint64_t position) {
    const std::uint64_t held = static_cast<std::uint64_t>(egptr() - eback());
    if (position >= window_start_ && position - window_start_ <= held) {
        setg(eback(), eback() + (position - window_start_), egptr());
        return;
    }
    window_start_ = position;
    setg(window_.data(), window_.data(), window_.data());
}

bool PositionedBuf::refill() {
    window_start_ = here();
    const std::size_t got = file_.read_at(window_start_, window_.data(), WINDOW);
    setg(window_.data(), window_.data(), window_.data() + got);
    return got != 0;
}

int PositionedBuf::sync() {
    window_start_ = here();
    setg(window_.data(), window_.data(), window_.data());
    return 0;
}

PositionedBuf::int_type PositionedBuf::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!refill())
        return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

std::streamsize PositionedBuf::xsgetn(char_type* into, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        const std::streamsize held = std::min<std::streamsize>(count - done, egptr() - gptr());
        if (held > 0) {
            std::copy(gptr(), gptr() + held, into + done);
            setg(eback(), gptr() + held, egptr());
            done += held;
            continue;
        }
        const auto left = static_cast<std::size_t>(count - done);
        if (left >= WINDOW) {
            // Large reads bypass the window.
            const std::uint64_t from = here();
            const std::size_t got = file_.read_at(from, into + done, left);
            done += static_cast<std::streamsize>(got);
            window_start_ = from + got;
            setg(window_.data(), window_.data(), window_.data());
            break;
        }
        if (!refill())
            break;
    }
    return done;
}

PositionedBuf::pos_type PositionedBuf::seekoff(off_type offset, std::ios_base::seekdir dir,
                                               std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0)
        return pos_type(off_type(-1));
    std::int64_t base = 0;
    if (dir == std::ios_base::cur) {
        base = static_cast<std::int64_t>(here());
    } else if (dir == std::ios_base::end) {
        const auto size = file_.size();
        if (!size)
            return pos_type(off_type(-1));
        base = static_cast<std::int64_t>(*size);
    }
    const std::int64_t target = base + offset;
    if (target < 0)
        return pos_type(off_type(-1));
    jump(static_cast<std::uint64_t>(target));
    return pos_type(target);
}

PositionedBuf::pos_type PositionedBuf::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

FileInput::FileInput(const std::filesystem::path& path)
    : std::istream(nullptr), file_(ReadOnlyFile::open(path)) {
    if (file_) {
        buf_ = std::make_unique<PositionedBuf>(*file_);
        rdbuf(buf_.get());
    } else {
        setstate(std::ios_base::failbit);
    }
}

} // namespace platform

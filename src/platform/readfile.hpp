// Input files opened read-only and read at named offsets. Every read says where it starts, so a
// reader that jumps from block head to block head costs one small read per head instead of a
// refill of a stream buffer per seek, and a file that shrinks under an open reader gives short
// reads, never a fault.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>

namespace platform {

// Why `path` cannot be read as a regular file (or, with `folder`, listed as a folder), in the
// system's words, for a failure message.
std::string why_unreadable(const std::filesystem::path& path, bool folder = false);

// The bytes of the regular file `path`, its first `limit` of them at most, or nothing when it
// cannot be read, with why_unreadable() in `why` when given. A folder, which opens on some
// systems, holds no bytes to read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path,
                                           std::size_t limit = std::string::npos,
                                           std::string* why = nullptr);

class ReadOnlyFile {
  public:
    // Nothing when `path` cannot be opened for reading or is no regular file (a FIFO, device,
    // socket or folder), found without waiting on it. Never opened for writing.
    static std::unique_ptr<ReadOnlyFile> open(const std::filesystem::path& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Reads up to `count` bytes at `offset` into `into`; returns how many were read, fewer at
    // the end of the file or on a read error.
    std::size_t read_at(std::uint64_t offset, char* into, std::size_t count) const;

    // The file's size now; nothing when it cannot be asked.
    std::optional<std::uint64_t> size() const;

  private:
#ifdef _WIN32
    explicit ReadOnlyFile(void* handle) : handle_(handle) {}
    void* handle_;
#else
    explicit ReadOnlyFile(int fd) : fd_(fd) {}
    int fd_;
#endif
};

// A stream buffer over a ReadOnlyFile. Small reads are served from a window of the file read
// with one positioned read, and a seek that lands inside the window keeps it: walking the block
// heads of a file costs one read per window, not one per head. Reads larger than the window go
// straight from the file into the caller's memory.
class PositionedBuf : public std::streambuf {
  public:
    // The window is taken here, where running out of memory throws to the caller: a stream
    // that met the same failure in a read would take it for the end of the file.
    explicit PositionedBuf(const ReadOnlyFile& file) : file_(file), window_(WINDOW, '\0') {}

  protected:
    int_type underflow() override;
    std::streamsize xsgetn(char_type* into, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    // Drops the window, so that the next read sees the file as it is now.
    int sync() override;

  private:
    static constexpr std::size_t WINDOW = 65536;

    // The file position of the next byte handed out.
    std::uint64_t here() const;
    // Moves to `position`, keeping the window when it holds that position.
    void jump(std::uint64_t position);
    // Reads the window at the current position; false at the end of the file.
    bool refill();

    const ReadOnlyFile& file_;
    std::uint64_t window_start_ = 0; // the file position of the window's first byte
    std::string window_;
};

// An input stream over a file opened read-only with positioned reads; `is_open()` tells whether
// the file could be opened. Readers that take a std::istream work on it unchanged.
class FileInput : public std::istream {
  public:
    explicit FileInput(const std::filesystem::path& path);
    bool is_open() const { return file_ != nullptr; }
    const ReadOnlyFile& file() const { return *file_; }

  private:
    std::unique_ptr<ReadOnlyFile> file_;
    std::unique_ptr<PositionedBuf> buf_;
};

} // namespace platform

// Files that must not replace anything: created only where nothing is, also under a race.
#pragma once

#include "platform/outcome.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// When a new file goes to the disk: before the call returns, or with the whole folder tree it
// lies in (flush_tree), as a tree of many small files written under a temporary name does
// before it is named: one flush for all of them instead of one a file.
enum class Flush { now, with_tree };

// Creates `path` exclusively (never over an existing entry, also when another program creates
// it at the same moment), writes all of `bytes` in binary and makes them durable (or leaves that
// to flush_tree). Not done: exists when something was there first, else failed with the system's
// reason. A file this call made but could not fill is removed again.
Result write_new_file(const std::filesystem::path& path, std::string_view bytes,
                      Flush flush = Flush::now);

// Makes every file and folder entry under `root` durable: on Linux with one flush of the file
// system that holds it (syncfs), elsewhere file by file and folder by folder.
Result flush_tree(const std::filesystem::path& root);

// Writes all of `bytes` to the open file `fd` and makes them durable (fsync, or _commit on
// Windows), or says why not.
Result write_durably(int fd, std::string_view bytes);

// Flushes a folder's entries to the disk, so that a name given in it lasts; nothing on Windows,
// where the move that gives a name writes through.
void flush_folder(const std::filesystem::path& folder);

// A new file that appears under its name only once it is whole and on the disk. Its bytes go to
// a temporary file in the same folder, which is then given the name in one step, never over an
// entry that carries that name by then. A file that is not finished, or cannot be named, is
// removed: a stop part-way leaves nothing under the name. The temporary name is short, whatever
// the target's, and is never taken for a recording or a report (platform/partialfiles.hpp);
// SIGINT and SIGTERM remove it before they end the process, and what a process killed outright
// leaves is removed by the next PendingFile made in that folder.
class PendingFile {
  public:
    // The temporary file beside `target`, made exclusively, after the folder's leftovers are
    // cleared; nothing, with `reason` in the system's words, when it cannot be made (a missing
    // or unwritable folder, a full disk). With Flush::with_tree, finish() names the file without
    // flushing it: the tree it lies in is flushed before that is named.
    static std::unique_ptr<PendingFile> create(const std::filesystem::path& target,
                                               std::string& reason, Flush flush = Flush::now);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Adds `bytes` to the file (gathered, and written a large piece at a time); false when a
    // write failed, reason() telling why.
    bool append(std::string_view bytes);

    // Writes what is gathered, flushes the file to the disk (unless the tree will) and gives it
    // the target's name;
    // false when any step failed (the name taken meanwhile: the system's "file exists"), with
    // reason() telling why and the temporary file removed.
    bool finish();

    const std::string& reason() const { return reason_; }
    const std::filesystem::path& temp_path() const { return temp_; }

  private:
    PendingFile(std::filesystem::path temp, std::filesystem::path target);
    bool write_gathered();
    bool fail(std::string reason);
    void forget_temp();

    int fd_;
    std::filesystem::path temp_, target_;
    bool remembered_; // among the files a stop signal removes
    std::string gathered_;
    std::string reason_;
    bool done_ = false;
    Flush flush_ = Flush::now;
};

} // namespace platform

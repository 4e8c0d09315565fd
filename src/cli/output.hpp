// Standard output that tells whether it reached its destination. A full disk, /dev/full or a
// file-size limit must not look like a good run with an empty file to the script that called.
#pragma once

#include <ostream>
#include <streambuf>

namespace cli {

// Stands in for a stream's buffer and passes every write on to it unchanged, noting the system's
// reason for the first write that did not go through.
class CheckedOutput : public std::streambuf {
  public:
    explicit CheckedOutput(std::streambuf* destination) : destination_(destination) {}

    std::streambuf* destination() const { return destination_; }
    // The errno value of the first failed write, or 0.
    int error() const { return error_; }
    bool wrote() const { return wrote_; }

  protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    void failed();

    std::streambuf* destination_;
    int error_ = 0;
    bool wrote_ = false;
};

// Runs `command` (it returns the exit status) with std::cout checked, then flushes and closes
// standard output. A write that failed is told on std::cerr with the system's reason, after
// whatever could be written, and a status of 0 becomes 1; any other status stays.
int with_checked_output(int (*command)(int, char**), int argc, char** argv);

} // namespace cli

// Collecting what the code under test writes to standard output or standard error.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace testsupport {

// Collects what is written to `stream` while it lives.
class StreamCapture {
  public:
    explicit StreamCapture(std::ostream& stream)
        : stream_(stream), old_(stream.rdbuf(text_.rdbuf())) {}
    ~StreamCapture() { stream_.rdbuf(old_); }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;
    std::string text() const { return text_.str(); }

  private:
    std::ostream& stream_;
    std::ostringstream text_;
    std::streambuf* old_;
};

// Standard output while `work` runs.
template <typename Work> std::string printed(Work work) {
    StreamCapture out(std::cout);
    work();
    return out.text();
}

} // namespace testsupport

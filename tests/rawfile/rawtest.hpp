// Small helpers shared by the raw file tests.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace rawtest {

// Collects what the code under test writes to standard output while it lives.
class CaptureCout {
  public:
    CaptureCout() : old_(std::cout.rdbuf(text_.rdbuf())) {}
    ~CaptureCout() { std::cout.rdbuf(old_); }
    CaptureCout(const CaptureCout&) = delete;
    CaptureCout& operator=(const CaptureCout&) = delete;
    std::string text() const { return text_.str(); }

  private:
    std::ostringstream text_;
    std::streambuf* old_;
};

} // namespace rawtest

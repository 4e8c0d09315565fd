// One amplitude stream of a raw recording, reached a window of frames at a time as the averaging
// loops come to them.
#pragma once

#include "platform/readfile.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace averaging {

// Frames of one stream held at a time: 32 KiB, reused from window to window.
constexpr std::size_t WINDOW_FRAMES = 16384;

// One amplitude stream, read from the file a window of frames at a time as the loops reach them,
// each value converted as it is used: a 90-minute session costs three small buffers, not three
// copies of its streams.
class Stream {
  public:
    Stream() = default; // a stream without frames
    Stream(const platform::ReadOnlyFile& file, std::uint64_t offset, std::size_t frames)
        : length(frames), file_(&file), offset_(offset) {}

    std::size_t length = 0;

    // The stored values of frames [frame, frame + count), which must lie below `length`;
    // `count` at most WINDOW_FRAMES. Valid until the next call.
    std::string_view span(std::size_t frame, std::size_t count) {
        if (frame < first_ || frame + count > first_ + held_)
            refill(frame);
        return std::string_view(window_).substr(2 * (frame - first_), 2 * count);
    }

    // True when the file ended inside a window: it shrank while it was read.
    bool cut() const { return cut_; }

  private:
    void refill(std::size_t frame);

    const platform::ReadOnlyFile* file_ = nullptr;
    std::uint64_t offset_ = 0;
    std::string window_;
    std::size_t first_ = 0, held_ = 0; // the window holds frames [first_, first_ + held_)
    bool cut_ = false;
};

} // namespace averaging

#include "averaging/stream.hpp"

#include <algorithm>

namespace averaging {

void Stream::refill(std::size_t frame) {
    window_.resize(2 * WINDOW_FRAMES);
    first_ = frame;
    held_ = std::min(WINDOW_FRAMES, length - frame);
    const std::size_t wanted = 2 * held_;
    if (file_->read_at(offset_ + 2 * frame, window_.data(), wanted) < wanted) {
        cut_ = true;
        std::fill(window_.begin(), window_.end(), '\0');
    }
}

} // namespace averaging

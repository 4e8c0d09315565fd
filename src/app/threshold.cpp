#include "app/threshold.hpp"

#include "platform/text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace app {

int forced_threshold(const std::optional<std::string_view>& answer) {
    if (!answer)
        return 0;
    std::string_view text = platform::strip(*answer);
    // from_chars takes no "+"; a second sign after it stays and makes the text no number.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('+') || text.starts_with('-'))
            return 0;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return 0;
    const double whole = std::trunc(value);
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(whole);
}

} // namespace app

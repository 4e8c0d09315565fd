#include "app/threshold.hpp"

#include "platform/text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace app {

namespace {

// The decimal number of `text` with blanks around it, or nothing when it is no finite number.
std::optional<double> decimal(std::string_view text) {
    text = platform::strip(text);
    // from_chars takes no "+"; a second sign after it stays and makes the text no number.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('+') || text.starts_with('-'))
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The whole part of `value`, or nothing when it lies outside int.
std::optional<int> whole_part(double value) {
    const double whole = std::trunc(value);
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(whole);
}

} // namespace

int forced_threshold(const std::optional<std::string_view>& answer) {
    if (!answer)
        return 0;
    const std::optional<double> value = decimal(*answer);
    return value ? whole_part(*value).value_or(0) : 0;
}

ThresholdOption threshold_option(std::string_view text) {
    const std::optional<double> value = decimal(text);
    if (!value || *value < 0)
        return {ThresholdOutcome::not_a_number, 0,
                "not a threshold: " + std::string(text) + " (a number of microvolts, 0 or more)"};
    const std::optional<int> whole = whole_part(*value);
    if (!whole)
        return {ThresholdOutcome::too_large, 0,
                "too large a threshold: " + std::string(text) + " (at most " +
                    std::to_string(std::numeric_limits<int>::max()) +
                    " microvolts; 0 uses each session's own)"};
    return {ThresholdOutcome::taken, *whole, {}};
}

} // namespace app

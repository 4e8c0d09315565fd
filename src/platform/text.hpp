// Blanks in texts read from the suite's files or typed by the user.
#pragma once

#include <string_view>

namespace platform {

// The six ASCII blanks: space, tab, line feed, carriage return, form feed, vertical tab.
inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// `text` without the blanks around it.
inline std::string_view strip(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace platform

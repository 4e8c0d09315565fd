// Blanks in texts read from the suite's files or typed by the user, and the line end of the text
// files the program writes.
#pragma once

#include <string_view>

namespace platform {

// Text files end their lines as the system's own do: CR LF on Windows, LF elsewhere.
#ifdef _WIN32
inline constexpr std::string_view LINE_END = "\r\n";
#else
inline constexpr std::string_view LINE_END = "\n";
#endif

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

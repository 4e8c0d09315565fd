// Blanks in texts read from the suite's files or typed by the user, the line end of the text
// files the program writes, and the form of a figure in the tables it writes.
#pragma once

#include <cstdio>
#include <string>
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

// Texts in the suite's files are 8-bit Latin-1 bytes; what other programs read (JSON, EDF+
// annotations) wants UTF-8.
inline std::string latin1_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | byte >> 6));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

// A figure of a CSV or TSV row: six decimals.
inline std::string csv_number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

} // namespace platform

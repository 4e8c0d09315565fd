#include "clients/guid.hpp"

#include "platform/guidgen.hpp"

#include <cstdint>

namespace clients {

namespace {

constexpr std::string_view HEX = "0123456789ABCDEF";

int hex_value(char c) {
    if (c >= 'a' && c <= 'f')
        c = static_cast<char>(c - 'a' + 'A');
    const std::size_t at = HEX.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

} // namespace

std::string getGUID() { return platform::new_guid(); }

std::optional<std::string> xconvert(std::string_view guid) {
    std::string digits;
    for (const char c : guid)
        if (hex_value(c) >= 0)
            digits += HEX[static_cast<std::size_t>(hex_value(c))];
    digits += "00000000";
    if (digits.size() <= 30)
        return std::nullopt; // the fourth group of ten digits would be empty
    std::string symbols;
    for (std::size_t group = 0; group < 4; ++group) {
        // A group of ten digits is 40 bits, eight symbols; a short last group reads as its value.
        std::uint64_t bits = 0;
        for (const char c : std::string_view(digits).substr(group * 10, 10))
            bits = bits << 4 | static_cast<std::uint64_t>(hex_value(c));
        for (int shift = 35; shift >= 0; shift -= 5)
            symbols += conversion[bits >> shift & 31];
    }
    return symbols.substr(0, 26);
}

std::optional<std::string> convertx(std::string_view compressed) {
    if (compressed.size() != 26 ||
        compressed.find_first_not_of(conversion) != std::string_view::npos)
        return std::nullopt;
    const std::string symbols = std::string(compressed) + "000000";
    std::string digits;
    for (std::size_t group = 0; group < 4; ++group) {
        std::uint64_t bits = 0;
        for (const char c : std::string_view(symbols).substr(group * 8, 8))
            bits = bits << 5 | conversion.find(c);
        for (int shift = 36; shift >= 0; shift -= 4)
            digits += HEX[bits >> shift & 15];
    }
    std::string text = "{";
    text += digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
            digits.substr(16, 4) + "-" + digits.substr(20, 12) + "}";
    return text;
}

} // namespace clients

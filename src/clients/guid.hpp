// Client GUIDs and their compressed 26-symbol form, in which client records keep them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace clients {

// The 32 symbols of the compressed form; a symbol's value is its position.
inline constexpr std::string_view conversion = "0123456789ABCDEFGHJKLMNPQRSTUVWX";

// A new GUID in registry text form ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case).
std::string getGUID();

// Compresses a GUID text: its hexadecimal digits (any case; braces, hyphens and anything else
// dropped), then two zero bits, five bits per symbol. Nothing when the text holds 22 or fewer
// hexadecimal digits.
std::optional<std::string> xconvert(std::string_view guid);

// Expands 26 symbols back into registry text form; nothing for any other text.
std::optional<std::string> convertx(std::string_view compressed);

} // namespace clients

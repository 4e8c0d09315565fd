// Texts from the suite's files are 8-bit Latin-1 bytes; JSON output must be UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace cli {

std::string latin1_to_utf8(std::string_view text);

} // namespace cli

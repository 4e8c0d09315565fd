// The readers' trace: what they print on standard output at a non-zero print level `prt`.
#pragma once

#include <iostream>
#include <string_view>

namespace platform {

// `line` and a line feed on standard output when `prt` is not 0.
inline void say(int prt, std::string_view line) {
    if (prt != 0)
        std::cout << line << '\n';
}

} // namespace platform

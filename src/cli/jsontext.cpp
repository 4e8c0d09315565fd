#include "cli/jsontext.hpp"

namespace cli {

std::string latin1_to_utf8(std::string_view text) {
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

void print_json(std::ostream& out, const Json& value, bool compact) {
    out << (compact ? value.dump() : value.dump(2)) << '\n';
}

void add_compact_flag(CLI::App& command, bool& compact) {
    command.add_flag("--compact", compact, "print the JSON on one line");
}

} // namespace cli

#include "cli/jsontext.hpp"

namespace cli {

void print_json(std::ostream& out, const Json& value, bool compact) {
    out << (compact ? value.dump() : value.dump(2)) << '\n';
}

void add_compact_flag(CLI::App& command, bool& compact) {
    command.add_flag("--compact", compact, "print the JSON on one line");
}

} // namespace cli

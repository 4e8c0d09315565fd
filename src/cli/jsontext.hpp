// Texts from the suite's files are 8-bit Latin-1 bytes; JSON output must be UTF-8.
#pragma once

#include "platform/text.hpp"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <string_view>

namespace cli {

using platform::latin1_to_utf8;

// Every command's JSON: keys in the order they were added.
using Json = nlohmann::ordered_json;

// Every command prints its JSON in one style: indented by two spaces, or on one line when
// `compact`, and ended by a line feed.
void print_json(std::ostream& out, const Json& value, bool compact);

// The --compact flag of a command that prints JSON.
void add_compact_flag(CLI::App& command, bool& compact);

} // namespace cli

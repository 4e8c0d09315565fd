// What the commands that average raw files share: the threshold option, the number of cores,
// and the CSV fields they print.
#pragma once

#include "platform/text.hpp"

#include <CLI/CLI.hpp>

#include <string>

namespace cli {

// The cores this process may run on, at least one (platform::usable_cores).
int cores();

// -t/--threshold: the forced artifact threshold, taken as the program's threshold prompt takes
// it; 0 (the default) uses each session's own.
void add_threshold_option(CLI::App& command, int& threshold);

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& text);

// A figure of a CSV row: six decimals.
using platform::csv_number;

} // namespace cli

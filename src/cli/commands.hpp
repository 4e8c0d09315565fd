// The subcommands of tamrel-avg. Each adder registers one subcommand on the application; when the
// subcommand runs, its callback stores the process's exit status in `status`.
#pragma once

#include <CLI/CLI.hpp>

namespace cli {

constexpr int EXIT_OK = 0;
constexpr int EXIT_UNREADABLE = 1; // an input cannot be read at all
constexpr int EXIT_BAD_USAGE = 2;

void add_raw_info(CLI::App& app, int& status);
void add_sum_info(CLI::App& app, int& status);
void add_list(CLI::App& app, int& status);
void add_clients(CLI::App& app, int& status);
void add_report(CLI::App& app, int& status);

} // namespace cli

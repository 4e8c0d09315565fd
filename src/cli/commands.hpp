// The subcommands of tamrel-avg. Each adder registers one subcommand on the application; when the
// subcommand runs, its callback stores the process's exit status in `status`.
#pragma once

#include <CLI/CLI.hpp>

namespace cli {

constexpr int EXIT_OK = 0;
constexpr int EXIT_UNREADABLE = 1;  // an input cannot be read at all, or a write failed
constexpr int EXIT_FILE_FAILED = 1; // report, trend: a file gave a failure line, not periods;
                                    // raw-info: the amplitude streams are damaged
constexpr int EXIT_BAD_USAGE = 2;

void add_raw_info(CLI::App& app, int& status);
void add_sum_info(CLI::App& app, int& status);
void add_list(CLI::App& app, int& status);
void add_clients(CLI::App& app, int& status);
void add_report(CLI::App& app, int& status);
void add_stats(CLI::App& app, int& status);
void add_trim(CLI::App& app, int& status);
void add_trend(CLI::App& app, int& status);
void add_edf(CLI::App& app, int& status);
void add_bids(CLI::App& app, int& status);

} // namespace cli

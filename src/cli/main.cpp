// tamrel-avg: the command line over the averaging core.
#include "cli/commands.hpp"
#include "cli/output.hpp"
#include "platform/process.hpp"
#include "platform/version.hpp"

#include <CLI/CLI.hpp>

#include <iostream>

namespace {

int run(int argc, char** argv) {
    CLI::App app{"Recomputes per-period theta and beta averages of Tamrel recordings.",
                 "tamrel-avg"};
    // Options start with "-" on every system; on Windows CLI11 would also take "/x" for one, and
    // so a path such as "/data/S001.RAW" for an unknown option. Set before the subcommands copy it.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "tamrel-avg " TAMREL_VERSION);
    app.require_subcommand(0, 1);
    int status = cli::EXIT_OK;
    cli::add_raw_info(app, status);
    cli::add_sum_info(app, status);
    cli::add_list(app, status);
    cli::add_clients(app, status);
    cli::add_report(app, status);
    cli::add_stats(app, status);
    cli::add_trim(app, status);
    cli::add_trend(app, status);
    cli::add_edf(app, status);
    cli::add_bids(app, status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int shown = app.exit(error);
        return shown == 0 ? cli::EXIT_OK : cli::EXIT_BAD_USAGE;
    }
    if (app.get_subcommands().empty())
        std::cout << app.help();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    platform::fail_writes_past_size_limit();
    platform::keep_freed_memory();
    // One arena per core: the workers of `report -j N` beyond the cores share them.
    platform::limit_allocator_arenas(platform::usable_cores());
    return cli::with_checked_output(run, argc, argv);
}

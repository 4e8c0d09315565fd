// tamrel-avg: the command line over the averaging core.
#include <CLI/CLI.hpp>

#include <iostream>

namespace {

constexpr int EXIT_BAD_USAGE = 2;

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Recomputes per-period theta and beta averages of Tamrel recordings.",
                 "tamrel-avg"};
    cli.set_version_flag("--version", "tamrel-avg " TAMREL_VERSION);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = cli.exit(error);
        return status == 0 ? 0 : EXIT_BAD_USAGE;
    }
    std::cout << cli.help();
    return 0;
}

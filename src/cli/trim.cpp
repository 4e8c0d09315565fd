// tamrel-avg trim OLD.RAW NEW.RAW --first N --last N: a trimmed copy of a raw recording for a
// study data pool. OLD is only read; NEW is never replaced, and a failed trim leaves no NEW.
#include "cli/commands.hpp"
#include "platform/names.hpp"
#include "rawfile/writers.hpp"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

namespace cli {

namespace {

struct TrimOptions {
    std::string oldpath, newpath;
    std::uint32_t first = 0, last = 0;
};

// What went wrong, in the words of the writer's result code.
std::string trim_failure(rawfile::WriteResult code, const TrimOptions& options) {
    switch (code) {
    case rawfile::WRITE_CANNOT_OPEN:
        return "cannot open " + options.oldpath;
    case rawfile::WRITE_NO_HEADER:
        return "cannot read the header of " + options.oldpath;
    case rawfile::WRITE_BAD_HEADER:
        return options.oldpath + " ends inside its header";
    case rawfile::WRITE_NOT_RAWD:
        return options.oldpath + " is not a raw recording (no RAWD file type)";
    case rawfile::WRITE_BAD_FORMAT:
        return options.oldpath + " has a format other than 104, 106, 108 or 110";
    case rawfile::WRITE_CANNOT_COPY:
        return "cannot copy " + options.oldpath + " to " + options.newpath;
    case rawfile::WRITE_BAD_RANGE:
        return "--last is before --first";
    case rawfile::PARTIAL_SHORT_BLOCK:
        return "a channel's first data block of " + options.oldpath + " cannot be read";
    case rawfile::PARTIAL_EMPTY_BLOCK:
        return "a channel's first data block of " + options.oldpath + " is empty";
    case rawfile::PARTIAL_OUT_OF_RANGE:
        return "samples " + std::to_string(options.first) + " to " + std::to_string(options.last) +
               " reach past a channel's first data block of " + options.oldpath;
    case rawfile::WRITE_OK:
        break;
    }
    return "trim failed with code " + std::to_string(code);
}

int run_trim(const TrimOptions& options) {
    std::error_code ec;
    if (std::filesystem::exists(
            std::filesystem::symlink_status(platform::resolve_path(options.newpath), ec))) {
        std::cerr << "tamrel-avg: " << options.newpath << " exists; trim never replaces a file\n";
        return EXIT_UNREADABLE;
    }
    const rawfile::WriteResult code =
        rawfile::MakeRawPartial(options.newpath, options.oldpath, options.first, options.last);
    if (code == rawfile::WRITE_OK)
        return EXIT_OK;
    std::cerr << "tamrel-avg: " << trim_failure(code, options) << "; no " << options.newpath
              << " written\n";
    return EXIT_UNREADABLE;
}

} // namespace

void add_trim(CLI::App& app, int& status) {
    auto* command = app.add_subcommand(
        "trim", "Write NEW as a copy of the raw recording OLD whose channels keep only samples "
                "--first to --last of their first data block (a copy for a study data pool; OLD "
                "is only read, NEW must not exist).");
    auto options = std::make_shared<TrimOptions>();
    command->add_option("OLD", options->oldpath, "the raw recording file (.RAW)")->required();
    command->add_option("NEW", options->newpath, "the copy to write; must not exist")->required();
    command->add_option("--first", options->first, "first sample kept (0 is the first)")
        ->required();
    command->add_option("--last", options->last, "last sample kept")->required();
    command->callback([options, &status] {
        if (options->last < options->first)
            throw CLI::ValidationError("--last", "is before --first");
        status = run_trim(*options);
    });
}

} // namespace cli

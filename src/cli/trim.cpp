// tamrel-avg trim OLD.RAW NEW.RAW (--first N --last N | --seconds A B): a trimmed copy of a raw
// recording for a study data pool. OLD is only read; NEW is never replaced, and a failed trim
// leaves no NEW.
#include "cli/commands.hpp"
#include "platform/names.hpp"
#include "rawfile/writers.hpp"

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

namespace cli {

namespace {

struct TrimOptions {
    std::string oldpath, newpath;
    std::uint32_t first = 0, last = 0;
    std::vector<std::uint32_t> seconds; // from, up to: none when the range is in samples
};

// The range in the words the user gave it.
std::string range_words(const TrimOptions& options) {
    if (!options.seconds.empty())
        return "seconds " + std::to_string(options.seconds[0]) + " to " +
               std::to_string(options.seconds[1]);
    return "samples " + std::to_string(options.first) + " to " + std::to_string(options.last);
}

// What went wrong, in the words of the writer's result.
std::string trim_failure(const rawfile::WriteResult& result, const TrimOptions& options) {
    const std::string& old = options.oldpath;
    switch (result.outcome) {
    case rawfile::WriteOutcome::cannot_open:
        return "cannot open " + old + ": " + result.reason;
    case rawfile::WriteOutcome::no_header:
        return "cannot read the header of " + old;
    case rawfile::WriteOutcome::bad_header:
        return old + " ends inside its header";
    case rawfile::WriteOutcome::not_rawd:
        return old + " is not a raw recording (no RAWD file type)";
    case rawfile::WriteOutcome::bad_format:
        return old + " has a format other than 104, 106, 108 or 110";
    case rawfile::WriteOutcome::cannot_write:
        return "cannot write " + options.newpath + ": " + result.reason;
    case rawfile::WriteOutcome::bad_range:
        return options.seconds.empty() ? "--last is before --first"
                                       : "--seconds must end after it starts";
    case rawfile::WriteOutcome::short_block:
        return "a channel's first data block of " + old + " cannot be read";
    case rawfile::WriteOutcome::empty_block:
        return "a channel's first data block of " + old + " is empty";
    case rawfile::WriteOutcome::out_of_range:
        return range_words(options) + " reach past the end of " + old + " (" + result.reason + ")";
    case rawfile::WriteOutcome::damaged:
        return old + " is damaged: " + result.reason;
    case rawfile::WriteOutcome::ok:
        break;
    }
    return "trim failed with code " + std::to_string(rawfile::code(result.outcome));
}

int run_trim(const TrimOptions& options) {
    std::error_code ec;
    if (std::filesystem::exists(
            std::filesystem::symlink_status(platform::resolve_path(options.newpath), ec))) {
        std::cerr << "tamrel-avg: " << options.newpath << " exists; trim never replaces a file\n";
        return EXIT_UNREADABLE;
    }
#ifdef SIGXFSZ
    // A copy that outgrows the process's file size limit fails as a full disk does, with its
    // reason and nothing left behind, rather than ending the process part-way.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const rawfile::WriteResult result =
        options.seconds.empty()
            ? rawfile::MakeRawPartial(options.newpath, options.oldpath, options.first, options.last)
            : rawfile::make_raw_partial_seconds(options.newpath, options.oldpath,
                                                options.seconds[0], options.seconds[1]);
    if (result.ok())
        return EXIT_OK;
    std::cerr << "tamrel-avg: " << trim_failure(result, options) << "; no " << options.newpath
              << " written\n";
    return EXIT_UNREADABLE;
}

// An empty argument names no file; the system would only say that nothing is there.
void require_name(CLI::Option* option) {
    option->check(
        [](const std::string& value) { return value.empty() ? "names no file" : std::string(); });
}

} // namespace

void add_trim(CLI::App& app, int& status) {
    auto* command = app.add_subcommand(
        "trim", "Write NEW as a copy of the raw recording OLD that keeps, of every channel and "
                "amplitude stream, the stretch --first to --last (clock ticks, 0 is the first) or "
                "--seconds A B (from second A up to second B): a copy for a study data pool. OLD "
                "is only read; NEW must not exist.");
    auto options = std::make_shared<TrimOptions>();
    require_name(
        command->add_option("OLD", options->oldpath, "the raw recording file (.RAW)")->required());
    require_name(command->add_option("NEW", options->newpath, "the copy to write; must not exist")
                     ->required());
    auto* first =
        command->add_option("--first", options->first, "first sample kept (0 is the first)");
    auto* last = command->add_option("--last", options->last, "last sample kept");
    auto* seconds = command
                        ->add_option("--seconds", options->seconds,
                                     "the seconds kept: from A up to, not including, B")
                        ->expected(2);
    first->needs(last);
    last->needs(first);
    seconds->excludes(first)->excludes(last);
    command->callback([options, first, seconds, &status] {
        if (first->count() == 0 && seconds->count() == 0)
            throw CLI::ValidationError("trim", "needs --first and --last, or --seconds");
        if (first->count() != 0 && options->last < options->first)
            throw CLI::ValidationError("--last", "is before --first");
        if (seconds->count() != 0 && options->seconds[1] <= options->seconds[0])
            throw CLI::ValidationError("--seconds", "must end after it starts");
        status = run_trim(*options);
    });
}

} // namespace cli

// tamrel-avg stats FILE.SUM [--stream N]: per period the mean and standard deviation of each
// stream's per-second values, and the pooled standard deviation over all periods, as JSON.
#include "cli/commands.hpp"
#include "cli/jsontext.hpp"
#include "summary/sumcalc.hpp"
#include "summary/sumfile.hpp"

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace cli {

namespace {

// Computes per-period and pooled figures for one stream or for all streams of a summary file and
// prints them as JSON. The callback passes the parsed options to show_stats, which loads the file,
// checks the requested stream against the loaded session and turns the choice into a half-open
// range of streams. stats_json walks that range once for each period and once more for the pooled
// figures. Each failure is told on standard error and returns EXIT_UNREADABLE, with nothing on
// standard output.
struct StatsOptions {
    std::string path;
    std::optional<int> stream;
    bool compact = false;
};

// The figures of the streams asked for. Throws std::out_of_range when a period reaches past the
// session's data, as compute_sd does.
Json stats_json(const summary::SumFile& sum, const std::string& path, int from, int to) {
    // Each period holds one entry per stream in [from, to). The entries carry their stream number
    // because position alone does not tell it: with --stream 3 the only entry stands at position
    // 0.
    Json periods = Json::array();
    for (const summary::Per& per : sum.per) {
        Json streams = Json::array();
        int seconds = 0;
        for (int chan = from; chan < to; ++chan) {
            const summary::SdFigures figures = summary::compute_sd(sum, per, chan);
            // Overwritten on each pass, so the period reports the count of the last stream
            // computed; it stays 0 when the range holds no stream.
            seconds = figures.count;
            streams.push_back({{"stream", chan}, {"mean", figures.mean}, {"sd", figures.sd}});
        }
        periods.push_back({{"period_number", per.period_number},
                           {"start", per.start},
                           {"end", per.end},
                           {"seconds", seconds},
                           {"streams", streams}});
    }
    Json pooled = Json::array();
    for (int chan = from; chan < to; ++chan)
        pooled.push_back({{"stream", chan}, {"sd", summary::compute_sd_total(sum, chan)}});
    return {{"file", latin1_to_utf8(path)},
            {"number_streams", sum.number_streams},
            {"periods", periods},
            {"pooled_sd", pooled}};
}

int show_stats(const StatsOptions& options) {
    const summary::SumLoad load = summary::load_sum_file(options.path);
    if (!load.session) {
        std::cerr << "tamrel-avg: cannot load the summary file " << options.path << ": "
                  << load.error << '\n';
        return EXIT_UNREADABLE;
    }
    // Refers into load, which must therefore outlive every use of sum.
    const summary::SumFile& sum = *load.session;
    // Streams count from 0, so a file with 4 streams accepts 3 and refuses 4. Only the upper end
    // needs checking here, since the option's own range check has already refused negative
    // numbers.
    if (options.stream && *options.stream >= sum.number_streams) {
        std::cerr << "tamrel-avg: " << options.path << " has " << sum.number_streams
                  << " streams; there is no stream " << *options.stream << '\n';
        return EXIT_UNREADABLE;
    }
    // Half-open range: --stream 2 gives 2 up to 3, and no option gives 0 up to number_streams.
    const int from = options.stream.value_or(0);
    const int to = options.stream ? from + 1 : sum.number_streams;
    try {
        // The JSON is built in full before print_json is entered, so an out_of_range from the
        // figures leaves standard output empty rather than holding half an object.
        print_json(std::cout, stats_json(sum, options.path, from, to), options.compact);
    } catch (const std::out_of_range&) {
        std::cerr << "tamrel-avg: " << options.path
                  << ": a period reaches past the session's per-second data\n";
        return EXIT_UNREADABLE;
    }
    return EXIT_OK;
}

} // namespace

void add_stats(CLI::App& app, int& status) {
    auto* command = app.add_subcommand(
        "stats", "Per period the mean and standard deviation of each stream of a summary file "
                 "(.SUM), and the pooled standard deviation over all periods, as JSON.");
    auto options = std::make_shared<StatsOptions>();
    command->add_option("FILE", options->path, "the summary file")->required();
    // This check runs while the arguments are parsed, before the file is known; whether the file
    // really has the stream is left to show_stats.
    command->add_option("--stream", options->stream, "only this stream (0 is the first)")
        ->check(CLI::Range(0, 127)); // a header counts its streams in one signed byte
    add_compact_flag(*command, options->compact);
    // The lambda's copy of the pointer keeps the options alive until parsing runs it.
    command->callback([options, &status] { status = show_stats(*options); });
}

} // namespace cli

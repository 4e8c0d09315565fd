// tamrel-avg sum-info FILE: one summary file as a JSON object.
#include "cli/commands.hpp"
#include "cli/jsontext.hpp"
#include "summary/sumfile.hpp"

#include <iostream>
#include <memory>

namespace cli {

namespace {

// Shows a summary file as one JSON object on standard output, whether or not it loads. A loaded
// session goes through session_json; a failed load gives a smaller object with the reason, plus a
// line on standard error and EXIT_UNREADABLE. Both objects carry the date label, which label_of
// gets from the path and not from the loaded session.
struct SumInfoOptions {
    std::string path;
    bool compact = false;
};

// Needs no loaded session, which is why the failure object can use it too. No label gives null,
// not an empty string.
Json label_of(const std::string& path) {
    const auto label = summary::sumdate(path);
    return label ? Json(latin1_to_utf8(*label)) : Json(nullptr);
}

// The counts are the session's own fields, not the lengths of the arrays built here, so
// number_periods and the size of "per" are two separate figures. Format string and event type
// names are converted from Latin-1, as JSON must be UTF-8.
Json session_json(const summary::SumFile& sum, const std::string& path) {
    Json periods = Json::array();
    for (const summary::Per& per : sum.per)
        periods.push_back({{"period_number", per.period_number},
                           {"start", per.start},
                           {"end", per.end},
                           {"delta_time", per.delta_time},
                           {"overall_reward", per.overall_reward}});
    Json events = Json::array();
    for (const summary::EventSeg& event : sum.events)
        events.push_back({{"start", event.start},
                          {"type", event.type},
                          {"typename", latin1_to_utf8(event.type_name)}});
    return {{"version", sum.version},
            {"datestring", sum.datestring},
            {"timestring", sum.timestring},
            {"simpledate", sum.simpledate},
            {"formatstring", latin1_to_utf8(sum.formatstring)},
            {"number_seconds", sum.number_seconds},
            {"number_periods", sum.number_periods},
            {"number_streams", sum.number_streams},
            {"per", periods},
            {"events", events},
            {"sumdate", label_of(path)}};
}

} // namespace

void add_sum_info(CLI::App& app, int& status) {
    auto* command = app.add_subcommand("sum-info", "Show one summary file (.SUM) as JSON.");
    // Parsing writes into these options after this function has returned, so the callback shares
    // their ownership.
    auto options = std::make_shared<SumInfoOptions>();
    command->add_option("FILE", options->path, "the summary file")->required();
    add_compact_flag(*command, options->compact);
    command->callback([options, &status] {
        const std::string& path = options->path;
        const summary::SumLoad load = summary::load_sum_file(path);
        if (load.session) {
            print_json(std::cout, session_json(*load.session, path), options->compact);
            status = EXIT_OK;
            // Leaves before the failure branch, which would otherwise print a second object and
            // overwrite the status.
            return;
        }
        // A consumer tells the two objects apart by the "error" key. The reason appears only here;
        // the line on standard error just names the file.
        const Json failure = {{"error", latin1_to_utf8(load.error)}, {"sumdate", label_of(path)}};
        print_json(std::cout, failure, options->compact);
        std::cerr << "tamrel-avg: cannot load the summary file " << path << '\n';
        status = EXIT_UNREADABLE;
    });
}

} // namespace cli

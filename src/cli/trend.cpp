// tamrel-avg trend [-t N] [--csv] [--compact] FILE...: the course's progress figures of the given
// raw files, as the trend chart and its progress report count them: per session its means, over
// the course the slope of the session means with its 95% interval and the plain sentence.
#include "averaging/averaging.hpp"
#include "cli/commands.hpp"
#include "cli/jsontext.hpp"
#include "cli/options.hpp"
#include "trend/progress.hpp"

#include <iostream>
#include <memory>

namespace cli {

namespace {

struct TrendOptions {
    int threshold = 0;
    bool csv = false;
    bool compact = false;
    std::vector<std::string> files;
};

Json session_json(const trend::SessionFigures& s) {
    return {{"session", s.number},
            {"file", latin1_to_utf8(s.path)},
            {"date", s.date},
            {"time", s.time},
            {"periods", s.periods},
            {"T", s.T},
            {"B", s.B},
            {"TBR", s.TBR},
            {"artifact_share", s.artifact_share}};
}

// Without a slope the value is null rather than left out, so the trend key is there either way and
// a script can test it.
Json slope_json(const std::optional<trend::Slope>& slope) {
    if (!slope)
        return nullptr;
    return {{"per", "session"},
            {"slope", slope->slope},
            {"standard_error", slope->standard_error},
            {"degrees_of_freedom", slope->degrees_of_freedom},
            {"t_quantile", slope->t_quantile},
            {"ci95_low", slope->low},
            {"ci95_high", slope->high},
            {"direction", trend::direction_name(slope->direction)}};
}

// Null marks a figure that could not be given; a 0 would look like a real mean or a real change of
// nothing.
Json optional_json(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json progress_json(const trend::Progress& progress, int forced) {
    Json sessions = Json::array();
    for (const trend::SessionFigures& s : progress.sessions)
        sessions.push_back(session_json(s));
    // The sessions left out are part of the JSON result itself, while the CSV form tells them on
    // standard error.
    Json left_out = Json::array();
    for (const trend::LeftOut& left : progress.left_out)
        left_out.push_back({{"file", latin1_to_utf8(left.path)},
                            {"date", left.date},
                            {"reason", latin1_to_utf8(left.reason)}});
    // The threshold's type depends on its value: a forced 50 is shown as the number 50, while 0 is
    // shown as the word session. The sentence goes in without conversion, so it must already be
    // valid UTF-8, as dump throws on other bytes.
    return {{"threshold", forced != 0 ? Json(forced) : Json("session")},
            {"sessions", sessions},
            {"trend", slope_json(progress.slope)},
            {"sessions_compared", progress.compared},
            {"first_mean", optional_json(progress.first_mean)},
            {"last_mean", optional_json(progress.last_mean)},
            {"change_percent", optional_json(progress.change_percent)},
            {"sentence", progress.sentence},
            {"left_out", left_out}};
}

// One row per session with a measured ratio; the sessions left out say why on standard error.
void print_csv(const trend::Progress& progress) {
    // The column names must keep the order of the fields in the loop below. They are printed even
    // when no session has a row.
    std::cout << "session,file,date,time,periods,T,B,TBR,artifact_share\n";
    for (const trend::SessionFigures& s : progress.sessions)
        std::cout << s.number << ',' << csv_field(s.path) << ',' << s.date << ',' << s.time << ','
                  << s.periods << ',' << csv_number(s.T) << ',' << csv_number(s.B) << ','
                  << csv_number(s.TBR) << ',' << csv_number(s.artifact_share) << '\n';
    for (const trend::LeftOut& left : progress.left_out)
        std::cerr << "tamrel-avg: " << left.path << ": " << left.reason << '\n';
}

// Averages the files, gathers the reports into a course and works out the progress from that; the
// JSON and the CSV are both filled from this one result.
int show_trend(const TrendOptions& options) {
    // This command has no -j: the number of jobs is what cores() gives.
    const std::vector<averaging::FileReport> reports =
        averaging::do_lst(options.files, options.threshold, std::cerr, nullptr, cores());
    const trend::Progress progress =
        trend::progress_of(trend::course_of(reports, options.threshold, {}));
    // With --csv the compact setting is not looked at.
    if (options.csv)
        print_csv(progress);
    else
        print_json(std::cout, progress_json(progress, options.threshold), options.compact);
    // The status is judged from the averaging reports alone, so being listed in progress.left_out
    // does not by itself change it.
    return batch_status(reports);
}

} // namespace

void add_trend(CLI::App& app, int& status) {
    auto* command = app.add_subcommand(
        "trend", "The course's progress over the given raw files (.RAW): per session its mean "
                 "theta, beta and TBR, the slope of the session means per session with its 95% "
                 "interval, and one plain sentence, as JSON.");
    // Held by shared pointer because the callback reads the fields during parsing, when add_trend
    // has already returned; status is held by reference, so the caller's variable must outlive the
    // parse.
    auto options = std::make_shared<TrendOptions>();
    add_threshold_option(*command, options->threshold);
    command->add_flag("--csv", options->csv, "one CSV row per session instead of the JSON");
    add_compact_flag(*command, options->compact);
    command->add_option("FILE", options->files, "raw recording files")->required();
    command->callback([options, &status] { status = show_trend(*options); });
}

} // namespace cli

// tamrel-avg report [-t N] [--csv] [-j N] FILE...: the averaging report of the given raw files.
#include "app/threshold.hpp"
#include "averaging/averaging.hpp"
#include "cli/commands.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <thread>

namespace cli {

namespace {

// The cores the machine reports, at least one.
int cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

struct ReportOptions {
    int threshold = 0;
    bool csv = false;
    int jobs = cores();
    std::vector<std::string> files;
};

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

void print_csv_rows(const std::string& path, const averaging::FileReport& report) {
    const std::string head = csv_field(path) + ',' + report.datestring + ',' +
                             (report.forced ? "forced" : "session") + ',';
    for (const averaging::PeriodFigures& p : report.periods)
        std::cout << head << number(p.threshold) << ',' << p.period_number << ',' << number(p.T)
                  << ',' << number(p.B) << ',' << number(p.TBR) << ',' << number(p.Raw) << ','
                  << number(p.sd) << ',' << number(p.TotalT) << ',' << number(p.TotalB) << ','
                  << number(p.TotalTBR) << ',' << p.tcnt << ',' << p.bcnt << ',' << p.samp << ','
                  << p.admitted << ',' << p.artifacts << '\n';
}

int print_csv(const ReportOptions& options) {
    std::cout << "file,date,threshold_source,threshold,period,T,B,TBR,Raw,sd,TotalT,TotalB,"
                 "TotalTBR,tcnt,bcnt,samp,admitted,artifacts\n";
    const std::vector<averaging::FileReport> reports = averaging::average_files(
        options.files, options.threshold, std::cerr, nullptr, options.jobs);
    int status = EXIT_OK;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const averaging::FileReport& report = reports[i];
        // A file without period rows says why on standard error, in the report's own words.
        if (report.status != averaging::DATA_AVERAGED) {
            std::cerr << "tamrel-avg: " << report.lines.front() << ": " << report.lines.back()
                      << '\n';
            status = EXIT_FILE_FAILED;
        }
        print_csv_rows(options.files[i], report);
    }
    return status;
}

// A file that gave a failure line instead of period lines fails the report, printed whole.
int print_report(const ReportOptions& options) {
    const std::vector<averaging::FileReport> reports = averaging::average_files(
        options.files, options.threshold, std::cerr, nullptr, options.jobs);
    for (const std::string& line : averaging::report_lines(reports))
        std::cout << line << '\n';
    for (const averaging::FileReport& report : reports)
        if (report.status != averaging::DATA_AVERAGED)
            return EXIT_FILE_FAILED;
    return EXIT_OK;
}

// -t takes its number as the program's threshold prompt does (a fraction is cut off, 1e2 is
// 100); text that is no number, a negative value or one beyond any whole number is refused.
std::string threshold_text(std::string& text) {
    const std::optional<int> value = app::threshold_option(text);
    if (!value && app::threshold_too_large(text))
        return "too large a threshold: " + text + " (at most " +
               std::to_string(std::numeric_limits<int>::max()) +
               " microvolts; 0 uses each session's own)";
    if (!value)
        return "not a threshold: " + text + " (a number of microvolts, 0 or more)";
    text = std::to_string(*value);
    return {};
}

// -j takes a whole number of 1 or more, written as C would (17, 0x11); anything else is refused
// in words a person can act on.
std::string jobs_text(std::string& text) {
    int jobs = 0;
    if (!CLI::detail::lexical_cast(text, jobs) || jobs < 1)
        return "not a number of jobs: " + text +
               " (the number of files to average at once, 1 or more)";
    return {};
}

} // namespace

void add_report(CLI::App& app, int& status) {
    auto* command =
        app.add_subcommand("report", "Average the given raw files (.RAW) per training period.");
    auto options = std::make_shared<ReportOptions>();
    command
        ->add_option("-t,--threshold", options->threshold,
                     "forced artifact threshold in p-p microvolts; 0 uses each session's own")
        ->transform(CLI::Validator(threshold_text, "NUMBER"));
    command->add_flag("--csv", options->csv, "one CSV row per period instead of the report");
    command
        ->add_option("-j,--jobs", options->jobs,
                     "files averaged at once (default: the number of cores); the output is the "
                     "same for every number")
        ->check(CLI::Validator(jobs_text, "POSITIVE"));
    command->add_option("FILE", options->files, "raw recording files")->required();
    command->callback([options, &status] {
        status = options->csv ? print_csv(*options) : print_report(*options);
    });
}

} // namespace cli

// tamrel-avg report [-t N] [--csv] [-j N] FILE...: the averaging report of the given raw files.
#include "averaging/averaging.hpp"
#include "cli/commands.hpp"
#include "cli/options.hpp"

#include <iostream>
#include <memory>

namespace cli {

namespace {

struct ReportOptions {
    int threshold = 0;
    bool csv = false;
    // Worked out when the struct is made, which is when add_report runs; a -j on the command line
    // then overwrites it.
    int jobs = cores();
    std::vector<std::string> files;
};

// Prints one row per entry of report.periods, so a report without periods adds nothing to the
// output.
void print_csv_rows(const std::string& path, const averaging::FileReport& report) {
    // The fields shared by all rows of a file are built once, ending in a comma so that each
    // period's own fields can follow. The path is quoted where needed, since a file name may hold
    // a comma and would otherwise shift every later column.
    const std::string head = csv_field(path) + ',' + report.datestring + ',' +
                             (report.forced ? "forced" : "session") + ',';
    for (const averaging::PeriodFigures& p : report.periods)
        std::cout << head << csv_number(p.threshold) << ',' << p.period_number << ','
                  << csv_number(p.T) << ',' << csv_number(p.B) << ',' << csv_number(p.TBR) << ','
                  << csv_number(p.Raw) << ',' << csv_number(p.sd) << ',' << csv_number(p.TotalT)
                  << ',' << csv_number(p.TotalB) << ',' << csv_number(p.TotalTBR) << ',' << p.tcnt
                  << ',' << p.bcnt << ',' << p.samp << ',' << p.admitted << ',' << p.artifacts
                  << '\n';
}

int print_csv(const ReportOptions& options) {
    std::cout << "file,date,threshold_source,threshold,period,T,B,TBR,Raw,sd,TotalT,TotalB,"
                 "TotalTBR,tcnt,bcnt,samp,admitted,artifacts\n";
    const std::vector<averaging::FileReport> reports =
        averaging::do_lst(options.files, options.threshold, std::cerr, nullptr, options.jobs);
    // Reports are matched to files by position: the row label comes from options.files[i], so
    // do_lst must give its reports in the order of the files.
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const averaging::FileReport& report = reports[i];
        // A file without period rows says why on standard error, in the report's own words.
        if (report.status != averaging::DataStatus::averaged)
            std::cerr << "tamrel-avg: " << report.lines.front() << ": " << report.lines.back()
                      << '\n';
        print_csv_rows(options.files[i], report);
    }
    return batch_status(reports);
}

int print_report(const ReportOptions& options) {
    const std::vector<averaging::FileReport> reports =
        averaging::do_lst(options.files, options.threshold, std::cerr, nullptr, options.jobs);
    for (const std::string& line : averaging::report_lines(reports))
        std::cout << line << '\n';
    return batch_status(reports);
}

// -j takes a whole number of 1 or more, written as C would (17, 0x11); anything else is refused
// in words a person can act on.
std::string jobs_text(std::string& text) {
    int jobs = 0;
    // The first test refuses text that does not convert to an int, the second a number below 1:
    // 0x11 converts to 17 and passes, 0 converts but is refused. The converted number is used for
    // this check only; text stays as typed, and the option converts it again.
    if (!CLI::detail::lexical_cast(text, jobs) || jobs < 1)
        return "not a number of jobs: " + text +
               " (the number of files to average at once, 1 or more)";
    // An empty string tells CLI11 that the value is accepted.
    return {};
}

} // namespace

void add_report(CLI::App& app, int& status) {
    auto* command =
        app.add_subcommand("report", "Average the given raw files (.RAW) per training period.");
    // The options write into these fields by reference, and the callback runs during parsing,
    // after add_report has returned. The callback's copy of the pointer keeps the fields alive
    // until then.
    auto options = std::make_shared<ReportOptions>();
    add_threshold_option(*command, options->threshold);
    command->add_flag("--csv", options->csv, "one CSV row per period instead of the report");
    command
        ->add_option("-j,--jobs", options->jobs,
                     "files averaged at once (default: the cores it may run on); the output is the "
                     "same for every number")
        ->check(CLI::Validator(jobs_text, "POSITIVE"));
    command->add_option("FILE", options->files, "raw recording files")->required();
    command->callback([options, &status] {
        status = options->csv ? print_csv(*options) : print_report(*options);
    });
}

} // namespace cli

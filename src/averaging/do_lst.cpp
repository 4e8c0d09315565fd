// The batch run: raw recordings averaged into one report, given as paths or as the ticked entries
// of a session listing.
#include "averaging/averaging.hpp"

namespace averaging {

std::vector<FileReport> average_files(const std::vector<std::string>& paths, int forced,
                                      std::ostream& diag, ProgressSink* sink) {
    std::vector<FileReport> reports;
    const int total = static_cast<int>(paths.size());
    for (int done = 0; done < total; ++done) {
        const std::string& path = paths[static_cast<std::size_t>(done)];
        if (sink != nullptr)
            sink->newstatus(path, done, total);
        reports.push_back(average_file(path, forced, diag));
    }
    return reports;
}

std::vector<std::string> report_lines(const std::vector<FileReport>& reports) {
    std::vector<std::string> lines = {REPORT_HEAD, ""};
    for (const FileReport& report : reports) {
        lines.insert(lines.end(), report.lines.begin(), report.lines.end());
        lines.emplace_back();
    }
    return lines;
}

std::vector<std::string> average_paths(const std::vector<std::string>& paths, int forced,
                                       std::ostream& diag, ProgressSink* sink) {
    return report_lines(average_files(paths, forced, diag, sink));
}

std::optional<std::vector<FileReport>> average_listing(const picker::Listing& listing,
                                                       ProgressSink* sink, int forced,
                                                       std::ostream& diag) {
    std::vector<std::string> paths;
    for (const picker::SelectionItem& item : listing)
        if (item.selected != 0 && item.group != 1)
            paths.push_back(item.path);
    if (paths.empty())
        return std::nullopt;
    return average_files(paths, forced, diag, sink);
}

std::optional<std::vector<std::string>> do_lst(const picker::Listing& listing, ProgressSink* sink,
                                               int forced, std::ostream& diag) {
    const auto reports = average_listing(listing, sink, forced, diag);
    if (!reports)
        return std::nullopt;
    return report_lines(*reports);
}

} // namespace averaging

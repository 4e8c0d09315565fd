#include "gui/app/exports.hpp"

#include "interchange/edf_export.hpp"
#include "platform/names.hpp"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace gui {

namespace {

bool is_raw_name(const std::string& path) {
    return platform::same_name(std::filesystem::path(path).extension().string(), ".RAW");
}

// The sessions of the report that the exports do not take, named with the reason.
void name_other_files(const app::ClientReport& result, std::vector<std::string>& left_out) {
    for (const averaging::FileReport& file : result.report.files)
        if (!is_raw_name(file.path))
            left_out.push_back(file.path + ": not a raw recording (.RAW)");
}

// Removes the export's folder again when nothing went into it; a folder with anything in it
// stays as it is.
void remove_if_empty(const std::string& folder) {
    std::error_code error;
    std::filesystem::remove(platform::resolve_path(folder), error);
}

} // namespace

std::vector<std::string> raw_paths(const app::ClientReport& result) {
    std::vector<std::string> paths;
    for (const averaging::FileReport& file : result.report.files)
        if (is_raw_name(file.path))
            paths.push_back(file.path);
    return paths;
}

ExportDone export_edf_folder(const app::ClientReport& result, const ExportProgress& progress) {
    ExportDone done;
    done.folder = app::make_numbered_folder(result.exportpath, result.clientid, app::EDF_FOLDER);
    if (!done.folder.ok())
        return done;
    name_other_files(result, done.left_out);
    const std::string outdir = platform::resolve_path(done.folder.path).string();
    interchange::EdfOptions options;
    options.forced = result.forced; // as `tamrel-avg edf -t N` writes them, not de-identified
    const std::vector<std::string> paths = raw_paths(result);
    std::size_t written = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        progress(i, paths.size(), paths[i]);
        const interchange::EdfExport exported = interchange::export_edf(
            paths[i], interchange::default_targets(paths[i], outdir), options);
        // What was written in spite of damage goes to the debug window, as the command line
        // tells it on standard error.
        for (const std::string& warning : exported.warnings)
            std::cerr << paths[i] << ": " << warning << '\n';
        if (exported.ok())
            ++written;
        else
            done.left_out.push_back(paths[i] + ": " + exported.reason);
    }
    if (written == 0) {
        remove_if_empty(done.folder.path);
        done.folder.error = "no session could be exported";
    }
    return done;
}

ExportDone export_bids_folder(const app::ClientReport& result, bids::Options options,
                              const ExportProgress& progress) {
    ExportDone done;
    done.folder = app::make_numbered_folder(result.exportpath, result.clientid, app::BIDS_FOLDER);
    if (!done.folder.ok())
        return done;
    name_other_files(result, done.left_out);
    options.forced = result.forced;
    const bids::Dataset dataset = bids::write_dataset(
        raw_paths(result), platform::resolve_path(done.folder.path).string(), options, progress);
    for (const bids::SessionResult& session : dataset.sessions) {
        for (const std::string& warning : session.warnings)
            std::cerr << session.rawpath << ": " << warning << '\n';
        // A dataset not written at all leaves out every session for the dataset's reason; only
        // those with a reason of their own are named.
        if (session.session.empty() && !session.reason.empty())
            done.left_out.push_back(session.rawpath + ": " + session.reason);
    }
    if (dataset.outcome != bids::Outcome::written) {
        remove_if_empty(done.folder.path);
        done.folder.error = dataset.reason;
    }
    return done;
}

} // namespace gui

#include "app/loop.hpp"

#include "app/threshold.hpp"
#include "clients/IniAid.hpp"
#include "clients/clientlist.hpp"
#include "platform/names.hpp"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace app {

namespace {

enum class Pass { go_on, end };

// Why the folder cannot be listed: the system's reason, or nothing when it can. Opening a name as
// a folder never blocks, whatever the name stands for.
std::optional<std::string> unreadable_folder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::directory_iterator listing(platform::resolve_path(folder), error);
    if (error)
        return error.message();
    return std::nullopt;
}

// Whether the chosen client's folder and record can be read; when not, the user is told why.
bool readable_client(LoopDialogs& dialogs, const ChosenClient& chosen, const std::string& clientid,
                     const std::string& folder) {
    std::optional<std::string> why = unreadable_folder(folder);
    if (!why && !chosen.record)
        why = "No client record could be read there";
    if (!why)
        return true;
    dialogs.tell(CLIENT_NOT_OPENED,
                 "The client " + clientid + " could not be opened from " + folder + ":\n" + *why);
    return false;
}

// Saves for a "Save..." or "Print..." answer; the failure message, or nothing. A saved report's
// name goes to `status`, for the client list to show.
std::optional<std::string> act_on(const std::string& answer, const std::string& clientid,
                                  const ReportLines& lines, const suite::FolderSettings& settings,
                                  std::string& status) {
    if (!answer.starts_with("Save") && !answer.starts_with("Print"))
        return std::nullopt;
    const SaveResult saved = saveit(clientid, lines, settings, answer.starts_with("Save") ? 0 : 1);
    if (!saved.ok())
        return "The report could not be saved as " + saved.path + ":\n" + saved.error;
    status = "Saved as " + full_path(saved.path);
    return std::nullopt;
}

// The report of the ticked files of the listing, or nothing when none is ticked.
std::optional<BatchReport> batch_run(const picker::Listing& listing, Busy* busy, int forced) {
    const std::vector<std::string> paths = picker::ticked_paths(listing);
    if (paths.empty())
        return std::nullopt;
    std::vector<averaging::FileReport> files = averaging::do_lst(paths, forced, std::cout, busy);
    ReportLines lines = averaging::report_lines(files);
    return BatchReport{std::move(lines), std::move(files)};
}

// One pass from the client list on; `status` is shown under the list, and a pass that saves a
// report leaves the next one in it.
Pass one_pass(LoopDialogs& dialogs, const suite::FolderSettings& settings, std::string& status) {
    const auto chosen = dialogs.choose_client(settings, status);
    status.clear();
    if (!chosen)
        return Pass::end;
    const std::string clientid =
        chosen->record ? clients::value_of(*chosen->record, "client.clientid").value_or("")
                       : chosen->clientid;
    // A client id that is no single folder name never builds a path.
    if (!clients::is_safe_clientid(clientid)) {
        std::cerr << "client '" << clientid << "' skipped: its id cannot name a folder\n";
        return Pass::go_on;
    }
    const std::string folder = settings.DATAPATH + "/" + clientid;
    if (!readable_client(dialogs, *chosen, clientid, folder))
        return Pass::go_on;
    picker::Listing listing = picker::RawSumFilelist(folder, std::nullopt, 0, "SUM");
    if (listing.empty() || !dialogs.tick_sessions(listing, settings))
        return Pass::go_on;
    const auto answer = dialogs.ask_threshold();
    const int forced =
        forced_threshold(answer ? std::optional<std::string_view>(*answer) : std::nullopt);
    std::optional<BatchReport> report;
    {
        const auto busy = dialogs.open_busy();
        report = batch_run(listing, busy.get(), forced);
    }
    if (!report)
        return Pass::go_on;
    const std::string name =
        chosen->record ? clients::HIPAA(*chosen->record, clients::DEFAULT_DISPLAY_MODE) : "";
    const ClientReport result{clientid, forced, std::move(*report), name, settings.EXPORTPATH};
    const auto act = [&](const std::string& answer) {
        return act_on(answer, clientid, result.report.lines, settings, status);
    };
    const auto save_export = [&](const std::string& kind, const std::string& bytes) {
        return save_numbered(settings.EXPORTPATH, clientid, kind, bytes);
    };
    const auto pressed = dialogs.show_result(result, act, save_export);
    return pressed ? Pass::go_on : Pass::end;
}

} // namespace

void loop(LoopDialogs& dialogs, const suite::FolderSettings& settings) {
    std::string status;
    while (one_pass(dialogs, settings, status) == Pass::go_on) {
    }
}

} // namespace app

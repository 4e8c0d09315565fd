#include "app/loop.hpp"

#include "app/threshold.hpp"

#include <iostream>

namespace app {

namespace {

enum class Pass { go_on, end };

std::string clientid_of(const clients::ClientRecord& client) {
    const auto id = client.find("client.clientid");
    return id == client.end() ? std::string() : id->second;
}

// Saves for a "Save..." or "Print..." answer; the failure message, or nothing.
std::optional<std::string> act_on(const std::string& answer, const std::string& clientid,
                                  const ReportLines& lines, const suite::FolderSettings& settings) {
    if (!answer.starts_with("Save") && !answer.starts_with("Print"))
        return std::nullopt;
    const SaveResult saved = saveit(clientid, lines, settings, answer.starts_with("Save") ? 0 : 1);
    if (saved.ok())
        return std::nullopt;
    return "The report could not be saved as " + saved.path + ":\n" + saved.error;
}

Pass one_pass(LoopDialogs& dialogs, const suite::FolderSettings& settings, const BatchRun& batch) {
    const auto client = dialogs.choose_client(settings);
    if (!client)
        return Pass::end;
    const std::string clientid = clientid_of(*client);
    // A client id that is no single folder name never builds a path.
    if (!clients::is_safe_clientid(clientid)) {
        std::cerr << "client '" << clientid << "' skipped: its id cannot name a folder\n";
        return Pass::go_on;
    }
    picker::Listing listing =
        picker::RawSumFilelist(settings.DATAPATH + "/" + clientid, std::nullopt, 0, "SUM");
    if (listing.empty() || !dialogs.tick_sessions(listing, settings))
        return Pass::go_on;
    const auto answer = dialogs.ask_threshold();
    const int forced =
        forced_threshold(answer ? std::optional<std::string_view>(*answer) : std::nullopt);
    std::optional<BatchReport> report;
    {
        const auto busy = dialogs.open_busy();
        report = batch(listing, busy.get(), forced);
    }
    if (!report)
        return Pass::go_on;
    const Result result{clientid, forced, std::move(*report)};
    const auto act = [&](const std::string& answer) {
        return act_on(answer, clientid, result.report.lines, settings);
    };
    const auto save_picture = [&](const std::string& png) {
        return save_numbered(settings.EXPORTPATH, clientid, TREND_PICTURE, png);
    };
    const auto pressed = dialogs.show_result(result, act, save_picture);
    return pressed ? Pass::go_on : Pass::end;
}

} // namespace

std::optional<BatchReport> averaging_batch(const picker::Listing& listing, Busy* busy, int forced) {
    auto files = averaging::average_listing(listing, busy, forced);
    if (!files)
        return std::nullopt;
    ReportLines lines = averaging::report_lines(*files);
    return BatchReport{std::move(lines), std::move(*files)};
}

void loop(LoopDialogs& dialogs, const suite::FolderSettings& settings, const BatchRun& batch) {
    while (one_pass(dialogs, settings, batch) == Pass::go_on) {
    }
}

} // namespace app

#include "scripted_dialogs.hpp"

#include <gtest/gtest.h>

namespace testsupport {

namespace {

class ScriptedBusy : public app::Busy {
  public:
    explicit ScriptedBusy(std::vector<std::string>& asked) : asked_(asked) {}
    void newstatus(const std::string& path, int done, int total) override {
        asked_.push_back("status " + path + " " + std::to_string(done) + "/" +
                         std::to_string(total));
    }

  private:
    std::vector<std::string>& asked_;
};

} // namespace

std::optional<app::ChosenClient>
ScriptedDialogs::choose_client(const suite::FolderSettings& settings, const std::string& status) {
    asked.push_back(status.empty() ? "client" : "client " + status);
    if (script.empty()) {
        ADD_FAILURE() << "the loop asked for a client after the script's end";
        return std::nullopt;
    }
    current_ = script.front();
    script.pop_front();
    if (!current_.client)
        return std::nullopt;
    return app::ChosenClient{*current_.client,
                             clients::GetClientFile(settings.DATAPATH + "/" + *current_.client)};
}

void ScriptedDialogs::tell(const std::string& title, const std::string& text) {
    asked.push_back("told " + title + ": " + text);
}

bool ScriptedDialogs::tick_sessions(picker::Listing& listing, const suite::FolderSettings&) {
    asked.push_back("tree");
    const auto& ticks = current_.ticks;
    if (!ticks)
        return false;
    for (int line : *ticks)
        listing.at(line).selected = 1;
    return true;
}

std::optional<std::string> ScriptedDialogs::ask_threshold() {
    asked.push_back("threshold");
    return current_.threshold;
}

std::unique_ptr<app::Busy> ScriptedDialogs::open_busy() {
    asked.push_back("busy");
    return std::make_unique<ScriptedBusy>(asked);
}

std::optional<std::string> ScriptedDialogs::show_result(const app::ClientReport& result,
                                                        const app::ResultAction& act,
                                                        const app::ExportSave& save_export) {
    asked.push_back("result");
    reports.push_back(result.report.lines);
    results.push_back(result);
    for (const std::string& png : current_.pictures) {
        const app::SaveResult saved = save_export(app::TREND_PICTURE, png);
        asked.push_back("picture " + saved.path + (saved.ok() ? "" : " failed: " + saved.error));
    }
    if (!current_.button)
        return std::nullopt;
    std::vector<std::string> presses{*current_.button};
    presses.insert(presses.end(), current_.retries.begin(), current_.retries.end());
    for (const std::string& press : presses) {
        const auto failure = act(press);
        if (!failure)
            return press;
        asked.push_back("failed " + *failure);
        if (on_failure)
            on_failure();
    }
    return std::nullopt;
}

} // namespace testsupport

// The loop's dialogs answering from a script, for driving the whole loop without a screen.
#pragma once

#include "app/loop.hpp"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ScriptedDialogs : public app::LoopDialogs {
  public:
    // One pass's answers: the client id to choose (none ends the program), which lines of the
    // listing to tick (none leaves the tree with Quit), the prompt's text (none for Cancel) and
    // the result dialog's button (none closes its window).
    struct Pass {
        std::optional<std::string> client = std::nullopt;
        std::optional<std::vector<int>> ticks = std::vector<int>{};
        std::optional<std::string> threshold = std::nullopt;
        std::optional<std::string> button = std::nullopt;
        // Pictures saved while the report shows, before the button is pressed.
        std::vector<std::string> pictures = {};
        // The buttons pressed in turn while the report stays after a failed press; when a press
        // fails and none is left, the window is closed.
        std::vector<std::string> retries = {};
    };
    std::deque<Pass> script;
    // What the user does on reading a failure message in the result dialog (removes its cause).
    std::function<void()> on_failure;
    // What the loop asked, in order: "client" (with the status under the list: "client STATUS"),
    // "told TITLE: TEXT", "tree", "threshold", "busy", "status PATH DONE/TOTAL", "result",
    // "picture PATH" or "picture PATH failed: REASON", "failed MESSAGE".
    std::vector<std::string> asked;
    std::vector<app::ReportLines> reports;  // the reports shown
    std::vector<app::ClientReport> results; // the same reports, whole

    std::optional<app::ChosenClient> choose_client(const suite::FolderSettings& settings,
                                                   const std::string& status) override;
    void tell(const std::string& title, const std::string& text) override;
    bool tick_sessions(picker::Listing& listing, const suite::FolderSettings& settings) override;
    std::optional<std::string> ask_threshold() override;
    std::unique_ptr<app::Busy> open_busy() override;
    std::optional<std::string> show_result(const app::ClientReport& result,
                                           const app::ResultAction& act,
                                           const app::ExportSave& save_export) override;

  private:
    Pass current_;
};

} // namespace testsupport

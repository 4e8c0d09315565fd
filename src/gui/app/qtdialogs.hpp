// The program's real dialogs for the loop.
#pragma once

#include "app/loop.hpp"
#include "gui/app/mainwindow.hpp"
#include "gui/widgets/busybox.hpp"

#include <QPointer>
#include <QProgressBar>

#include <memory>

namespace gui {

// The busy box of a batch run: the status line shows the path of the current file, and a bar
// below it the files done out of the files ticked.
class BusyBar : public app::Busy {
  public:
    explicit BusyBar(QWidget* parent);
    void newstatus(const std::string& path, int done, int total) override;

    BusyBox& box() { return box_; }
    QProgressBar* bar() const { return bar_; }

  private:
    BusyBox box_;
    QPointer<QProgressBar> bar_;
};

// The prompt "Averaging option": its text, or nothing for Cancel or a closed prompt.
std::optional<std::string> ask_forced_threshold(QWidget* root);

class QtDialogs : public app::LoopDialogs {
  public:
    explicit QtDialogs(MainWindow& root) : root_(root) {}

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
    MainWindow& root_;
};

} // namespace gui

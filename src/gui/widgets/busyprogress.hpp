// Shows the client registry's long work (a folder scan) in a busy box over a window.
#pragma once

#include "clients/clients.hpp"
#include "gui/widgets/busybox.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace gui {

class BusyProgress : public clients::Progress {
  public:
    explicit BusyProgress(QWidget* parent) : parent_(parent) {}

    // Opens a busy box with `message` (Latin-1) over the parent window.
    void open(const std::string& message) override;
    // Closes it.
    void close() override;

    // The open box, or null.
    BusyBox* box() const { return box_.get(); }

  private:
    QPointer<QWidget> parent_;
    std::unique_ptr<BusyBox> box_;
};

} // namespace gui

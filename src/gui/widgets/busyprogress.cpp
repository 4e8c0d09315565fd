#include "gui/widgets/busyprogress.hpp"

namespace ui {

void BusyProgress::open(const std::string& message) {
    box_ = std::make_unique<BusyBox>(parent_, QString::fromLatin1(message));
}

void BusyProgress::close() { box_.reset(); }

} // namespace ui

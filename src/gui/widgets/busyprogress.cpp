/*
 * Holds one BusyBox from open to close, decoding the message as Latin-1.
 */
#include "gui/widgets/busyprogress.hpp"

namespace gui {

void BusyProgress::open(const std::string& message) {
    box_ = std::make_unique<BusyBox>(parent_, QString::fromLatin1(message));
}

void BusyProgress::close() { box_.reset(); }

} // namespace gui

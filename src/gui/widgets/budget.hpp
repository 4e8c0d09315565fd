// The room the dialogs placed over a window are sized from: the client list takes `maxw` by
// `maxh` - 90, the tick tree's area `maxw` - 200 by `maxh` - 100, and the busy box wraps its
// message at `maxw` - 200.
#pragma once

#include <QWidget>

namespace gui {

// The budgets a window carries for the dialogs over it; the main window carries them, and the
// tick tree's window carries its parent's on to its canvas.
struct SizeBudget {
    int maxw = 800; // width budget in pixels
    int maxh = 600; // height budget in pixels
};

// The budgets of `window` when it carries them, else those a main window starts with (also for
// no window). They are found through the type, so a rename is a compile error, never a silent
// fallback to 800 by 600.
inline SizeBudget budget_of(const QWidget* window) {
    const auto* carried = dynamic_cast<const SizeBudget*>(window);
    return carried ? *carried : SizeBudget{};
}

} // namespace gui

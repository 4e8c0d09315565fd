/*
 * Builds the folder settings, then runs the loop with Qt dialogs over the given window until it
 * returns.
 */
#include "gui/app/mainloop.hpp"

#include "app/loop.hpp"
#include "gui/app/qtdialogs.hpp"
#include "suite/settings.hpp"

namespace gui {

int main(MainWindow& root) {
    const auto settings = suite::get_env();
    if (!settings)
        return EXIT_NO_SETTINGS;
    QtDialogs dialogs(root);
    app::loop(dialogs, *settings);
    return 0;
}

} // namespace gui

/*
 * Maps missing settings to the exit code EXIT_NO_SETTINGS, and anything else to 0.
 */
#include "app/mainloop.hpp"

#include "app/settings.hpp"

namespace app {

int main(MainWindow& /*root*/) {
    const auto settings = get_env();
    if (!settings)
        return EXIT_NO_SETTINGS;
    return 0;
}

} // namespace app

// The program's flow from the folder settings on.
#pragma once

namespace gui {

class MainWindow;

// Exit status of a run that cannot build its folder settings.
constexpr int EXIT_NO_SETTINGS = 4;

// Runs the program over `root` and returns the process's exit status: EXIT_NO_SETTINGS, silently,
// when the folder settings cannot be built, else 0 once the user ends the loop.
int main(MainWindow& root);

} // namespace gui

// recompute-averages: takes no arguments; everything it needs comes from the suite's paths file.
#include "gui/app/mainloop.hpp"
#include "gui/app/mainwindow.hpp"
#include "gui/widgets/debugwin.hpp"
#include "platform/process.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    // A record rewrite stopped by the file-size limit removes its temporary file and says why.
    platform::fail_writes_past_size_limit();
    // The batch run's buffers are taken again for each file.
    platform::keep_freed_memory();
    QApplication application(argc, argv);
    platform::use_c_numbers();
    // Diagnostics of every part of the program go to the debug window from here on.
    gui::Take_all();

    gui::MainWindow root;
    root.show();
    QCoreApplication::processEvents();

    const int status = gui::main(root);
    // An open debug window keeps the program alive until the user has read and closed it.
    gui::Restore_all();
    return status;
}

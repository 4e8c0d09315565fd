#include "gui/app/mainwindow.hpp"

namespace app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) { resize(maxw, maxh); }

} // namespace app

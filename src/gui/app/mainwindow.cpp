/*
 * Sizes the window once from its initial budgets, 800 by 600.
 */
#include "gui/app/mainwindow.hpp"

namespace gui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) { resize(maxw, maxh); }

} // namespace gui

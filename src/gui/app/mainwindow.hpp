// The program's one application window. It stays empty; every dialog sizes itself from its
// `maxw` and `maxh` budgets.
#pragma once

#include "gui/widgets/budget.hpp"

#include <QMainWindow>

namespace gui {

// Opens at its budgets' size; a change of `maxw` or `maxh` sizes the dialogs opened after it.
class MainWindow : public QMainWindow, public SizeBudget {
    Q_OBJECT

  public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace gui

// The program's one application window. It stays empty; every dialog sizes itself from its
// `maxw` and `maxh` budgets.
#pragma once

#include <QMainWindow>

namespace gui {

class MainWindow : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(int maxw MEMBER maxw)
    Q_PROPERTY(int maxh MEMBER maxh)

  public:
    explicit MainWindow(QWidget* parent = nullptr);

    int maxw = 800; // width budget in pixels for dialogs placed over this window
    int maxh = 600; // height budget in pixels
};

} // namespace gui

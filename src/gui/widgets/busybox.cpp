/*
 * Builds a window that blocks the program's other windows while work runs on the GUI thread, and
 * lets Qt serve pending events at a few moments: when the box is built and at each new message or
 * status. Those events can close the window in mid-work, so the box reaches its widgets through
 * guarded pointers and tests them before writing. The button and the close control both end in the
 * window's close event, which either calls the abort action or lets the window close.
 */
#include "gui/widgets/busybox.hpp"

#include "gui/widgets/budget.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace gui {

namespace {

class BusyWindow : public QWidget {
  public:
    BusyWindow(QWidget* parent, std::function<void()> abort)
        : QWidget(parent, Qt::Window), abort_(std::move(abort)) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (abort_) {
            event->ignore();
            abort_();
        } else {
            event->accept();
        }
    }

  private:
    std::function<void()> abort_;
};

} // namespace

BusyBox::BusyBox(QWidget* parent, const QString& message, std::function<void()> abort) {
    // Noted before the move below, after which `abort` can no longer be asked.
    const bool with_abort = static_cast<bool>(abort);
    auto* window = new BusyWindow(parent, std::move(abort));
    top_ = window;
    window->setWindowTitle("Busy...");
    if (parent)
        window->setGeometry(parent->geometry());

    message_ = new QLabel(message, window);
    message_->setFont(QFont("Helvetica", 32));
    message_->setWordWrap(true);
    // Wrapped at the parent's `maxw` (800 when it has none) less 200.
    message_->setMaximumWidth(budget_of(parent).maxw - 200);
    message_->setAlignment(Qt::AlignCenter);

    // The status line stays one line; a long text is cut off at the box's edges.
    status_ = new QLabel(window);
    // With its width ignored by the layout, a long status text cannot widen the window.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* space = new QVBoxLayout;
    space->setContentsMargins(100, 100, 100, 100);
    space->addWidget(message_, 1);
    layout->addLayout(space, 1);
    if (with_abort) {
        but_ = new QPushButton("Quit process", window);
        QObject::connect(but_, &QPushButton::clicked, window, [window] {
            // The same action as the close control.
            window->close();
        });
        layout->addWidget(but_);
    }
    layout->addWidget(status_);

    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    // Paints the box before the work blocks the event loop.
    QCoreApplication::processEvents();
}

BusyBox::~BusyBox() { destroy(); }

// An accepted close only hides the window, so the pointer alone does not tell an open box from a
// closed one.
bool BusyBox::open() const { return top_ && top_->isVisible(); }

void BusyBox::newmessage(const QString& text) {
    if (!open())
        return;
    message_->setText(text);
    QCoreApplication::processEvents();
}

void BusyBox::newstatus(const QString& text) {
    if (!open())
        return;
    status_->setText(text);
    QCoreApplication::processEvents();
}

// Deletes the child widgets too and clears the guarded pointers, so a second call, such as the
// destructor's, deletes null.
void BusyBox::destroy() { delete top_.data(); }

} // namespace gui

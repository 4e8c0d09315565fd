#include "gui/chart/chartview.hpp"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace gui {

namespace {

// How near the mouse must come to a point to show its tip.
constexpr double HOVER_PIXELS = 8;

} // namespace

ChartView::ChartView(Chart chart, QWidget* parent) : QWidget(parent), chart_(std::move(chart)) {
    setMinimumSize(400, 180);
    // The tips follow the mouse without a button pressed.
    setMouseTracking(true);
}

QPointF ChartView::position(QPointF value, Side side) const {
    return gui::position(chart_, rect(), value, side);
}

void ChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, chart_, rect());
}

void ChartView::mouseMoveEvent(QMouseEvent* event) { show_tip(event->position()); }

// A mouse at rest asks for a tip as well: it gets the nearest point's, so the widget's own tip
// (none) never takes that away.
bool ChartView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        show_tip(static_cast<QHelpEvent*>(event)->pos());
        return true;
    }
    return QWidget::event(event);
}

void ChartView::show_tip(QPointF mouse) {
    if (const auto tip = tip_at(chart_, rect(), mouse, HOVER_PIXELS))
        QToolTip::showText(mapToGlobal(mouse.toPoint()), *tip, this);
    else
        QToolTip::hideText();
}

} // namespace gui

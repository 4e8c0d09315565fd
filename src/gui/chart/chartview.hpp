// A chart in a window: drawn by the chart painter over the whole widget, and the tip of the point
// nearest to the mouse shown beside it.
#pragma once

#include "gui/chart/chart.hpp"

#include <QWidget>

namespace gui {

// Known to the meta-object system, so that findChildren and qobject_cast find it.
class ChartView : public QWidget {
    Q_OBJECT

  public:
    explicit ChartView(Chart chart, QWidget* parent = nullptr);

    const Chart& chart() const { return chart_; }

    // Where `value` is drawn in this widget now, measured on the x axis and the axis of `side`.
    QPointF position(QPointF value, Side side) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void show_tip(QPointF mouse);

    Chart chart_;
};

} // namespace gui

// A small chart painter: a plain description of a chart (its axes, its series and their legend
// entries) and one function that draws it on any paint device, so that a window, a saved picture
// and a printed page show the same drawing.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPainter;

namespace gui {

// How a series is drawn.
enum class Style {
    line,    // its points joined by a solid line
    dashed,  // its points joined by a dashed line
    dots,    // a filled circle on each point
    squares, // a filled square on each point
    area,    // the outline through its points, filled down to 0: bars, where it rises and falls
};

// The value axis a series is measured on.
enum class Side { left, right };

struct Series {
    QString name; // its legend entry; none when empty
    Style style = Style::line;
    QColor colour;
    double size = 1; // width of the line, or of each dot or square, in pixels
    Side axis = Side::left;
    QList<QPointF> points;
    // What hovering point i shows; a series without tips is never hovered.
    QStringList tips;
};

struct Tick {
    double value = 0;
    QString label;
};

struct Axis {
    QString title;
    double min = 0;
    double max = 1;
    // In ascending order: a grid line, a tick mark and a label each. Where labels would overlap
    // (a small chart) the later ones are left out; a title longer than its axis is cut short.
    std::vector<Tick> ticks;
};

struct Chart {
    Axis x;
    Axis left;
    std::optional<Axis> right;
    std::vector<Series> series; // drawn in this order, each over the ones before it
};

// An axis from 0 with a tick every `interval` up to `top`, and a little room above: a label right
// at the plot area's edge would be cut. Labels have `decimals` decimals and end in `suffix`.
Axis axis_from_zero(const QString& title, double top, double interval, int decimals,
                    const QString& suffix = {});

// An axis from 0 for values up to `top`: ticks at a round interval (1, 2 or 5 times a power of
// ten), labelled with one decimal more than the interval needs.
Axis value_axis(const QString& title, double top);

// Where the plot area lies in a chart drawn in `area`: the same room on its left and right,
// so that two charts of one width share their x positions.
QRectF plot_area(const QRectF& area);

// Where `value` lies in a chart drawn in `area`, measured on the x axis and the axis of `side`.
QPointF position(const Chart& chart, const QRectF& area, QPointF value, Side side);

// Draws `chart` in `area`: its background, grid, series, axes with their labels and titles, and
// the legend under it, in the painter's font.
void paint(QPainter& painter, const Chart& chart, const QRectF& area);

// The tip of the hovered point nearest to `mouse`, no farther than `reach` pixels, in a chart
// drawn in `area`; nothing when no point is that near.
std::optional<QString> tip_at(const Chart& chart, const QRectF& area, QPointF mouse, double reach);

} // namespace gui

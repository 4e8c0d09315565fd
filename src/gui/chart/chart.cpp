#include "gui/chart/chart.hpp"

#include <QFontMetricsF>
#include <QMarginsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace gui {

namespace {

// Room around the plot area for the axes, their labels and titles, and the legend.
const QMarginsF PLOT_MARGINS(80, 24, 80, 108);
// The white background lies this far inside the chart's area, with corners of this radius.
constexpr double BACKGROUND_INSET = 9;
constexpr double BACKGROUND_RADIUS = 5;
// A tick mark's length outside the plot area, and the room between it and its label.
constexpr double TICK_LENGTH = 5;
constexpr double LABEL_GAP = 2;
// The least room between two labels of the x axis.
constexpr double LABEL_SPACING = 4;
// Room between an axis' labels and its title, and between the x axis' title and the legend.
constexpr double TITLE_GAP = 4;
constexpr double LEGEND_GAP = 15;
// A legend entry: its square, the room between the square and the name, the room to the next.
constexpr double LEGEND_SQUARE = 7;
constexpr double LEGEND_TEXT_GAP = 5;
constexpr double LEGEND_ENTRY_GAP = 10;
// How far an axis reaches over its top tick, as a share of the top tick's value.
constexpr double TOP_ROOM = 0.15;

const QColor BACKGROUND_COLOUR(Qt::white);
const QColor GRID_COLOUR(0xe2, 0xe2, 0xe2);
const QColor AXIS_COLOUR(0xe0, 0xe0, 0xe0);
const QColor TEXT_COLOUR(0x40, 0x40, 0x44);

// 1, 2 or 5 times a power of ten, near `x`: the next such number up with `ceiling`, else the
// nearest one.
double nice_number(double x, bool ceiling) {
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    const double q = x / power;
    double nice = 10;
    if (ceiling) {
        if (q <= 1)
            nice = 1;
        else if (q <= 2)
            nice = 2;
        else if (q <= 5)
            nice = 5;
    } else {
        if (q < 1.5)
            nice = 1;
        else if (q < 3)
            nice = 2;
        else if (q < 7)
            nice = 5;
    }
    return nice * power;
}

double x_at(const Axis& axis, const QRectF& plot, double value) {
    return plot.left() + (value - axis.min) / (axis.max - axis.min) * plot.width();
}

double y_at(const Axis& axis, const QRectF& plot, double value) {
    return plot.bottom() - (value - axis.min) / (axis.max - axis.min) * plot.height();
}

const Axis& axis_of(const Chart& chart, Side side) {
    return side == Side::right && chart.right ? *chart.right : chart.left;
}

QFont bold_of(QFont font) {
    font.setBold(true);
    return font;
}

void draw_background(QPainter& painter, const QRectF& area) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(BACKGROUND_COLOUR);
    painter.drawRoundedRect(
        area.adjusted(BACKGROUND_INSET, BACKGROUND_INSET, -BACKGROUND_INSET, -BACKGROUND_INSET),
        BACKGROUND_RADIUS, BACKGROUND_RADIUS);
}

// A line across the plot area at every tick of every axis, and one along its right edge.
void draw_grid(QPainter& painter, const Chart& chart, const QRectF& plot) {
    painter.setPen(QPen(GRID_COLOUR, 1));
    for (const Axis* axis : {&chart.left, chart.right ? &*chart.right : nullptr}) {
        if (!axis)
            continue;
        for (const Tick& tick : axis->ticks) {
            const double y = y_at(*axis, plot, tick.value);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
    for (const Tick& tick : chart.x.ticks) {
        const double x = x_at(chart.x, plot, tick.value);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    painter.drawLine(plot.topRight(), plot.bottomRight());
}

QPolygonF polygon_of(const Chart& chart, const QRectF& area, const Series& series) {
    QPolygonF polygon;
    for (const QPointF& point : series.points)
        polygon << position(chart, area, point, series.axis);
    return polygon;
}

// The outline through the points, and the room between it and the value 0 filled.
void draw_area(QPainter& painter, const QPolygonF& outline, double zero, const Series& series) {
    if (outline.isEmpty())
        return;
    QPolygonF filled = outline;
    filled << QPointF(outline.back().x(), zero) << QPointF(outline.front().x(), zero);
    painter.setPen(Qt::NoPen);
    painter.setBrush(series.colour);
    painter.drawPolygon(filled);
    painter.setPen(QPen(series.colour.darker(), series.size));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(outline);
}

void draw_series(QPainter& painter, const Chart& chart, const QRectF& area, const Series& series) {
    const QPolygonF points = polygon_of(chart, area, series);
    const double half = series.size / 2;
    painter.save();
    switch (series.style) {
    case Style::line:
    case Style::dashed:
        // A line may leave the plot area (a fit line past the data): it is cut at its edge.
        painter.setClipRect(plot_area(area));
        painter.setPen(QPen(series.colour, series.size,
                            series.style == Style::dashed ? Qt::DashLine : Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(points);
        break;
    case Style::dots:
    case Style::squares:
        painter.setPen(QPen(series.colour, 1));
        painter.setBrush(series.colour);
        for (const QPointF& point : points) {
            if (series.style == Style::dots)
                painter.drawEllipse(point, half, half);
            else
                painter.drawRect(
                    QRectF(point - QPointF(half, half), QSizeF(series.size, series.size)));
        }
        break;
    case Style::area:
        painter.setClipRect(plot_area(area));
        draw_area(painter, points, position(chart, area, {0, 0}, series.axis).y(), series);
        break;
    }
    painter.restore();
}

// A title turned to read upwards, centred on `centre` across and on the plot area along; cut
// short where it is longer than the plot area is high.
void draw_upright_title(QPainter& painter, const QString& title, double centre,
                        const QRectF& plot) {
    painter.save();
    painter.setPen(TEXT_COLOUR);
    painter.setFont(bold_of(painter.font()));
    const QFontMetricsF metrics(painter.font());
    const double height = metrics.height();
    painter.translate(centre, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -height / 2, plot.height(), height),
                     Qt::AlignCenter, metrics.elidedText(title, Qt::ElideRight, plot.height()));
    painter.restore();
}

// A value axis' line, tick marks and labels on the left or right edge of the plot area, and its
// title beyond the labels.
void draw_value_axis(QPainter& painter, const Axis& axis, const QRectF& area, const QRectF& plot,
                     Side side) {
    const bool left = side == Side::left;
    const double edge = left ? plot.left() : plot.right();
    const double outward = left ? -1 : 1;
    painter.setPen(QPen(AXIS_COLOUR, 2));
    painter.drawLine(QPointF(edge, plot.top()), QPointF(edge, plot.bottom()));

    const QFontMetricsF metrics(painter.font());
    const double height = metrics.height();
    const double label_edge = edge + outward * (TICK_LENGTH + LABEL_GAP);
    double widest = 0;
    double free_above = std::numeric_limits<double>::max(); // where the last label drawn begins
    for (const Tick& tick : axis.ticks) {
        const double y = y_at(axis, plot, tick.value);
        painter.setPen(QPen(GRID_COLOUR, 1));
        painter.drawLine(QPointF(edge, y), QPointF(edge + outward * TICK_LENGTH, y));
        // In a low chart a label that would overlap the one under it is left out.
        if (y + height / 2 > free_above)
            continue;
        free_above = y - height / 2;
        widest = std::max(widest, metrics.horizontalAdvance(tick.label));
        painter.setPen(TEXT_COLOUR);
        const QRectF box =
            left ? QRectF(area.left(), y - height / 2, label_edge - area.left(), height)
                 : QRectF(label_edge, y - height / 2, area.right() - label_edge, height);
        painter.drawText(
            box, Qt::AlignVCenter | (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextDontClip,
            tick.label);
    }

    // Beyond the widest label, so that the two never overlap.
    const double title_height = QFontMetricsF(bold_of(painter.font())).height();
    draw_upright_title(painter, axis.title,
                       label_edge + outward * (widest + TITLE_GAP + title_height / 2), plot);
}

// The x axis' line, tick marks and labels under the plot area and its title under them; answers
// where the title ends, for the legend under it.
double draw_x_axis(QPainter& painter, const Axis& axis, const QRectF& plot) {
    painter.setPen(QPen(AXIS_COLOUR, 2));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());

    const QFontMetricsF metrics(painter.font());
    const double height = metrics.height();
    const double label_top = plot.bottom() + TICK_LENGTH;
    double free_from = std::numeric_limits<double>::lowest(); // where the last label drawn ends
    for (const Tick& tick : axis.ticks) {
        const double x = x_at(axis, plot, tick.value);
        painter.setPen(QPen(GRID_COLOUR, 1));
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + TICK_LENGTH));
        // In a narrow chart a label that would run into the one before it is left out.
        const double width = metrics.horizontalAdvance(tick.label);
        if (x - width / 2 < free_from)
            continue;
        free_from = x + width / 2 + LABEL_SPACING;
        painter.setPen(TEXT_COLOUR);
        painter.drawText(QRectF(x - width / 2, label_top, width, height),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, tick.label);
    }

    painter.save();
    painter.setPen(TEXT_COLOUR);
    painter.setFont(bold_of(painter.font()));
    const QFontMetricsF title_metrics(painter.font());
    const double title_top = label_top + height + TITLE_GAP;
    const double title_height = title_metrics.height();
    painter.drawText(QRectF(plot.left(), title_top, plot.width(), title_height),
                     Qt::AlignHCenter | Qt::AlignTop,
                     title_metrics.elidedText(axis.title, Qt::ElideRight, plot.width()));
    painter.restore();
    return title_top + title_height;
}

// One row of the named series, centred under the chart: a square of each one's colour and its
// name.
void draw_legend(QPainter& painter, const Chart& chart, const QRectF& area, double top) {
    const QFontMetricsF metrics(painter.font());
    double width = 0;
    for (const Series& series : chart.series)
        if (!series.name.isEmpty())
            width += (width > 0 ? LEGEND_ENTRY_GAP : 0) + LEGEND_SQUARE + LEGEND_TEXT_GAP +
                     metrics.horizontalAdvance(series.name);
    double x = area.center().x() - width / 2;
    const double middle = top + metrics.height() / 2;
    for (const Series& series : chart.series) {
        if (series.name.isEmpty())
            continue;
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(series.colour);
        painter.drawRect(QRectF(x, middle - LEGEND_SQUARE / 2, LEGEND_SQUARE, LEGEND_SQUARE));
        x += LEGEND_SQUARE + LEGEND_TEXT_GAP;
        painter.setPen(TEXT_COLOUR);
        const double text_width = metrics.horizontalAdvance(series.name);
        painter.drawText(QRectF(x, top, text_width, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, series.name);
        x += text_width + LEGEND_ENTRY_GAP;
    }
}

} // namespace

Axis axis_from_zero(const QString& title, double top, double interval, int decimals,
                    const QString& suffix) {
    Axis axis;
    axis.title = title;
    axis.max = top * (1 + TOP_ROOM);
    // Counted rather than summed, so that no tick drifts from its round value.
    const int ticks = static_cast<int>(std::floor(top / interval + 1e-9));
    for (int i = 0; i <= ticks; ++i) {
        const double value = i * interval;
        axis.ticks.push_back({value, QString::number(value, 'f', decimals) + suffix});
    }
    return axis;
}

Axis value_axis(const QString& title, double top) {
    // The highest value stays clear of the top tick's line.
    const double reach = top > 0 ? top * 1.1 : 1.0;
    // Four intervals are the aim; the round interval decides how many there are.
    const double interval = nice_number(nice_number(reach, true) / 4, false);
    const double nice_top = std::ceil(reach / interval) * interval;
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(interval)))) + 1;
    return axis_from_zero(title, nice_top, interval, decimals);
}

QRectF plot_area(const QRectF& area) { return area.marginsRemoved(PLOT_MARGINS); }

QPointF position(const Chart& chart, const QRectF& area, QPointF value, Side side) {
    const QRectF plot = plot_area(area);
    return {x_at(chart.x, plot, value.x()), y_at(axis_of(chart, side), plot, value.y())};
}

void paint(QPainter& painter, const Chart& chart, const QRectF& area) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plot_area(area);
    draw_background(painter, area);
    draw_grid(painter, chart, plot);
    for (const Series& series : chart.series)
        draw_series(painter, chart, area, series);
    draw_value_axis(painter, chart.left, area, plot, Side::left);
    if (chart.right)
        draw_value_axis(painter, *chart.right, area, plot, Side::right);
    const double title_bottom = draw_x_axis(painter, chart.x, plot);
    draw_legend(painter, chart, area, title_bottom + LEGEND_GAP);
    painter.restore();
}

std::optional<QString> tip_at(const Chart& chart, const QRectF& area, QPointF mouse, double reach) {
    double nearest = reach;
    std::optional<QString> tip;
    for (const Series& series : chart.series)
        for (qsizetype i = 0; i < std::min(series.points.size(), series.tips.size()); ++i) {
            const QPointF place = position(chart, area, series.points[i], series.axis);
            const double distance = QLineF(place, mouse).length();
            if (distance <= nearest) {
                nearest = distance;
                tip = series.tips[i];
            }
        }
    return tip;
}

} // namespace gui

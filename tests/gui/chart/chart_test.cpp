// The chart painter: value axes at round numbers, every series drawn where its values map on any
// paint device, and the tip of the point nearest to the mouse.
#include "gui/chart/chart.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

struct AxisCase {
    double top;
    double max;
    std::vector<double> values;
    QStringList labels;
};

QStringList labels_of(const gui::Axis& axis) {
    QStringList labels;
    for (const gui::Tick& tick : axis.ticks)
        labels << tick.label;
    return labels;
}

TEST(ValueAxis, TicksAtARoundIntervalFromZeroWithRoomAbove) {
    const std::vector<AxisCase> cases = {
        {4.6, 6.9, {0, 2, 4, 6}, {"0.0", "2.0", "4.0", "6.0"}},
        {11.5, 17.25, {0, 5, 10, 15}, {"0.0", "5.0", "10.0", "15.0"}},
        {40, 57.5, {0, 10, 20, 30, 40, 50}, {"0.0", "10.0", "20.0", "30.0", "40.0", "50.0"}},
        {0.3, 0.46, {0, 0.1, 0.2, 0.3, 0.4}, {"0.00", "0.10", "0.20", "0.30", "0.40"}},
        // Nothing above 0 (every frame an artifact): an axis to 1 all the same.
        {0, 1.15, {0, 0.2, 0.4, 0.6, 0.8, 1.0}, {"0.00", "0.20", "0.40", "0.60", "0.80", "1.00"}},
    };
    for (const AxisCase& c : cases) {
        const gui::Axis axis = gui::value_axis("T", c.top);
        EXPECT_EQ(axis.title, "T");
        EXPECT_EQ(axis.min, 0) << c.top;
        EXPECT_NEAR(axis.max, c.max, 1e-12) << c.top;
        ASSERT_EQ(axis.ticks.size(), c.values.size()) << c.top;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(axis.ticks[i].value, c.values[i], 1e-12) << c.top;
        EXPECT_EQ(labels_of(axis), c.labels) << c.top;
    }
    const gui::Axis percent = gui::axis_from_zero("Artifacts", 100, 25, 0, "%");
    EXPECT_DOUBLE_EQ(percent.max, 115);
    EXPECT_EQ(labels_of(percent), (QStringList{"0%", "25%", "50%", "75%", "100%"}));
}

const QColor RED(200, 0, 0);
const QColor BLUE(0, 0, 200);
const QColor GREEN(0, 150, 0);
const QColor BLACK(0, 0, 0);

gui::Series series_of(gui::Style style, const QColor& colour, double size,
                      const QList<QPointF>& points, gui::Side side = gui::Side::left) {
    gui::Series series;
    series.name = colour.name();
    series.style = style;
    series.colour = colour;
    series.size = size;
    series.axis = side;
    series.points = points;
    return series;
}

// Sessions 0 to 2, values 0 to 10 on the left and 0 to 100 % on the right.
gui::Chart three_sessions() {
    gui::Chart chart;
    chart.x = {"Sessions", -0.5, 2.5, {{0, "a"}, {1, "b"}, {2, "c"}}};
    chart.left = gui::value_axis("Value", 9);
    chart.right = gui::axis_from_zero("Share", 100, 25, 0, "%");
    return chart;
}

QColor colour_at(const QImage& image, QPointF place) { return image.pixelColor(place.toPoint()); }

TEST(ChartPainter, DrawsEachSeriesWhereItsValuesMapInAnyArea) {
    gui::Chart chart = three_sessions();
    // A bar on the right axis, under a dot, a square and a line that leaves the plot area.
    chart.series.push_back(series_of(gui::Style::area, GREEN, 0.5,
                                     {{1.8, 0}, {1.8, 50}, {2.2, 50}, {2.2, 0}}, gui::Side::right));
    chart.series.push_back(series_of(gui::Style::dots, RED, 9, {{0, 5}}));
    chart.series.push_back(series_of(gui::Style::squares, BLUE, 13, {{1, 8}}));
    chart.series.push_back(series_of(gui::Style::line, BLACK, 3, {{0, 10}, {1, 11}, {2, 12}}));

    // The same drawing in an image of its own and in a part of a larger one.
    for (const QRect area : {QRect(0, 0, 640, 400), QRect(100, 50, 800, 500)}) {
        QImage image(area.right() + 20, area.bottom() + 20, QImage::Format_RGB32);
        image.fill(Qt::lightGray);
        QPainter painter(&image);
        gui::paint(painter, chart, area);
        painter.end();

        const auto at = [&](QPointF value, gui::Side side = gui::Side::left) {
            return colour_at(image, gui::position(chart, area, value, side));
        };
        EXPECT_EQ(at({0, 5}), RED);
        EXPECT_EQ(at({1, 8}), BLUE);
        // 50 % on the right axis, not 50 on the left one (beyond its top).
        EXPECT_EQ(at({2, 25}, gui::Side::right), GREEN);
        EXPECT_EQ(at({1.9, 45}, gui::Side::right), GREEN);
        EXPECT_NE(at({1.9, 55}, gui::Side::right), GREEN);
        EXPECT_NE(at({1.6, 25}, gui::Side::right), GREEN);
        EXPECT_EQ(at({0.5, 10.5}), BLACK);
        // Above the plot area the line is cut off.
        EXPECT_NE(at({2, 12}), BLACK);
        // Outside the chart's area nothing is drawn.
        EXPECT_EQ(image.pixelColor(area.right() + 10, area.bottom() + 10), QColor(Qt::lightGray));
    }
}

QImage painted(const gui::Chart& chart, const QRect& area) {
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    QPainter painter(&image);
    gui::paint(painter, chart, area);
    return image;
}

// Ten sessions 50 pixels apart, and ticks every 2 up to 10 only 10 pixels apart: every other
// label fits, whatever the font's size within reason.
TEST(ChartPainter, LeavesOutLabelsThatWouldOverlapAndCutsALongTitle) {
#ifdef _WIN32
    GTEST_SKIP() << "which labels fit depends on the font's figures; under Wine the fallback font "
                    "is wider than this test's room allows";
#endif
    const QRect area(0, 0, 80 + 500 + 80, 24 + 58 + 108);
    gui::Chart chart;
    chart.x = {"Sessions", -0.5, 9.5, {}};
    for (int i = 0; i < 10; ++i)
        chart.x.ticks.push_back({static_cast<double>(i), QString("2026-09-%1").arg(10 + i)});
    chart.left = gui::value_axis("TBR (admitted frames) of every period", 9);
    ASSERT_EQ(chart.left.ticks.size(), 6u);

    // The same picture as with the left-out labels empty.
    gui::Chart thinned = chart;
    for (std::size_t i = 1; i < thinned.x.ticks.size(); i += 2)
        thinned.x.ticks[i].label.clear();
    for (std::size_t i = 1; i < thinned.left.ticks.size(); i += 2)
        thinned.left.ticks[i].label.clear();
    const QImage image = painted(chart, area);
    EXPECT_EQ(image, painted(thinned, area));

    // The x axis' title under the labels is dark, as every text, though its last label was
    // left out.
    const QRectF plot = gui::plot_area(area);
    int dark = 0;
    for (int y = static_cast<int>(plot.bottom()) + 25; y < area.bottom() - 10; ++y)
        for (int x = static_cast<int>(plot.left()); x < plot.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 10);

    // The title, longer than the plot area is high, stays beside it.
    // (The white background's rounded corner lies above and left of this.)
    for (int y = 12; y < plot.top() - 2; ++y)
        for (int x = 20; x < plot.left() - 8; ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << " " << y;
}

TEST(ChartPainter, TheNearestHoveredPointWithinReachGivesItsTip) {
    gui::Chart chart = three_sessions();
    gui::Series near = series_of(gui::Style::dots, RED, 7, {{0, 5}, {0.1, 5}, {2, 5}});
    near.tips = {"first", "second", "third"};
    chart.series.push_back(near);
    // Not hovered: no tips.
    chart.series.push_back(series_of(gui::Style::dots, BLUE, 7, {{1, 5}}));
    gui::Series right = series_of(gui::Style::dots, GREEN, 7, {{1, 80}}, gui::Side::right);
    right.tips = {"share"};
    chart.series.push_back(right);

    const QRectF area(0, 0, 640, 400);
    const auto place = [&](QPointF value, gui::Side side = gui::Side::left) {
        return gui::position(chart, area, value, side);
    };
    struct Case {
        QPointF mouse;
        std::optional<QString> tip;
    };
    const Case cases[] = {
        {place({0, 5}) + QPointF(-2, 1), "first"},
        {place({0.1, 5}) + QPointF(1, 0), "second"},
        {place({2, 5}) + QPointF(0, 7.5), "third"},
        {place({2, 5}) + QPointF(0, 8.5), std::nullopt},
        {place({1, 5}), std::nullopt},
        {place({1, 80}, gui::Side::right) + QPointF(3, 3), "share"},
        {place({1, 3}), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui::tip_at(chart, area, c.mouse, 8), c.tip) << c.mouse.x() << " " << c.mouse.y();
}

} // namespace

#include "gui/chart/trend_charts.hpp"

#include "gui/widgets/latin1.hpp"
#include "trend/progress.hpp"

#include <algorithm>

namespace gui {

namespace {

// The x axis labels at most this many sessions, so that dates never overlap.
constexpr int MOST_LABELS = 10;
// Half the width of a period's artifact bar, in sessions.
constexpr double BAR_HALF_WIDTH = 0.05;

const QColor TBR_COLOUR(31, 119, 180);
const QColor MEAN_COLOUR(255, 127, 14);
const QColor FIT_COLOUR(214, 39, 40);
const QColor THETA_COLOUR(44, 160, 44);
const QColor BETA_COLOUR(148, 103, 189);
const QColor ARTIFACT_COLOUR(127, 127, 127, 110);

// Sessions one unit apart from 0, each labelled at its place, with half a unit to spare on
// either side.
Axis session_axis(const trend::Course& course) {
    Axis axis;
    axis.title = "Sessions in date order";
    axis.min = -0.5;
    axis.max = static_cast<double>(course.sessions.size()) - 0.5;
    for (const auto& [x, label] : trend::axis_labels(course, MOST_LABELS))
        axis.ticks.push_back({x, latin1(label)});
    return axis;
}

Series series(const QString& name, Style style, const QColor& colour, double size) {
    Series made;
    made.name = name;
    made.style = style;
    made.colour = colour;
    made.size = size;
    return made;
}

// What hovering each period shows, in the course's order.
QStringList hover_tips(const trend::Course& course) {
    QStringList tips;
    for (const trend::Session& session : course.sessions)
        for (const trend::PeriodPoint& point : session.periods)
            tips << latin1(trend::hover_text(session, point));
    return tips;
}

} // namespace

Chart tbr_chart(const trend::Course& course) {
    double top = 0;
    for (const trend::Session& session : course.sessions)
        for (const trend::PeriodPoint& point : session.periods)
            top = std::max(top, point.figures.TBR);
    Chart chart;
    chart.x = session_axis(course);
    chart.left = value_axis("TBR (admitted frames)", top);

    // The lines joining each session's periods have no legend entry of their own.
    Series periods = series("TBR per period", Style::dots, TBR_COLOUR, 7);
    Series means = series("Session mean", Style::squares, MEAN_COLOUR, 13);
    for (std::size_t i = 0; i < course.sessions.size(); ++i) {
        const trend::Session& session = course.sessions[i];
        Series joined = series({}, Style::line, TBR_COLOUR, 1.2);
        for (const trend::PeriodPoint& point : session.periods) {
            joined.points << QPointF(point.x, point.figures.TBR);
            periods.points << QPointF(point.x, point.figures.TBR);
        }
        chart.series.push_back(joined);
        if (session.mean_tbr)
            means.points << QPointF(static_cast<double>(i), *session.mean_tbr);
    }
    periods.tips = hover_tips(course);
    chart.series.push_back(periods);
    chart.series.push_back(means);
    if (course.fit) {
        // The legend gives the slope's 95% interval where the sessions are enough for one.
        const std::optional<trend::Slope> slope = trend::progress_of(course).slope;
        const std::string label =
            slope ? trend::slope_label(*slope) : trend::slope_label(*course.fit);
        Series fit = series(latin1(label), Style::dashed, FIT_COLOUR, 2);
        const double last = static_cast<double>(course.sessions.size() - 1);
        fit.points << QPointF(0, course.fit->intercept)
                   << QPointF(last, course.fit->intercept + course.fit->slope * last);
        chart.series.push_back(fit);
    }
    return chart;
}

Chart amplitude_chart(const trend::Course& course) {
    double top = 0;
    for (const trend::Session& session : course.sessions)
        for (const trend::PeriodPoint& point : session.periods)
            top = std::max({top, point.figures.T, point.figures.B});
    Chart chart;
    chart.x = session_axis(course);
    chart.left = value_axis(QString::fromUtf8("T, B (\xC2\xB5V)"), top);
    chart.right = axis_from_zero("Artifacts", 100, 25, 0, "%");

    // The artifact bars first, so that the amplitudes are drawn over them: one outline that
    // rises to each period's share and falls back to 0.
    Series bars = series("Artifact share", Style::area, ARTIFACT_COLOUR, 0.5);
    bars.axis = Side::right;
    for (const trend::Session& session : course.sessions)
        for (const trend::PeriodPoint& point : session.periods) {
            const double share = 100.0 * point.artifact_share;
            bars.points << QPointF(point.x - BAR_HALF_WIDTH, 0)
                        << QPointF(point.x - BAR_HALF_WIDTH, share)
                        << QPointF(point.x + BAR_HALF_WIDTH, share)
                        << QPointF(point.x + BAR_HALF_WIDTH, 0);
        }
    chart.series.push_back(bars);

    Series theta = series("T (theta)", Style::dots, THETA_COLOUR, 7);
    Series beta = series("B (beta)", Style::dots, BETA_COLOUR, 7);
    for (const trend::Session& session : course.sessions) {
        Series theta_line = series({}, Style::line, THETA_COLOUR, 1.2);
        Series beta_line = series({}, Style::line, BETA_COLOUR, 1.2);
        for (const trend::PeriodPoint& point : session.periods) {
            theta_line.points << QPointF(point.x, point.figures.T);
            beta_line.points << QPointF(point.x, point.figures.B);
            theta.points << QPointF(point.x, point.figures.T);
            beta.points << QPointF(point.x, point.figures.B);
        }
        chart.series.push_back(theta_line);
        chart.series.push_back(beta_line);
    }
    theta.tips = hover_tips(course);
    beta.tips = theta.tips;
    chart.series.push_back(theta);
    chart.series.push_back(beta);
    return chart;
}

} // namespace gui

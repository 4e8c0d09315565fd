#include "trend/progress.hpp"

#include "trend/student_t.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace trend {

namespace {

// The two-sided interval holds 95%: the quantile at 0.975.
constexpr double INTERVAL_QUANTILE = 0.975;

std::string printed(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string two_decimals(double value) { return printed("%.2f", value); }

// The session's figures over the periods whose admitted frames held theta and beta values; the
// artifact share over all its periods.
SessionFigures figures_of(const Session& session, int number) {
    SessionFigures figures;
    figures.number = number;
    figures.path = session.path;
    figures.date = session.date;
    figures.time = session.time;
    figures.TBR = *session.mean_tbr;
    long frames = 0, artifacts = 0;
    for (const PeriodPoint& point : session.periods) {
        const averaging::PeriodFigures& p = point.figures;
        frames += p.samp;
        artifacts += p.artifacts;
        if (p.tcnt > 0 && p.bcnt > 0) {
            figures.T += p.T;
            figures.B += p.B;
            ++figures.periods;
        }
    }
    figures.T /= figures.periods;
    figures.B /= figures.periods;
    figures.artifact_share = frames > 0 ? static_cast<double>(artifacts) / frames : 0.0;
    return figures;
}

// The mean TBR of `count` sessions from `first`.
double mean_tbr(const std::vector<SessionFigures>& sessions, std::size_t first, std::size_t count) {
    double sum = 0;
    for (std::size_t i = first; i < first + count; ++i)
        sum += sessions[i].TBR;
    return sum / static_cast<double>(count);
}

std::string too_few(const Progress& progress) {
    const std::size_t count = progress.sessions.size();
    if (count == 0)
        return "No session has a measured theta/beta ratio, so there is no trend to report.";
    const std::string& first = progress.sessions.front().date;
    const std::string& last = progress.sessions.back().date;
    const std::string dates = first == last ? first : first + " to " + last;
    return "Only " + std::to_string(count) + (count == 1 ? " session has" : " sessions have") +
           " a measured theta/beta ratio (" + dates + "): a trend needs at least " +
           std::to_string(FEWEST_FOR_TREND) + " sessions, so none is given.";
}

std::string count_word(int count) { return count == 2 ? "two" : "three"; }

// "session", "two sessions", "three sessions".
std::string compared_text(int count) {
    return count == 1 ? "session" : count_word(count) + " sessions";
}

// "fell by 0.10 per session (95% interval: a fall of 0.07 to 0.13 per session)" and its kin.
std::string change_text(const Slope& s) {
    switch (s.direction) {
    case Direction::falling:
        return "fell by " + two_decimals(-s.slope) + " per session (95% interval: a fall of " +
               two_decimals(-s.high) + " to " + two_decimals(-s.low) + " per session)";
    case Direction::rising:
        return "rose by " + two_decimals(s.slope) + " per session (95% interval: a rise of " +
               two_decimals(s.low) + " to " + two_decimals(s.high) + " per session)";
    case Direction::unclear:
        break;
    }
    return "did not change clearly (95% interval: from a fall of " + two_decimals(-s.low) +
           " to a rise of " + two_decimals(s.high) + " per session)";
}

} // namespace

std::optional<Slope> slope_of(const std::vector<std::pair<double, double>>& points) {
    if (points.size() < static_cast<std::size_t>(FEWEST_FOR_TREND))
        return std::nullopt;
    const std::optional<Line> line = least_squares(points);
    if (!line)
        return std::nullopt;
    double sum_x = 0;
    for (const auto& point : points)
        sum_x += point.first;
    const double mean_x = sum_x / static_cast<double>(points.size());
    double sxx = 0, residuals = 0;
    for (const auto& [x, y] : points) {
        sxx += (x - mean_x) * (x - mean_x);
        const double residual = y - line->intercept - line->slope * x;
        residuals += residual * residual;
    }
    Slope s;
    s.slope = line->slope;
    s.degrees_of_freedom = static_cast<int>(points.size()) - 2;
    s.standard_error = std::sqrt(residuals / s.degrees_of_freedom / sxx);
    s.t_quantile = student_t_quantile(INTERVAL_QUANTILE, s.degrees_of_freedom);
    s.low = s.slope - s.t_quantile * s.standard_error;
    s.high = s.slope + s.t_quantile * s.standard_error;
    if (s.low > 0)
        s.direction = Direction::rising;
    else if (s.high < 0)
        s.direction = Direction::falling;
    return s;
}

Progress progress_of(const Course& course) {
    Progress progress;
    progress.left_out = course.left_out;
    std::vector<std::pair<double, double>> points;
    for (std::size_t i = 0; i < course.sessions.size(); ++i) {
        const Session& session = course.sessions[i];
        if (!session.mean_tbr) {
            progress.left_out.push_back({session.path, session.date, "every frame an artifact"});
            continue;
        }
        progress.sessions.push_back(figures_of(session, static_cast<int>(i) + 1));
        points.emplace_back(static_cast<double>(i) + 1, *session.mean_tbr);
    }
    progress.slope = slope_of(points);
    // A session alone has no other to be compared with.
    const std::size_t count = progress.sessions.size();
    if (count >= 2) {
        const std::size_t compared = std::min<std::size_t>(count / 2, SESSIONS_COMPARED);
        progress.compared = static_cast<int>(compared);
        progress.first_mean = mean_tbr(progress.sessions, 0, compared);
        progress.last_mean = mean_tbr(progress.sessions, count - compared, compared);
        if (*progress.first_mean != 0)
            progress.change_percent =
                100 * (*progress.last_mean - *progress.first_mean) / *progress.first_mean;
    }
    progress.sentence = sentence(progress);
    return progress;
}

std::string slope_label(const Slope& slope) {
    return "TBR " + printed("%+.2f", slope.slope) + " per session (95% interval " +
           printed("%+.2f", slope.low) + " to " + printed("%+.2f", slope.high) + ")";
}

std::string sentence(const Progress& progress) {
    if (!progress.slope)
        return too_few(progress);
    const std::string& first = progress.sessions.front().date;
    const std::string& last = progress.sessions.back().date;
    std::string text = "Over " + std::to_string(progress.sessions.size()) + " sessions " +
                       (first == last ? "on " + first : "from " + first + " to " + last) +
                       " the theta/beta ratio " + change_text(*progress.slope) + ", from " +
                       two_decimals(*progress.first_mean) + " in the first " +
                       compared_text(progress.compared) + " to " +
                       two_decimals(*progress.last_mean) + " in the last";
    // Appended, not summed: GCC 12 misjudges `" " + std::string` here as an overlapping copy.
    if (progress.compared > 1)
        text.append(" ").append(count_word(progress.compared));
    if (progress.change_percent)
        text += " (" + printed("%+.0f", *progress.change_percent) + "%)";
    return text + ".";
}

std::string direction_name(Direction direction) {
    switch (direction) {
    case Direction::rising:
        return "rising";
    case Direction::falling:
        return "falling";
    case Direction::unclear:
        break;
    }
    return "unclear";
}

} // namespace trend

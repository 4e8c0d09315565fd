// The figures of a course that a progress report hands over: per session its means, over the
// course the slope of the session means with its 95% confidence interval, the first and last
// three sessions' means, and one plain sentence that says what they mean. Built from a Course,
// so the report counts exactly the sessions and means the trend chart draws. Free of Qt.
#pragma once

#include "trend/trend.hpp"

#include <optional>
#include <string>
#include <vector>

namespace trend {

// The slope needs at least this many sessions for an interval (n - 2 degrees of freedom).
constexpr int FEWEST_FOR_TREND = 3;
// The first and last this many sessions are compared; fewer in a course of fewer than twice as
// many, so that the two groups never share a session.
constexpr int SESSIONS_COMPARED = 3;

// One session with a measured theta/beta ratio, as the report lists it.
struct SessionFigures {
    int number = 0; // the session's ordinal in the course, from 1, as on the chart's x axis
    std::string path;
    std::string date; // YYYY-MM-DD
    std::string time; // HH:MM
    // The periods whose admitted frames held theta and beta values; T, B and TBR are their means.
    int periods = 0;
    double T = 0, B = 0, TBR = 0;
    // Artifact frames / frames over all the session's periods (0 to 1).
    double artifact_share = 0;
};

enum class Direction { rising, falling, unclear };

// The least-squares slope of the session means (TBR) against the session's ordinal, x = 1, 2,
// 3, ... in date order, so it is the change per session however many days lie between sessions.
struct Slope {
    double slope = 0;
    double standard_error = 0;  // sqrt(residual variance / sum of (x - mean x)^2)
    int degrees_of_freedom = 0; // sessions - 2
    double t_quantile = 0;      // Student's t at 0.975 for those degrees of freedom
    double low = 0, high = 0;   // slope -/+ t_quantile * standard_error
    // Rising when the whole interval lies above 0, falling when below; unclear when it holds 0.
    Direction direction = Direction::unclear;
};

struct Progress {
    std::vector<SessionFigures> sessions; // in the course's order
    // The report's failed files, then the sessions whose every frame was an artifact.
    std::vector<LeftOut> left_out;
    std::optional<Slope> slope; // with FEWEST_FOR_TREND sessions or more
    // The mean TBR of the first and of the last `compared` sessions (SESSIONS_COMPARED, or half
    // the sessions when they are fewer than twice as many), and the change from the one to the
    // other in percent of the first; with fewer than two sessions none (`compared` 0).
    int compared = 0;
    std::optional<double> first_mean, last_mean, change_percent;
    std::string sentence;
};

// The progress figures of a course.
Progress progress_of(const Course& course);

// The slope with its interval of the points (x, y); nothing with fewer than FEWEST_FOR_TREND
// points or when every x is the same.
std::optional<Slope> slope_of(const std::vector<std::pair<double, double>>& points);

// The fit's legend entry with its interval: "TBR -0.10 per session (95% interval -0.13 to -0.07)".
std::string slope_label(const Slope& slope);

// The plain sentence of the figures, e.g. "Over 10 sessions from 2026-09-08 to 2026-10-14 the
// theta/beta ratio fell by 0.10 per session (95% interval: a fall of 0.07 to 0.13 per session),
// from 4.52 in the first three sessions to 3.61 in the last three (-20%)."
std::string sentence(const Progress& progress);

// "rising", "falling" or "unclear".
std::string direction_name(Direction direction);

} // namespace trend

// The trend of a course of training sessions, built from the averaging engine's per-period
// figures (never from the report's text): where each period lies on the trend chart's x axis,
// each session's mean TBR, the least-squares line through those means, the sessions left out
// with their failure text, and the texts of the chart's title, legend, axis and hover.
// Free of Qt, so that every figure the chart draws is tested without a screen.
#pragma once

#include "averaging/averaging.hpp"

#include <optional>
#include <string>
#include <vector>

namespace trend {

// The periods of one session are spread over this width of the x axis, centred on the
// session's place; sessions lie one unit apart.
constexpr double PERIOD_SPREAD = 0.6;

// One training period as the chart shows it.
struct PeriodPoint {
    double x = 0; // place on the x axis
    averaging::PeriodFigures figures;
    // Artifact frames / frames of the period (0 to 1); 0 for a period without frames.
    double artifact_share = 0;
};

// One averaged session, at x = its index in `Course::sessions`.
struct Session {
    std::string path;
    std::string date; // YYYY-MM-DD
    std::string time; // HH:MM
    std::vector<PeriodPoint> periods;
    // Mean TBR of the periods whose admitted frames held theta and beta values; nothing when no
    // period did (every frame an artifact): a TBR of 0 there is no measured ratio.
    std::optional<double> mean_tbr;
};

// A session of the report that the chart leaves out, and why.
struct LeftOut {
    std::string path;
    std::string date;   // empty when the summary was never read
    std::string reason; // the report's failure line without its indent, or "no periods"
};

// y = intercept + slope * x, x counted in sessions.
struct Line {
    double slope = 0;
    double intercept = 0;
};

struct Course {
    std::string clientid;
    int forced = 0;                // the forced threshold; 0: each session's own
    std::vector<Session> sessions; // averaged sessions with periods, in date and time order
    std::vector<LeftOut> left_out; // in report order
    std::optional<Line> fit;       // through the session means; nothing with fewer than two
};

// True when some file of the report was averaged into at least one period.
bool has_averaged_period(const std::vector<averaging::FileReport>& files);

// The course of a report's files: sessions ordered by date and start time (report order among
// equals), periods spread around their session's place.
Course course_of(const std::vector<averaging::FileReport>& files, int forced,
                 const std::string& clientid);

// Least squares through the points (x, y); nothing with fewer than two points.
std::optional<Line> least_squares(const std::vector<std::pair<double, double>>& points);

// "C1001   2026-09-07 to 2026-11-16   Session thresholds" (or "Threshold forced to 45"); one
// date alone when the sessions share it.
std::string title(const Course& course);

// The fit's legend entry: "TBR -0.12 per session".
std::string slope_label(const Line& fit);

// The x-axis labels: at most `most` sessions get their date, evenly spaced, first session first;
// a date already shown for an earlier session gets " (2)", " (3)", ... so every label differs.
std::vector<std::pair<double, std::string>> axis_labels(const Course& course, int most);

// What hovering a period's point shows: date and time, file name, period number, T, B, TBR and
// the artifact share, in the report's precision.
std::string hover_text(const Session& session, const PeriodPoint& point);

// One line of the list under the chart: file name, date, reason.
std::string left_out_line(const LeftOut& left);

// The file name of a path: what follows its last "/" or "\".
std::string file_name(const std::string& path);

} // namespace trend

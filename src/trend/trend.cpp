#include "trend/trend.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

namespace trend {

namespace {

std::string printed(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A period whose admitted frames held both theta and beta values has a measured ratio.
bool measured(const averaging::PeriodFigures& p) { return p.tcnt > 0 && p.bcnt > 0; }

Session session_of(const averaging::FileReport& file) {
    Session session{file.path, file.datestring, file.timestring, {}, std::nullopt};
    const std::size_t count = file.periods.size();
    double sum = 0;
    int summed = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const averaging::PeriodFigures& p = file.periods[j];
        PeriodPoint point;
        point.x = count > 1 ? -PERIOD_SPREAD / 2 + PERIOD_SPREAD * static_cast<double>(j) /
                                                       static_cast<double>(count - 1)
                            : 0.0;
        point.figures = p;
        point.artifact_share = p.samp > 0 ? static_cast<double>(p.artifacts) / p.samp : 0.0;
        session.periods.push_back(point);
        if (measured(p)) {
            sum += p.TBR;
            ++summed;
        }
    }
    if (summed > 0)
        session.mean_tbr = sum / summed;
    return session;
}

// The failure line of a file's report: its last line, without the indent.
std::string failure_text(const averaging::FileReport& file) {
    if (file.lines.empty())
        return {};
    const std::string& last = file.lines.back();
    return last.substr(std::min(last.find_first_not_of(' '), last.size()));
}

} // namespace

bool has_averaged_period(const std::vector<averaging::FileReport>& files) {
    return std::any_of(files.begin(), files.end(), [](const averaging::FileReport& file) {
        return file.status == averaging::DataStatus::averaged && !file.periods.empty();
    });
}

Course course_of(const std::vector<averaging::FileReport>& files, int forced,
                 const std::string& clientid) {
    Course course{clientid, forced, {}, {}, std::nullopt};
    for (const averaging::FileReport& file : files) {
        if (file.status != averaging::DataStatus::averaged)
            course.left_out.push_back({file.path, file.datestring, failure_text(file)});
        else if (file.periods.empty())
            course.left_out.push_back({file.path, file.datestring, "no periods"});
        else
            course.sessions.push_back(session_of(file));
    }
    std::stable_sort(course.sessions.begin(), course.sessions.end(),
                     [](const Session& a, const Session& b) {
                         return std::tie(a.date, a.time) < std::tie(b.date, b.time);
                     });
    std::vector<std::pair<double, double>> means;
    for (std::size_t i = 0; i < course.sessions.size(); ++i) {
        Session& session = course.sessions[i];
        for (PeriodPoint& point : session.periods)
            point.x += static_cast<double>(i);
        if (session.mean_tbr)
            means.emplace_back(static_cast<double>(i), *session.mean_tbr);
    }
    course.fit = least_squares(means);
    return course;
}

std::optional<Line> least_squares(const std::vector<std::pair<double, double>>& points) {
    if (points.size() < 2)
        return std::nullopt;
    const double n = static_cast<double>(points.size());
    double sum_x = 0, sum_y = 0;
    for (const auto& [x, y] : points) {
        sum_x += x;
        sum_y += y;
    }
    const double mean_x = sum_x / n, mean_y = sum_y / n;
    double sxy = 0, sxx = 0;
    for (const auto& [x, y] : points) {
        sxy += (x - mean_x) * (y - mean_y);
        sxx += (x - mean_x) * (x - mean_x);
    }
    if (sxx == 0)
        return std::nullopt;
    const double slope = sxy / sxx;
    return Line{slope, mean_y - slope * mean_x};
}

std::string title(const Course& course) {
    std::string text = course.clientid;
    if (!course.sessions.empty()) {
        const std::string& first = course.sessions.front().date;
        const std::string& last = course.sessions.back().date;
        text += "   " + (first == last ? first : first + " to " + last);
    }
    text += "   ";
    if (course.forced != 0)
        text += "Threshold forced to " + std::to_string(course.forced);
    else
        text += "Session thresholds";
    return text;
}

std::string slope_label(const Line& fit) {
    return "TBR " + printed("%+.2f", fit.slope) + " per session";
}

std::vector<std::pair<double, std::string>> axis_labels(const Course& course, int most) {
    const int count = static_cast<int>(course.sessions.size());
    const int step = std::max(1, (count + std::max(most, 1) - 1) / std::max(most, 1));
    std::map<std::string, int> seen; // sessions of each date so far
    std::vector<std::pair<double, std::string>> labels;
    for (int i = 0; i < count; ++i) {
        const std::string& date = course.sessions[static_cast<std::size_t>(i)].date;
        const int nth = ++seen[date];
        if (i % step != 0)
            continue;
        labels.emplace_back(i, nth == 1 ? date : date + " (" + std::to_string(nth) + ")");
    }
    return labels;
}

std::string hover_text(const Session& session, const PeriodPoint& point) {
    const averaging::PeriodFigures& p = point.figures;
    std::string text = session.date + " " + session.time + "   " + file_name(session.path) +
                       "   period " + std::to_string(p.period_number) + "\n";
    text += "T " + printed("%.1f", p.T) + "   B " + printed("%.1f", p.B) + "   TBR " +
            printed("%.2f", p.TBR) + "\n";
    if (p.samp == 0)
        return text + "artifacts: no frames";
    return text + "artifacts " + printed("%.1f", 100.0 * point.artifact_share) + "% (" +
           std::to_string(p.artifacts) + " of " + std::to_string(p.samp) + " frames)";
}

std::string left_out_line(const LeftOut& left) {
    std::string text = file_name(left.path);
    if (!left.date.empty())
        text += "  " + left.date;
    return text + "  " + left.reason;
}

std::string file_name(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace trend

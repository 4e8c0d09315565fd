// Per-file averaging: one raw recording against the summary file of the same session.
#include "averaging/averaging.hpp"
#include "averaging/frames.hpp"
#include "summary/sumfile.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <sstream>

namespace averaging {

namespace {

// GCC and clang check each call's arguments against its printf pattern; MSVC has no such
// attribute, and the patterns are checked in the builds that have it.
#ifdef __GNUC__
#define CHECKED_AS_PRINTF __attribute__((format(printf, 1, 2)))
#else
#define CHECKED_AS_PRINTF
#endif

std::string format(const char* pattern, ...) CHECKED_AS_PRINTF;

std::string format(const char* pattern, ...) {
    std::va_list args;
    va_start(args, pattern);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), pattern, again);
    va_end(again);
    text.resize(text.size() - 1);
    return text;
}

double ratio_squared(double a, double b) {
    if (b == 0.0)
        return 0.0;
    const double r = a / b;
    return r * r;
}

// Converts `count` stored values to microvolts, once for the loops that add them up.
void convert(std::string_view stored, std::size_t count, double* into) {
    for (std::size_t i = 0; i < count; ++i)
        into[i] = value_at(stored, i);
}

// The running totals of one period. Each sum takes its values in frame order, one addition at a
// time: regrouping the additions would change the rounding, and with it the report. The sums are
// independent of each other, so the processor still runs them side by side.
struct Accumulators {
    double theta_total = 0, beta_total = 0, raw_total = 0, theta_sum = 0, beta_sum = 0;
    int tcnt = 0, bcnt = 0, admitted = 0, artifacts = 0;
    // Frames since the last artifact, counted up to HOLD_OFF: below it a hold-off is running. A
    // period starts without one.
    int since_artifact = HOLD_OFF;
};

// Adds `count` frames of one second, whose threshold is `limit`, to the period's totals.
void add_frames(const double* theta, const double* beta, const double* raw, std::size_t count,
                double limit, Accumulators& a) {
    // Locals, so that the totals stay in registers across the loop.
    Accumulators t = a;
    for (std::size_t i = 0; i < count; ++i) {
        t.theta_total += theta[i];
        t.beta_total += beta[i];
        t.raw_total += raw[i];
        const bool artifact = raw[i] >= limit;
        t.since_artifact = frames_since_artifact(t.since_artifact, artifact);
        t.artifacts += artifact;
        const bool in = admitted(t.since_artifact);
        t.admitted += in;
        // A frame left out adds +0.0, which changes no sum: a sum that starts at +0.0 never
        // becomes -0.0, the one value that adding +0.0 changes.
        t.theta_sum += in ? theta[i] : 0.0;
        t.beta_sum += in ? beta[i] : 0.0;
        t.tcnt += in && theta[i] != 0.0;
        t.bcnt += in && beta[i] != 0.0;
    }
    a = t;
}

// The sum of (mean - raw)^2 over frames [first, end).
double squared_deviations(Stream& raw, std::size_t first, std::size_t end, double mean) {
    double values[FRAMES_PER_SECOND];
    double squares = 0;
    for (std::size_t f = first; f < end;) {
        const std::size_t count = std::min<std::size_t>(end - f, FRAMES_PER_SECOND);
        convert(raw.span(f, count), count, values);
        for (std::size_t i = 0; i < count; ++i) {
            const double d = mean - values[i];
            squares += d * d;
        }
        f += count;
    }
    return squares;
}

// Averages frames [first, end) of one period. `end` must lie within all three streams.
PeriodFigures average_frames(Streams& s, std::size_t first, std::size_t end,
                             FrameThreshold& threshold) {
    PeriodFigures p;
    // A period without frames has no first frame to look a session threshold up at; a forced one
    // is in force at every frame.
    p.threshold = first < end ? threshold.at(first) : threshold.forced();
    Accumulators a;
    double theta[FRAMES_PER_SECOND], beta[FRAMES_PER_SECOND], raw[FRAMES_PER_SECOND];
    for (std::size_t f = first; f < end;) {
        // One threshold per second: the lookup stays out of the per-frame loop.
        const double limit = threshold.at(f);
        const std::size_t count =
            std::min(end, (f / FRAMES_PER_SECOND + 1) * FRAMES_PER_SECOND) - f;
        convert(s.theta.span(f, count), count, theta);
        convert(s.beta.span(f, count), count, beta);
        convert(s.raw.span(f, count), count, raw);
        add_frames(theta, beta, raw, count, limit, a);
        f += count;
    }
    // A period that ends before it starts (a length of 0 seconds) has no frames.
    p.samp = end > first ? static_cast<int>(end - first) : 0;
    p.tcnt = a.tcnt;
    p.bcnt = a.bcnt;
    p.admitted = a.admitted;
    p.artifacts = a.artifacts;
    p.T = p.tcnt != 0 ? a.theta_sum / p.tcnt : 0.0;
    p.B = p.bcnt != 0 ? a.beta_sum / p.bcnt : 0.0;
    p.TBR = ratio_squared(p.T, p.B);
    if (p.samp != 0) {
        p.TotalT = a.theta_total / p.samp;
        p.TotalB = a.beta_total / p.samp;
        p.Raw = a.raw_total / p.samp;
    }
    p.TotalTBR = ratio_squared(p.TotalT, p.TotalB);
    if (p.samp > 1)
        p.sd = std::sqrt(squared_deviations(s.raw, first, end, p.Raw) / (p.samp - 1));
    return p;
}

std::string period_line(const PeriodFigures& p) {
    return format("   %d T= %5.1f  B= %5.1f   TBR=%5.2f    Raw=%5.1f sd=%4.1f TotalT=%5.1f "
                  "TotalB=%5.1f TotalTBR=%5.2f (tcnt=%d,bcnt=%d,samp=%d)",
                  p.period_number, p.T, p.B, p.TBR, p.Raw, p.sd, p.TotalT, p.TotalB, p.TotalTBR,
                  p.tcnt, p.bcnt, p.samp);
}

PeriodFigures average_period(Streams& s, const summary::Per& per, FrameThreshold& threshold,
                             const std::string& path, std::ostream& diag) {
    const PeriodRange range = period_range(per, common_frames(s));
    if (range.cut)
        diag << range.frames.end << ' ' << s.theta.length << ' ' << s.beta.length << ' '
             << s.raw.length << '\n'
             << path << '\n';
    PeriodFigures p = average_frames(s, range.frames.first, range.frames.end, threshold);
    p.period_number = per.period_number;
    return p;
}

std::vector<PeriodFigures> average_periods(Streams& s, const summary::SumFile& sum,
                                           const ThreshList& list, int forced,
                                           const std::string& path, std::ostream& diag) {
    FrameThreshold threshold(list, forced);
    std::vector<PeriodFigures> periods;
    for (const summary::Per& per : sum.per)
        periods.push_back(average_period(s, per, threshold, path, diag));
    return periods;
}

std::string threshold_line(const summary::SumFile& sum, const ThreshList& list, int forced) {
    if (forced != 0)
        return format("       Threshold forced to %d p-p microvolts", forced);
    const double bt = thresh_at(list, sum.per.front().start).value_or(0.0);
    const double be = thresh_at(list, sum.per.back().start + 10).value_or(0.0);
    if (be != bt)
        return format("       Threshold CHANGED %d  %d", static_cast<int>(bt),
                      static_cast<int>(be));
    return format("       %d threshold", static_cast<int>(bt));
}

} // namespace

ThreshList _getthresh(const summary::SumFile& fobj) { return summary::threshold_changes(fobj); }

std::optional<double> thresh_at(const ThreshList& list, int second) {
    if (list.empty())
        return std::nullopt;
    const auto after = std::upper_bound(
        list.begin(), list.end(), second,
        [](int s, const summary::ThreshChange& change) { return s < change.second; });
    return (after == list.begin() ? list.front() : *(after - 1)).set[0];
}

FileReport do_data(const std::string& path, int forced, std::ostream& diag) {
    CheckedSession checked = check_session(path);
    if (!checked.raw) {
        FileReport report;
        report.status = checked.status;
        report.path = path;
        report.lines = {path, checked.message};
        return report;
    }
    const auto& sum = checked.sum;

    FileReport report;
    report.path = path;
    report.datestring = sum->datestring;
    report.timestring = sum->timestring;
    report.forced = forced != 0;
    report.lines.push_back("===========" + path + "  (" + sum->datestring + ")");
    const ThreshList list = _getthresh(*sum);
    if (forced == 0 && sum->per.empty()) {
        report.lines.push_back("       ****no periods");
        report.status = DataStatus::no_periods;
        return report;
    }
    if (forced == 0 && !thresh_at(list, 0)) {
        report.lines.push_back("       ****no session threshold");
        report.status = DataStatus::no_threshold;
        return report;
    }
    report.lines.push_back(threshold_line(*sum, list, forced));

    Streams streams = open_streams(*checked.raw);
    std::ostringstream said;
    report.periods = average_periods(streams, *sum, list, forced, path, said);
    while (drop_cut_streams(streams)) {
        said.str("");
        report.periods = average_periods(streams, *sum, list, forced, path, said);
    }
    diag << said.str();
    for (const PeriodFigures& p : report.periods)
        report.lines.push_back(period_line(p));
    return report;
}

} // namespace averaging

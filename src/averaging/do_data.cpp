// Per-file averaging: one raw recording against the summary file of the same session.
#include "averaging/averaging.hpp"
#include "averaging/stream.hpp"
#include "platform/bytes.hpp"
#include "platform/names.hpp"
#include "platform/readfile.hpp"
#include "rawfile/rawfile.hpp"
#include "summary/sumfile.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace averaging {

namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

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

// The raw path with the extension of its file name replaced by ".SUM", or ".SUM" appended.
std::string summary_path_for(const std::string& path) {
    std::size_t name_start = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (platform::is_separator(path[i]))
            name_start = i + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < name_start)
        return path + ".SUM";
    return path.substr(0, dot) + ".SUM";
}

// The value in microvolts of the i-th frame of a span.
double value_at(std::string_view span, std::size_t i) {
    return bytes::i16le_at(span, 2 * i) * 0.01;
}

// A stream that cannot be found, or whose file ends before its announced values, has no frames.
Stream open_stream(rawfile::RawFile& raw, int stream) {
    const auto area = raw.ampl_area(stream);
    const auto size = raw.file().size();
    if (!area || !size || *size < area->samples_offset + 2 * std::uint64_t{area->count})
        return {};
    return Stream(raw.file(), area->samples_offset, area->count);
}

struct Streams {
    Stream raw, theta, beta;
};

// Streams the file ended inside while they were read become streams without frames, as they
// would have been had the file been that short when it was opened. True when there were any.
bool drop_cut_streams(Streams& s) {
    bool dropped = false;
    for (Stream* stream : {&s.raw, &s.theta, &s.beta})
        if (stream->cut()) {
            *stream = Stream();
            dropped = true;
        }
    return dropped;
}

// The threshold in force at a frame, looked up once per second.
class FrameThreshold {
  public:
    FrameThreshold(const ThreshList& list, int forced) : list_(list), forced_(forced) {}
    double at(std::size_t frame) {
        if (forced_ != 0)
            return forced_;
        const int second = static_cast<int>(frame / FRAMES_PER_SECOND);
        if (second != second_) {
            second_ = second;
            value_ = thresh_at(list_, second).value_or(0.0);
        }
        return value_;
    }
    // The forced threshold, or 0 when the session's own are in force.
    int forced() const { return forced_; }

  private:
    const ThreshList& list_;
    int forced_;
    int second_ = -1;
    double value_ = 0.0;
};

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
        t.since_artifact = artifact ? 0 : std::min(t.since_artifact + 1, HOLD_OFF);
        t.artifacts += artifact;
        const bool admitted = t.since_artifact == HOLD_OFF;
        t.admitted += admitted;
        // A frame left out adds +0.0, which changes no sum: a sum that starts at +0.0 never
        // becomes -0.0, the one value that adding +0.0 changes.
        t.theta_sum += admitted ? theta[i] : 0.0;
        t.beta_sum += admitted ? beta[i] : 0.0;
        t.tcnt += admitted && theta[i] != 0.0;
        t.bcnt += admitted && beta[i] != 0.0;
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

// First frame and end frame (exclusive) of a period on the raw file's clock.
std::pair<std::size_t, std::size_t> frame_range(const summary::Per& per) {
    long long last = 256LL * per.end;
    if (last == 0)
        last = 256LL * (per.start + per.delta_time);
    const long long first = std::max(0LL, 256LL * per.start);
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(std::max(0LL, last + 1))};
}

PeriodFigures average_period(Streams& s, const summary::Per& per, FrameThreshold& threshold,
                             const std::string& path, std::ostream& diag) {
    auto [first, end] = frame_range(per);
    const std::size_t available = std::min({s.raw.length, s.theta.length, s.beta.length});
    if (end > available && end > first) {
        diag << std::max(first, available) << ' ' << s.theta.length << ' ' << s.beta.length << ' '
             << s.raw.length << '\n'
             << path << '\n';
        end = std::max(first, available);
    }
    PeriodFigures p = average_frames(s, first, end, threshold);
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

FileReport failed(const std::string& path, const std::string& message, DataStatus status) {
    FileReport report;
    report.status = status;
    report.path = path;
    report.lines = {path, message};
    return report;
}

bool regular_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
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
    const std::filesystem::path rawpath = platform::resolve_path(path);
    const auto raw = regular_file(rawpath) ? rawfile::RawFile::open(rawpath) : nullptr;
    if (!raw)
        return failed(path, "****cannot open", DataStatus::cannot_open);

    const auto subset = rawfile::field_number(raw->field("SUBSET"));
    if (!subset || (*subset & 2) == 0)
        return failed(path, "****no extra data", DataStatus::no_extra);
    if (rawfile::field_text(raw->field("FORMATSTRING")) != "CCIRIMM")
        return failed(path, "****not QELT format", DataStatus::not_qelt);

    const std::string sumname = summary_path_for(path);
    const auto sumpath = platform::find_path(sumname);
    std::optional<platform::FileInput> sumfile; // read-only, positioned reads, regular files only
    if (sumpath)
        sumfile.emplace(*sumpath);
    if (!sumfile || !sumfile->is_open())
        return failed(path, "****no SUM file : " + sumname, DataStatus::no_sum);
    // Periods and thresholds are all the averaging needs of the summary.
    auto sum = summary::load_sum_outline(*sumfile, sumpath->string()).session;
    sumfile.reset();
    if (!sum)
        return failed(path, "****bad SUM file : " + sumpath->string(), DataStatus::bad_sum);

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

    Streams streams{open_stream(*raw, 0), open_stream(*raw, 2), open_stream(*raw, 3)};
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

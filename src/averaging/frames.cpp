// The frames of a session as the report takes them.
#include "averaging/frames.hpp"
#include "platform/names.hpp"
#include "platform/readfile.hpp"
#include "rawfile/chain.hpp"
#include "rawfile/layout.hpp"
#include "summary/sumfile.hpp"

#include <filesystem>
#include <system_error>

namespace averaging {

namespace {

// The raw path with the extension of its file name replaced by ".SUM", or ".SUM" appended.
std::string summary_path_for(const std::string& path) {
    std::size_t name_start = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (platform::is_separator(path[i]))
            name_start = i + 1;
    // Only a dot inside the file name counts as an extension: "a.b/rec" has its last dot at 1,
    // before name_start 4, and becomes "a.b/rec.SUM", while "a.b/rec.raw" is cut at its second
    // dot.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < name_start)
        return path + ".SUM";
    return path.substr(0, dot) + ".SUM";
}

// The error_code overload makes a path that cannot be examined read as false instead of throwing.
bool regular_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

CheckedSession failed(DataStatus status, std::string message, std::string sumpath = {}) {
    CheckedSession session;
    session.status = status;
    session.message = std::move(message);
    session.sumpath = std::move(sumpath);
    return session;
}

// A stream that cannot be found, or whose file ends before its announced values, has no frames.
Stream open_stream(rawfile::RawFile& raw, int stream) {
    const auto area = raw.ampl_area(stream);
    const auto size = raw.file().size();
    // Each stored value takes two bytes; the doubling is done in 64 bits so that a large count
    // cannot wrap and pass the test.
    if (!area || !size || *size < area->samples_offset + 2 * std::uint64_t{area->count})
        return {};
    return Stream(raw.file(), area->samples_offset, area->count);
}

// The runs of frames [first, end) that the artifact rule does not admit.
std::vector<FrameRun> left_out_runs(Stream& raw, FrameRun frames, FrameThreshold& threshold) {
    std::vector<FrameRun> runs;
    // Kept outside the loop over seconds, so a hold-off runs on across a second's boundary.
    int since = HOLD_OFF;
    for (std::size_t f = frames.first; f < frames.end;) {
        const double limit = threshold.at(f);
        // Each piece stops at the next whole second, because the threshold can change only there.
        // If a second held 10 frames, frames 25 to 47 would be taken as 5, 10 and 7.
        const std::size_t count =
            std::min(frames.end, (f / FRAMES_PER_SECOND + 1) * FRAMES_PER_SECOND) - f;
        const std::string_view stored = raw.span(f, count);
        for (std::size_t i = 0; i < count; ++i) {
            // An artifact at frame f leaves out f to f + HOLD_OFF - 1; another one inside that
            // stretch starts the count again.
            since = frames_since_artifact(since, value_at(stored, i) >= limit);
            if (admitted(since))
                continue;
            // A frame that adjoins the last run lengthens it, so the runs stay in order, apart and
            // never empty.
            if (!runs.empty() && runs.back().end == f + i)
                runs.back().end = f + i + 1;
            else
                runs.push_back({f + i, f + i + 1});
        }
        f += count;
    }
    return runs;
}

// The first frame of a second, counted wide enough for any second a summary can hold.
long long first_frame_of(int second) { return static_cast<long long>(FRAMES_PER_SECOND) * second; }

} // namespace

CheckedSession check_session(const std::string& path) {
    const std::filesystem::path rawpath = platform::resolve_path(path);
    auto raw = regular_file(rawpath) ? rawfile::RawFile::open(rawpath) : nullptr;
    if (!raw)
        return failed(DataStatus::cannot_open, "****cannot open");

    // A missing or unreadable SUBSET is treated like a cleared bit.
    const auto subset = rawfile::field_number(raw->field("SUBSET"));
    if (!subset || (*subset & rawfile::SUBSET_EXTRA_DATA) == 0)
        return failed(DataStatus::no_extra, "****no extra data");
    if (rawfile::field_text(raw->field("FORMATSTRING")) != "CCIRIMM")
        return failed(DataStatus::not_qelt, "****not QELT format");
    // A chain that loops back would read as streams without frames: periods of zeros.
    if (raw->ampl_chain_end() == rawfile::ChainEnd::loops_back)
        return failed(DataStatus::damaged_streams,
                      "****damaged amplitude streams : " +
                          rawfile::fault_words(rawfile::BlockFault::loops_back));

    const std::string sumname = summary_path_for(path);
    const auto sumpath = platform::find_path(sumname);
    std::optional<platform::FileInput> sumfile; // read-only, positioned reads, regular files only
    if (sumpath)
        sumfile.emplace(*sumpath);
    // Past this test sumpath is known to be set, since sumfile is filled only from it; the lines
    // below dereference it on that ground.
    if (!sumfile || !sumfile->is_open())
        return failed(DataStatus::no_sum, "****no SUM file : " + sumname, sumname);
    // Periods and thresholds are all the averaging needs of the summary.
    auto sum = summary::load_sum_outline(*sumfile, sumpath->string()).session;
    if (!sum)
        return failed(DataStatus::bad_sum, "****bad SUM file : " + sumpath->string(),
                      sumpath->string());

    CheckedSession session;
    session.raw = std::move(raw);
    session.sum = std::move(sum);
    session.sumpath = sumpath->string();
    return session;
}

Streams open_streams(rawfile::RawFile& raw) {
    return {open_stream(raw, 0), open_stream(raw, 2), open_stream(raw, 3)};
}

bool drop_cut_streams(Streams& s) {
    bool dropped = false;
    for (Stream* stream : {&s.raw, &s.theta, &s.beta})
        if (stream->cut()) {
            *stream = Stream();
            // The emptied stream has length 0, which brings common_frames to 0: one cut stream
            // leaves every period without frames.
            dropped = true;
        }
    return dropped;
}

PeriodRange period_range(const summary::Per& per, std::size_t available) {
    // An end of 0 means none was stored, so the end comes from the length: start 60 and delta_time
    // 120 give second 180.
    long long last = first_frame_of(per.end);
    if (last == 0)
        last = first_frame_of(per.start + per.delta_time);
    const long long first = std::max(0LL, first_frame_of(per.start));
    // The extra 1 takes in the first frame of the end second, as the run's end is exclusive.
    PeriodRange range{
        {static_cast<std::size_t>(first), static_cast<std::size_t>(std::max(0LL, last + 1))},
        false};
    // A range already empty or reversed is not marked cut. Frames 500 to 901 with 700 available
    // become 500 to 700; with 400 available they become the empty run 500 to 500.
    if (range.frames.end > available && range.frames.end > range.frames.first) {
        range.frames.end = std::max(range.frames.first, available);
        range.cut = true;
    }
    return range;
}

std::vector<PeriodFrames> period_frames(Streams& s, const summary::SumFile& sum,
                                        const ThreshList& list, int forced) {
    FrameThreshold threshold(list, forced);
    std::vector<PeriodFrames> periods;
    for (const summary::Per& per : sum.per) {
        // Bounding by the shortest stream keeps the reads of s.raw below its length, as span
        // requires.
        const FrameRun frames = period_range(per, common_frames(s)).frames;
        periods.push_back({per.period_number, frames, left_out_runs(s.raw, frames, threshold)});
    }
    return periods;
}

} // namespace averaging

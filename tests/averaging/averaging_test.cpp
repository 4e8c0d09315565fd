#include "averaging/averaging.hpp"
#include "synth/rawbuilder.hpp"
#include "synth/sumbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using averaging::do_data;
using averaging::FileReport;
using Lines = std::vector<std::string>;

namespace {

using Frames = std::vector<std::int16_t>; // hundredths of a microvolt, one per frame

// Amplitude streams 0 to 3 of `frames` frames with constant raw, theta and beta values.
struct Streams {
    Frames raw, theta, beta;
    Streams(std::size_t frames, std::int16_t r = 1000, std::int16_t t = 800, std::int16_t b = 400)
        : raw(frames, r), theta(frames, t), beta(frames, b) {}
};

synth::RawContent raw_content(const Streams& s) {
    synth::RawContent content;
    content.streams = {s.raw, Frames(s.raw.size(), 500), s.theta, s.beta};
    return content;
}

// A summary of `seconds` seconds with threshold events (second, stream 0 threshold in
// hundredths) and periods (start second, length in seconds).
std::string sum_file(int seconds, const std::vector<std::pair<int, std::uint16_t>>& thresholds,
                     const std::vector<std::pair<int, int>>& periods) {
    synth::sum::SumBuilder sum;
    for (const auto& [at, value] : thresholds)
        sum.add(summary::SUM_THRESH, at,
                synth::sum::thresh_payload({value, 6100, 6200, 6300, 6400}));
    sum.add(
        summary::SUM_DATA, 0,
        synth::sum::data_payload(synth::sum::Records(seconds, std::vector<std::int16_t>(5, 1000))));
    for (const auto& [start, length] : periods) {
        synth::sum::Period period;
        period.delta_time = static_cast<std::uint16_t>(length);
        period.streams.resize(5);
        sum.add(summary::SUM_PERIOD, start, synth::sum::period_payload(118, period));
    }
    return sum.bytes();
}

struct Session {
    testsupport::TempFolder folder;
    std::string raw = folder / "S1.RAW";
    std::string sum = folder / "S1.SUM";

    Session(const synth::RawContent& content, const std::string& sumbytes) {
        testsupport::write_file(raw, synth::build_raw(content).bytes);
        testsupport::write_file(sum, sumbytes);
    }
    Session(const Streams& s, const std::string& sumbytes) : Session(raw_content(s), sumbytes) {}

    FileReport run(int forced = 0) const { return do_data(raw, forced); }
};

} // namespace

TEST(Averaging, PeriodCoversItsSecondsAndTheFirstFrameOfItsEnd) {
    const Session s(Streams(40 * 256), sum_file(40, {{0, 6000}}, {{10, 3}}));
    const FileReport report = s.run();
    EXPECT_EQ(report.status, averaging::DataStatus::averaged);
    EXPECT_EQ(report.lines,
              (Lines{"===========" + s.raw + "  (2014-06-15)", "       60 threshold",
                     "   1 T=   8.0  B=   4.0   TBR= 4.00    Raw= 10.0 sd= 0.0 TotalT=  8.0 "
                     "TotalB=  4.0 TotalTBR= 4.00 (tcnt=513,bcnt=513,samp=513)"}));
}

TEST(Averaging, PeriodsOfNoSecondsAndOfOneSecond) {
    // A period of 0 seconds ends before it starts: no frames. One of 1 second is the first frame
    // of its start alone.
    const Session s(Streams(40 * 256), sum_file(40, {{0, 6000}}, {{10, 0}, {20, 1}}));
    const FileReport report = s.run();
    ASSERT_EQ(report.lines.size(), 4u);
    EXPECT_EQ(report.lines[2], "   1 T=   0.0  B=   0.0   TBR= 0.00    Raw=  0.0 sd= 0.0 "
                               "TotalT=  0.0 TotalB=  0.0 TotalTBR= 0.00 (tcnt=0,bcnt=0,samp=0)");
    EXPECT_EQ(report.lines[3], "   2 T=   8.0  B=   4.0   TBR= 4.00    Raw= 10.0 sd= 0.0 "
                               "TotalT=  8.0 TotalB=  4.0 TotalTBR= 4.00 (tcnt=1,bcnt=1,samp=1)");
    // The threshold in force at the first frame: none without frames, unless a forced one.
    EXPECT_EQ(report.periods[0].threshold, 0);
    EXPECT_EQ(report.periods[1].threshold, 60);
    const FileReport forced = s.run(45);
    EXPECT_EQ(forced.periods[0].threshold, 45);
    EXPECT_EQ(forced.periods[1].threshold, 45);
}

// A theta of stored 35 in a period of one frame: the report shows the stream's value as it is,
// 0.35000000000000003 (x 0.01), which prints as 0.4 where 0.35 by division would print as 0.3.
TEST(Averaging, StreamValuesAreTheStoredHundredthsTimesPointZeroOne) {
    const Session s(Streams(40 * 256, 1000, 35, 400), sum_file(40, {{0, 6000}}, {{20, 1}}));
    const FileReport report = s.run();
    ASSERT_EQ(report.periods.size(), 1u);
    EXPECT_EQ(report.periods[0].T, 0.35000000000000003);
    EXPECT_EQ(report.lines.at(2),
              "   1 T=   0.4  B=   4.0   TBR= 0.01    Raw= 10.0 sd= 0.0 "
              "TotalT=  0.4 TotalB=  4.0 TotalTBR= 0.01 (tcnt=1,bcnt=1,samp=1)");
}

TEST(Averaging, ArtifactsHoldOffTheNext63Frames) {
    struct Case {
        std::vector<std::pair<std::size_t, std::int16_t>> raw; // frame in the period, value
        int admitted;
        int artifacts;
    };
    // The period covers frames 256 to 512 (257 frames); forced threshold 50.
    const std::vector<Case> cases = {
        {{{0, 5000}}, 257 - 64, 1},                 // at the threshold, on the period's first frame
        {{{100, 4999}}, 257, 0},                    // just under it
        {{{100, 6000}, {140, 6000}}, 257 - 104, 2}, // 40 apart: held off up to 140 + 63
        {{{100, 6000}, {164, 6000}}, 257 - 128, 2}, // the 64th after an artifact is one itself
        {{{193, 6000}}, 257 - 64, 1},               // the hold-off ends with the period
    };
    for (const Case& c : cases) {
        Streams streams(40 * 256);
        for (const auto& [frame, value] : c.raw)
            streams.raw[256 + frame] = value;
        const Session s(streams, sum_file(40, {{0, 6000}}, {{1, 2}}));
        const FileReport report = s.run(50);
        ASSERT_EQ(report.periods.size(), 1u);
        const auto& p = report.periods[0];
        EXPECT_EQ(p.samp, 257);
        EXPECT_EQ(p.admitted, c.admitted) << c.raw.front().first;
        EXPECT_EQ(p.tcnt, c.admitted);
        EXPECT_EQ(p.artifacts, c.artifacts);
    }
}

TEST(Averaging, HoldOffAtFrameZeroAndNotIntoTheNextPeriod) {
    Streams streams(40 * 256);
    streams.raw[0] = 9000;
    streams.raw[250] = 9000; // period 1 runs to frame 256, period 2 starts there
    const Session s(streams, sum_file(40, {{0, 6000}}, {{0, 2}, {1, 2}}));
    const FileReport report = s.run();
    ASSERT_EQ(report.periods.size(), 2u);
    EXPECT_EQ(report.periods[0].admitted, 257 - 64 - 7);
    EXPECT_EQ(report.periods[1].admitted, 257);
}

TEST(Averaging, ZeroValuesAndAllArtifactPeriods) {
    Streams streams(60 * 256);
    for (std::size_t f = 0; f < streams.raw.size(); ++f) {
        const int second = static_cast<int>(f / 256);
        if (second >= 10 && second <= 12)
            streams.theta[f] = 0;
        if (second >= 20 && second <= 22)
            streams.beta[f] = 0;
        if (second >= 30 && second <= 32)
            streams.raw[f] = static_cast<std::int16_t>(7000 + f % 256);
    }
    const Session s(streams, sum_file(60, {{0, 6000}}, {{1, 3}, {10, 3}, {20, 3}, {30, 3}}));
    const FileReport report = s.run();
    ASSERT_EQ(report.lines.size(), 6u);
    EXPECT_EQ(report.lines[3],
              "   2 T=   0.0  B=   4.0   TBR= 0.00    Raw= 10.0 sd= 0.0 "
              "TotalT=  0.0 TotalB=  4.0 TotalTBR= 0.00 (tcnt=0,bcnt=513,samp=513)");
    EXPECT_EQ(report.lines[4],
              "   3 T=   8.0  B=   0.0   TBR= 0.00    Raw= 10.0 sd= 0.0 "
              "TotalT=  8.0 TotalB=  0.0 TotalTBR= 0.00 (tcnt=513,bcnt=0,samp=513)");
    // Raw runs 70.00 .. 72.55 each second (and 70.00 on the first frame of second 33).
    EXPECT_EQ(report.lines[5], "   4 T=   0.0  B=   0.0   TBR= 0.00    Raw= 71.3 sd= 0.7 "
                               "TotalT=  8.0 TotalB=  4.0 TotalTBR= 4.00 (tcnt=0,bcnt=0,samp=513)");
}

TEST(Averaging, SessionThresholdsAreLookedUpBySecond) {
    struct Case {
        std::vector<std::pair<int, std::uint16_t>> thresholds;
        std::vector<std::pair<int, int>> periods;
        std::string line;
        int artifacts; // raw is 40.00 everywhere
    };
    const std::vector<Case> cases = {
        // Unrounded values differ, truncated ones do not.
        {{{0, 2570}, {40, 2520}}, {{10, 5}, {30, 5}}, "       Threshold CHANGED 25  25", 2 * 1025},
        // A change mid-period applies from its second on.
        {{{0, 6000}, {15, 3000}}, {{10, 10}}, "       Threshold CHANGED 60  30", 1025},
        // The first event is not at second 0; a period starts before it (first set), and the
        // threshold line looks past the timeline's end (last set).
        {{{5, 6000}, {20, 3000}},
         {{2, 20}, {40, 5}},
         "       Threshold CHANGED 60  30",
         257 + 1025},
    };
    for (const Case& c : cases) {
        const Session s(Streams(46 * 256, 4000), sum_file(46, c.thresholds, c.periods));
        const FileReport report = s.run();
        ASSERT_EQ(report.status, averaging::DataStatus::averaged);
        EXPECT_EQ(report.lines[1], c.line);
        int artifacts = 0;
        for (const auto& p : report.periods)
            artifacts += p.artifacts;
        EXPECT_EQ(artifacts, c.artifacts) << c.line;
    }
}

TEST(Averaging, SessionsWithoutThresholdsOrPeriods) {
    struct Case {
        std::vector<std::pair<int, std::uint16_t>> thresholds;
        std::vector<std::pair<int, int>> periods;
        int forced;
        std::string line; // after the "===========" line; empty: none
        averaging::DataStatus status;
    };
    const std::vector<Case> cases = {
        {{}, {{2, 3}}, 0, "       ****no session threshold", averaging::DataStatus::no_threshold},
        {{{0, 6000}}, {}, 0, "       ****no periods", averaging::DataStatus::no_periods},
        {{}, {}, 0, "       ****no periods", averaging::DataStatus::no_periods},
        {{},
         {},
         50,
         "       Threshold forced to 50 p-p microvolts",
         averaging::DataStatus::averaged},
    };
    for (const Case& c : cases) {
        const Session s(Streams(20 * 256), sum_file(20, c.thresholds, c.periods));
        const FileReport report = s.run(c.forced);
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(report.lines, (Lines{"===========" + s.raw + "  (2014-06-15)", c.line}));
    }
    const Session s(Streams(20 * 256), sum_file(20, {}, {{2, 3}}));
    EXPECT_EQ(s.run(50).periods.at(0).samp, 513);
}

TEST(Averaging, PeriodPastTheEndOfAStreamAveragesTheFramesThatExist) {
    Streams streams(600);
    streams.beta.resize(500);
    const Session s(streams, sum_file(20, {{0, 6000}}, {{1, 3}, {10, 2}}));
    std::ostringstream diag;
    const FileReport report = do_data(s.raw, 0, diag);
    ASSERT_EQ(report.periods.size(), 2u);
    EXPECT_EQ(report.periods[0].samp, 500 - 256);
    EXPECT_EQ(report.periods[0].bcnt, 500 - 256);
    EXPECT_EQ(report.periods[1].samp, 0);
    EXPECT_EQ(report.lines[3], "   2 T=   0.0  B=   0.0   TBR= 0.00    Raw=  0.0 sd= 0.0 "
                               "TotalT=  0.0 TotalB=  0.0 TotalTBR= 0.00 (tcnt=0,bcnt=0,samp=0)");
    EXPECT_EQ(diag.str(), "500 600 500 600\n" + s.raw + "\n2560 600 500 600\n" + s.raw + "\n");
}

TEST(Averaging, EarlyFailuresGiveThePathAndOneMessage) {
    testsupport::TempFolder folder;
    const std::string good_sum = sum_file(20, {{0, 6000}}, {{1, 3}});
    const auto content = raw_content(Streams(20 * 256));
    auto with = [&](auto change) {
        auto c = content;
        change(c);
        return synth::build_raw(c).bytes;
    };
    struct Case {
        std::string name;
        std::string raw; // empty: not written
        std::string sum; // empty: not written
        std::string message;
        averaging::DataStatus status;
    };
    const std::string short_file = synth::build_raw(content).bytes.substr(0, 280);
    const std::vector<Case> cases = {
        {"missing.RAW", "", "", "****cannot open", averaging::DataStatus::cannot_open},
        {"nobit.RAW", with([](auto& c) {
             c.subset = 1;
             c.formatstring = "CCIRI";
         }),
         good_sum, "****no extra data", averaging::DataStatus::no_extra},
        {"short.RAW", short_file, good_sum, "****no extra data", averaging::DataStatus::no_extra},
        {"cciri.RAW", with([](auto& c) { c.formatstring = "CCIRI"; }), good_sum,
         "****not QELT format", averaging::DataStatus::not_qelt},
        {"nosum.RAW", with([](auto&) {}), "", "****no SUM file : " + (folder / "nosum.SUM"),
         averaging::DataStatus::no_sum},
        {"badsum.RAW", with([](auto&) {}), "SUMD not really",
         "****bad SUM file : " + (folder / "badsum.SUM"), averaging::DataStatus::bad_sum},
    };
    for (const Case& c : cases) {
        const std::string path = folder / c.name;
        if (!c.raw.empty())
            testsupport::write_file(path, c.raw);
        if (!c.sum.empty())
            testsupport::write_file(path.substr(0, path.size() - 4) + ".SUM", c.sum);
        const FileReport report = do_data(path, 0);
        EXPECT_EQ(report.status, c.status) << c.name;
        EXPECT_EQ(report.lines, (Lines{path, c.message}));
    }
    // A folder named like a raw file cannot be opened either.
    std::filesystem::create_directory(folder / "dir.RAW");
    EXPECT_EQ(do_data(folder / "dir.RAW", 0).lines, (Lines{folder / "dir.RAW", "****cannot open"}));
}

// An amplitude chain that comes back to a block it passed would read as streams without frames:
// periods of zeros. The file is damaged and says so; the files around it are averaged as alone.
TEST(BatchRun, AnAmplitudeChainThatLoopsBackIsADamagedFile) {
    testsupport::TempFolder folder;
    const std::string sum = sum_file(20, {{0, 6000}}, {{1, 3}});
    const synth::BuiltRaw built = synth::build_raw(raw_content(Streams(20 * 256)));
    const auto& s = built.streams;
    const auto write = [&](const std::string& name, std::size_t at, std::uint32_t next) {
        std::string bytes = built.bytes;
        if (at != 0)
            synth::poke_u32(bytes, at, next);
        testsupport::write_file(folder / (name + ".RAW"), bytes);
        testsupport::write_file(folder / (name + ".SUM"), sum);
        return folder / (name + ".RAW");
    };
    const std::string good = write("good", 0, 0);
    const std::vector<std::string> looped = {
        write("self", s[1] + 10, s[1]), // stream 1 leads to itself: no theta, no beta
        write("late", s[3] + 10, s[0]), // the last stream leads back to the first
    };
    const FileReport alone = do_data(good, 0);
    ASSERT_EQ(alone.status, averaging::DataStatus::averaged);
    for (const int jobs : {1, 3}) {
        std::ostringstream diag;
        const auto reports =
            averaging::do_lst({good, looped[0], good, looped[1]}, 0, diag, nullptr, jobs);
        ASSERT_EQ(reports.size(), 4u);
        for (const std::size_t i : {0u, 2u})
            EXPECT_EQ(reports[i].lines, alone.lines) << jobs;
        for (std::size_t i = 0; i < looped.size(); ++i) {
            const FileReport& damaged = reports[1 + 2 * i];
            EXPECT_EQ(damaged.status, averaging::DataStatus::damaged_streams) << looped[i];
            EXPECT_EQ(damaged.lines,
                      (Lines{looped[i], "****damaged amplitude streams : the chain leads back "
                                        "to a block it passed"}));
        }
        EXPECT_EQ(diag.str(), "");
    }
}

TEST(Averaging, SummaryFoundBesideTheRawFileInAnyLetterCase) {
    testsupport::TempFolder folder;
    const std::string bytes = synth::build_raw(raw_content(Streams(20 * 256))).bytes;
    testsupport::write_file(folder / "a.raw", bytes);
    testsupport::write_file(folder / "a.SUM", sum_file(20, {{0, 6000}}, {{1, 3}}));
    testsupport::write_file(folder / "B.RAW", bytes);
    testsupport::write_file(folder / "b.sum", sum_file(20, {{0, 6000}}, {{1, 3}}));
    testsupport::write_file(folder / "noext", bytes);
    testsupport::write_file(folder / "noext.SUM", sum_file(20, {{0, 6000}}, {{1, 3}}));
    for (const std::string name : {"a.raw", "B.RAW", "noext"})
        EXPECT_EQ(do_data(folder / name, 0).status, averaging::DataStatus::averaged) << name;
}

namespace {

struct RecordingSink : averaging::ProgressSink {
    std::vector<std::tuple<std::string, int, int>> calls;
    void newstatus(const std::string& text, int done, int total) override {
        calls.emplace_back(text, done, total);
    }
};

} // namespace

TEST(BatchRun, ReportsEachFileInTheOrderGiven) {
    const Session s(Streams(20 * 256), sum_file(20, {{0, 6000}}, {{1, 3}, {5, 3}}));
    const std::string missing = s.folder / "missing.RAW";
    RecordingSink sink;
    std::ostringstream diag;
    const std::vector<FileReport> reports = averaging::do_lst({s.raw, missing}, 0, diag, &sink);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].status, averaging::DataStatus::averaged);
    EXPECT_EQ(reports[1].status, averaging::DataStatus::cannot_open);
    const Lines lines = averaging::report_lines(reports);
    Lines expected = {averaging::REPORT_HEAD, ""};
    expected.insert(expected.end(), reports[0].lines.begin(), reports[0].lines.end());
    expected.insert(expected.end(), {"", missing, "****cannot open", ""});
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(reports[0].lines.size(), 4u); // the "===" line, the threshold line, two periods
    EXPECT_EQ(sink.calls,
              (std::vector<std::tuple<std::string, int, int>>{{s.raw, 0, 2}, {missing, 1, 2}}));
    EXPECT_EQ(diag.str(), "");
    EXPECT_EQ(averaging::report_lines(averaging::do_lst({s.raw, missing}, 0)), lines);
    EXPECT_EQ(averaging::report_lines({}), (Lines{averaging::REPORT_HEAD, ""}));
}

// Averaging on several threads must give what one thread gives, in the same order: reports,
// diagnostics file by file, and progress calls.
TEST(BatchRun, ThreadsGiveTheSameReportsDiagnosticsAndProgress) {
    testsupport::TempFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        Streams streams(static_cast<std::size_t>(10 + i) * 256,
                        static_cast<std::int16_t>(900 + 37 * i));
        streams.beta.resize(streams.beta.size() - 300); // each file says its period runs past
        const std::string raw = folder / ("S" + std::to_string(i) + ".RAW");
        testsupport::write_file(raw, synth::build_raw(raw_content(streams)).bytes);
        if (i % 5 != 4) // every fifth has no summary file
            testsupport::write_file(folder / ("S" + std::to_string(i) + ".SUM"),
                                    sum_file(10 + i, {{0, 6000}}, {{1, 3}, {6, 20}}));
        paths.push_back(raw);
    }
    paths.push_back(folder / "missing.RAW");

    const auto run = [&](int jobs) {
        std::ostringstream diag;
        RecordingSink sink;
        const auto reports = averaging::do_lst(paths, 0, diag, &sink, jobs);
        return std::make_tuple(averaging::report_lines(reports), diag.str(), sink.calls);
    };
    const auto one = run(1);
    ASSERT_EQ(std::get<2>(one).size(), paths.size());
    ASSERT_NE(std::get<1>(one).find(paths[11]), std::string::npos);
    for (const int jobs : {2, 3, 16})
        EXPECT_EQ(run(jobs), one) << jobs << " threads";
}

// A version 110 session of 100 minutes whose PERCENT block did not wrap its 16-bit size: the
// minutes estimate alone would move that block's end past the end of the file.
TEST(Averaging, LongSessionWhosePercentSizeDidNotWrap) {
    synth::sum::SessionSpec plan;
    plan.header.version = 110;
    plan.seconds = 6000;
    plan.periods = {{10, 20}};
    const Session s(Streams(40 * 256), synth::sum::session(plan));
    const FileReport report = s.run();
    EXPECT_EQ(report.status, averaging::DataStatus::averaged) << report.lines.back();
    ASSERT_EQ(report.periods.size(), 1u);
    EXPECT_EQ(report.periods[0].samp, 19 * 256 + 1); // seconds 10 to 29: frames 2560 to 7424
}

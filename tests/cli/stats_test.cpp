#include "run_program.hpp"
#include "synth/sumbuilder.hpp"
#include "tempfolder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using json = nlohmann::ordered_json;
using testsupport::run_program;

namespace {

// Two streams: stream 0 holds the second itself, stream 1 minus twice the second (hundredths);
// periods at 10 for 10 seconds (end 19) and at 30 for 5 seconds (end 34).
std::string nine_second_file() {
    synth::sum::Header header;
    header.version = 114;
    header.streams = 2;
    header.lowpass = 1;
    header.fmtstring = "CC";
    synth::sum::Records records;
    for (int second = 0; second < 60; ++second)
        records.push_back(
            {static_cast<std::int16_t>(100 * second), static_cast<std::int16_t>(-200 * second)});
    synth::sum::Period period;
    period.streams.resize(2);
    synth::sum::SumBuilder sum(header);
    sum.add(0, 0, synth::sum::data_payload(records));
    period.delta_time = 10;
    sum.add(7, 10, synth::sum::period_payload(114, period));
    period.delta_time = 5;
    sum.add(7, 30, synth::sum::period_payload(114, period));
    return sum.bytes();
}

double sd_of(const std::vector<double>& values, double mean) {
    double squares = 0;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

} // namespace

// A period of start 10 and end 19 counts seconds 10 to 18: nine seconds, values 10 to 18, mean
// 14, standard deviation sqrt(60 / 8). Values are taken without their sign.
TEST(TamrelAvgStats, PerPeriodAndPooledFiguresOfEachStream) {
    testsupport::TempFolder folder;
    const std::string path = folder / "S.SUM";
    testsupport::write_file(path, nine_second_file());

    const auto run = run_program(TAMREL_AVG, {"stats", path});
    ASSERT_EQ(run.status, 0) << run.errors;
    const json stats = json::parse(run.output);
    EXPECT_EQ(stats["file"], path);
    EXPECT_EQ(stats["number_streams"], 2);
    ASSERT_EQ(stats["periods"].size(), 2u);
    const json& first = stats["periods"][0];
    EXPECT_EQ(first["period_number"], 1);
    EXPECT_EQ(first["start"], 10);
    EXPECT_EQ(first["end"], 19);
    EXPECT_EQ(first["seconds"], 9);
    EXPECT_DOUBLE_EQ(first["streams"][0]["mean"].get<double>(), 14.0);
    EXPECT_DOUBLE_EQ(first["streams"][0]["sd"].get<double>(), std::sqrt(60.0 / 8));
    EXPECT_DOUBLE_EQ(first["streams"][1]["mean"].get<double>(), 28.0);
    EXPECT_DOUBLE_EQ(first["streams"][1]["sd"].get<double>(), 2 * std::sqrt(60.0 / 8));
    EXPECT_EQ(stats["periods"][1]["seconds"], 4); // 30 to 33
    EXPECT_DOUBLE_EQ(stats["periods"][1]["streams"][0]["mean"].get<double>(), 31.5);

    // Pooled over both periods: the 13 values 10..18 and 30..33 about their grand mean.
    const std::vector<double> values = {10, 11, 12, 13, 14, 15, 16, 17, 18, 30, 31, 32, 33};
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / 13;
    EXPECT_EQ(stats["pooled_sd"][0]["stream"], 0);
    EXPECT_NEAR(stats["pooled_sd"][0]["sd"].get<double>(), sd_of(values, mean), 1e-12);

    const auto one = run_program(TAMREL_AVG, {"stats", path, "--stream", "1"});
    ASSERT_EQ(one.status, 0) << one.errors;
    const json only = json::parse(one.output);
    ASSERT_EQ(only["periods"][0]["streams"].size(), 1u);
    EXPECT_EQ(only["periods"][0]["streams"][0]["stream"], 1);
    EXPECT_EQ(only["pooled_sd"].size(), 1u);
    EXPECT_NEAR(only["pooled_sd"][0]["sd"].get<double>(), 2 * sd_of(values, mean), 1e-12);
}

// Damaged, truncated and impossible files: a message naming the file, status 1, no output.
TEST(TamrelAvgStats, FilesThatCannotGiveFigures) {
    testsupport::TempFolder folder;
    const std::string whole = nine_second_file();
    // A period reaching past the data: 60 records, a period at 50 for 20 seconds.
    synth::sum::Period late;
    late.streams.resize(2);
    late.delta_time = 20;
    const std::string past =
        whole + synth::sum::block(114, 7, 50, synth::sum::period_payload(114, late));
    const std::pair<std::string, std::string> files[] = {
        {"cut.SUM", whole.substr(0, whole.size() - 7)},
        {"short.SUM", whole.substr(0, 200)},
        {"past.SUM", past},
    };
    for (const auto& [name, bytes] : files) {
        const std::string path = folder / name;
        testsupport::write_file(path, bytes);
        const auto run = run_program(TAMREL_AVG, {"stats", path});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.output, "") << name;
        EXPECT_NE(run.errors.find(path), std::string::npos) << name << ": " << run.errors;
    }
}

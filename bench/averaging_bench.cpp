// Averaging one 90-minute session against the floor of reading the same two files' bytes, and
// the time per frame averaged.
#include "averaging/averaging.hpp"
#include "longsession.hpp"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

struct LongSession {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "tamrel_avg_bench";
    std::filesystem::path raw;

    LongSession() {
        std::filesystem::create_directories(folder);
        raw = bench::write_long_session(folder);
    }
    ~LongSession() { std::filesystem::remove_all(folder); }
};

const LongSession& session() {
    static const LongSession files;
    return files;
}

std::string whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ReadBothFilesAlone(benchmark::State& state) {
    const LongSession& s = session();
    for (auto _ : state) {
        auto raw = whole_file(s.raw);
        auto sum = whole_file(s.folder / "LONG.SUM");
        benchmark::DoNotOptimize(raw.data());
        benchmark::DoNotOptimize(sum.data());
    }
}
BENCHMARK(ReadBothFilesAlone)->Unit(benchmark::kMillisecond);

// The whole averaging of the session, and per frame averaged: the counter "frame" is the time
// one frame costs.
void AverageFile(benchmark::State& state) {
    const LongSession& s = session();
    int frames = 0;
    for (auto _ : state) {
        auto report = averaging::do_data(s.raw.string(), 0);
        benchmark::DoNotOptimize(report.lines.data());
        frames = 0;
        for (const averaging::PeriodFigures& p : report.periods)
            frames += p.samp;
    }
    state.counters["frame"] = benchmark::Counter(
        frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(AverageFile)->Unit(benchmark::kMillisecond);

} // namespace

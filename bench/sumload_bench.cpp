// Loading a 90-minute summary file (5,400 seconds) against reading the file's bytes alone.
#include "summary/sumcalc.hpp"
#include "summary/sumfile.hpp"

#include "synth/sumbuilder.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// One file for the whole run, in the system's temporary folder.
const std::string& session_file() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "tamrel-sumload-bench.SUM";
        synth::sum::SessionSpec plan;
        plan.seconds = 5400;
        plan.periods.clear();
        for (int start = 10; start + 300 < 5400; start += 320)
            plan.periods.emplace_back(start, 300);
        std::ofstream(file, std::ios::binary) << synth::sum::session(plan);
        return file.string();
    }();
    return path;
}

void ReadBytesOnly(benchmark::State& state) {
    const std::string& path = session_file();
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(size, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}

void LoadSummary(benchmark::State& state) {
    const std::string& path = session_file();
    const bool details = state.range(0) != 0;
    for (auto _ : state) {
        auto sum = summary::get_sum_file(path, details);
        if (!sum || sum->number_seconds != 5400)
            state.SkipWithError("the session did not load");
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}

// The timeline the averaging builds from a loaded session, for comparison with the load.
void BuildTimeline(benchmark::State& state) {
    auto sum = summary::get_sum_file(session_file(), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(summary::make_all_events(*sum));
}

void SumdateLabel(benchmark::State& state) {
    const std::string& path = session_file();
    for (auto _ : state)
        benchmark::DoNotOptimize(summary::sumdate(path));
}

} // namespace

BENCHMARK(ReadBytesOnly);
BENCHMARK(LoadSummary)->Arg(1)->Arg(0);
BENCHMARK(BuildTimeline);
BENCHMARK(SumdateLabel);

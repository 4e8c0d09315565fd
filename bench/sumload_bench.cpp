// Loading a 90-minute summary file (5,400 seconds) against reading the file's bytes alone; the
// same session in version 110, whose 16-bit block sizes are checked where they lead, beside it.
#include "summary/sumcalc.hpp"
#include "summary/sumfile.hpp"

#include "synth/sumbuilder.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// One file per version for the whole run, in the system's temporary folder.
const std::string& session_file(int version = 118) {
    static std::map<int, std::string> paths;
    auto& path = paths[version];
    if (path.empty()) {
        const auto file = std::filesystem::temp_directory_path() /
                          ("tamrel-sumload-bench-" + std::to_string(version) + ".SUM");
        synth::sum::SessionSpec plan;
        plan.header.version = static_cast<std::uint16_t>(version);
        plan.seconds = 5400;
        plan.periods.clear();
        for (int start = 10; start + 300 < 5400; start += 320)
            plan.periods.emplace_back(start, 300);
        std::ofstream(file, std::ios::binary) << synth::sum::session(plan);
        path = file.string();
    }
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

// Arguments: details (1 or 0), version.
void LoadSummary(benchmark::State& state) {
    const std::string& path = session_file(static_cast<int>(state.range(1)));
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
BENCHMARK(LoadSummary)->Args({1, 118})->Args({0, 118})->Args({0, 110});
BENCHMARK(BuildTimeline);
BENCHMARK(SumdateLabel);

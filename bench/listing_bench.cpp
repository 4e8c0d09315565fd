// Listing a client with 1,000 sessions (1,000 raw and 1,000 summary files in 4 protocol folders)
// against the floor of opening every file and reading its first 292 bytes.
#include "picker/listing.hpp"
#include "platform/names.hpp"

#include "synth/rawbuilder.hpp"
#include "synth/sumbuilder.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr int SESSIONS = 1000;
constexpr int PROTOCOLS = 4;

// A recording of two channels in 60 blocks of one second each: the length label walks 120 block
// heads.
std::string recording(std::uint32_t timecode) {
    synth::RawContent content;
    content.timecode = timecode;
    synth::RawChannel channel;
    channel.blocks.assign(60, std::vector<std::int16_t>(256, 3));
    content.channels = {channel, channel};
    return synth::build_raw(content).bytes;
}

const std::string& client_folder() {
    static const std::string path = [] {
        const auto folder = std::filesystem::temp_directory_path() / "tamrel-listing-bench";
        std::filesystem::remove_all(folder);
        synth::sum::SessionSpec plan;
        plan.seconds = 1800;
        const std::string summary = synth::sum::session(plan);
        for (int i = 0; i < SESSIONS; ++i) {
            const auto protocol = folder / ("PROT" + std::to_string(i % PROTOCOLS));
            std::filesystem::create_directories(protocol);
            const std::string base = std::string("S") + std::to_string(1000 + i);
            std::ofstream(protocol / (base + ".RAW"), std::ios::binary)
                << recording(static_cast<std::uint32_t>(i * 60 % 86400));
            std::ofstream(protocol / (base + ".SUM"), std::ios::binary) << summary;
        }
        return folder.string();
    }();
    return path;
}

void ReadHeadersOnly(benchmark::State& state) {
    const std::string& folder = client_folder();
    std::string head(292, '\0');
    for (auto _ : state) {
        for (const std::string& protocol : platform::list_folder(folder))
            for (const std::string& name : platform::list_folder(folder + "/" + protocol)) {
                std::ifstream in(folder + "/" + protocol + "/" + name, std::ios::binary);
                in.read(head.data(), static_cast<std::streamsize>(head.size()));
                benchmark::DoNotOptimize(head.data());
            }
    }
}

void ListClient(benchmark::State& state) {
    const std::string& folder = client_folder();
    const std::string exclusion = state.range(0) ? "SUM" : "";
    for (auto _ : state) {
        const picker::Listing listing = picker::RawSumFilelist(folder, std::nullopt, 0, exclusion);
        if (listing.size() !=
            static_cast<std::size_t>(PROTOCOLS + SESSIONS * (exclusion.empty() ? 2 : 1)))
            state.SkipWithError("unexpected listing size");
        benchmark::DoNotOptimize(listing.data());
    }
}

} // namespace

BENCHMARK(ReadHeadersOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ListClient)->Arg(0)->Arg(1)->ArgNames({"exclude_sum"})->Unit(benchmark::kMillisecond);

// Reading one 90-minute amplitude stream (1,382,400 values at 256 frames per second) against
// the floor of reading the same bytes alone from the same file.
#include "rawfile/streams.hpp"
#include "synth/rawbuilder.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr std::size_t FRAMES = 90 * 60 * 256;

struct StreamFile {
    std::filesystem::path path;
    std::uint32_t samples_at = 0; // offset of stream 0's sample area

    StreamFile() {
        synth::RawContent content;
        std::vector<std::int16_t> stream(FRAMES);
        for (std::size_t i = 0; i < FRAMES; ++i)
            stream[i] = static_cast<std::int16_t>(i * 7919 % 4001 - 2000);
        content.streams = {stream};
        const auto built = synth::build_raw(content);
        samples_at = built.streams[0] + 14;
        path = std::filesystem::temp_directory_path() / "tamrel_rawstream_bench.RAW";
        std::ofstream(path, std::ios::binary) << built.bytes;
    }
    ~StreamFile() { std::filesystem::remove(path); }
};

const StreamFile& stream_file() {
    static const StreamFile file;
    return file;
}

void ReadBytesAlone(benchmark::State& state) {
    const StreamFile& file = stream_file();
    for (auto _ : state) {
        std::ifstream in(file.path, std::ios::binary);
        in.seekg(file.samples_at);
        std::string bytes(FRAMES * 2, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(ReadBytesAlone)->Unit(benchmark::kMillisecond);

void RawReadAmpl(benchmark::State& state) {
    const StreamFile& file = stream_file();
    for (auto _ : state) {
        std::ifstream in(file.path, std::ios::binary);
        auto block = rawfile::rawreadampl(in, 0);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(RawReadAmpl)->Unit(benchmark::kMillisecond);

void RawReadAmplValues(benchmark::State& state) {
    const StreamFile& file = stream_file();
    for (auto _ : state) {
        std::ifstream in(file.path, std::ios::binary);
        auto values = rawfile::rawreadamplvalues(in, 0);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(RawReadAmplValues)->Unit(benchmark::kMillisecond);

} // namespace

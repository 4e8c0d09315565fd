// A 90-minute session (1,382,400 frames per stream) written as a raw file with amplitude streams
// 0 to 3 and its summary file, shared by the averaging benchmark and the whole-process timing.
#pragma once

#include "synth/rawbuilder.hpp"
#include "synth/sumbuilder.hpp"

#include <filesystem>
#include <fstream>

namespace bench {

constexpr int SECONDS = 90 * 60;
constexpr std::size_t FRAMES = SECONDS * 256;

// Writes <folder>/LONG.RAW and <folder>/LONG.SUM; returns the raw file's path.
inline std::filesystem::path write_long_session(const std::filesystem::path& folder) {
    synth::RawContent raw;
    raw.streams.assign(4, std::vector<std::int16_t>(FRAMES));
    for (std::size_t f = 0; f < FRAMES; ++f) {
        // Raw amplitude 20 to 60 microvolts with an artifact burst now and then.
        raw.streams[0][f] =
            static_cast<std::int16_t>(2000 + f * 7919 % 4001 + (f % 30011 < 90 ? 6000 : 0));
        raw.streams[1][f] = static_cast<std::int16_t>(900 + f * 31 % 200);
        raw.streams[2][f] = static_cast<std::int16_t>(800 + f * 7 % 700);
        raw.streams[3][f] = static_cast<std::int16_t>(f % 977 == 0 ? 0 : 400 + f * 13 % 300);
    }
    synth::sum::SessionSpec plan;
    plan.seconds = SECONDS;
    plan.periods.clear();
    for (int start = 10; start + 300 < SECONDS - 20; start += 320)
        plan.periods.emplace_back(start, 300);
    const auto path = folder / "LONG.RAW";
    std::ofstream(path, std::ios::binary) << synth::build_raw(raw).bytes;
    std::ofstream(folder / "LONG.SUM", std::ios::binary) << synth::sum::session(plan);
    return path;
}

} // namespace bench

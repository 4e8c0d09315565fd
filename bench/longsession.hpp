// Sessions written as a raw file with amplitude streams 0 to 3 and a summary file with a period
// every 320 seconds: the 90-minute session (1,382,400 frames per stream) of the averaging
// benchmark and the whole-process timing, and the shorter sessions of the batch timing; and
// recordings with EEG channels as well, for the trimmed copy's and the EDF+ export's timing.
#pragma once

#include "synth/rawbuilder.hpp"
#include "synth/sumbuilder.hpp"

#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

constexpr int SECONDS = 90 * 60;

// How the periods of a written session lie.
enum class Periods {
    five_minutes, // 300 seconds every 320 from second 10, as a clinic's sessions run
    // 60 seconds every 64 from second 2, or one period of all but the first and last 2 seconds
    // when none fits: the same share of every session is averaged, whatever its length (up to
    // the 5398th second, the last a period can reach)
    tiled,
};

inline std::vector<std::pair<int, int>> periods_of(int seconds, Periods layout) {
    const bool tiled = layout == Periods::tiled;
    const int first = tiled ? 2 : 10, length = tiled ? 60 : 300, step = tiled ? 64 : 320,
              tail = tiled ? 2 : 20;
    std::vector<std::pair<int, int>> periods;
    for (int start = first; start + length < seconds - tail; start += step)
        periods.emplace_back(start, length);
    if (tiled && periods.empty() && seconds > 2 * first)
        periods.emplace_back(first, seconds - 2 * first);
    return periods;
}

// Amplitude streams 0 to 3 of `seconds` seconds.
inline std::vector<std::vector<std::int16_t>> amplitude_streams(int seconds) {
    const std::size_t frames = static_cast<std::size_t>(seconds) * 256;
    std::vector<std::vector<std::int16_t>> streams(4, std::vector<std::int16_t>(frames));
    for (std::size_t f = 0; f < frames; ++f) {
        // Raw amplitude 20 to 60 microvolts with an artifact burst now and then.
        streams[0][f] =
            static_cast<std::int16_t>(2000 + f * 7919 % 4001 + (f % 30011 < 90 ? 6000 : 0));
        streams[1][f] = static_cast<std::int16_t>(900 + f * 31 % 200);
        streams[2][f] = static_cast<std::int16_t>(800 + f * 7 % 700);
        streams[3][f] = static_cast<std::int16_t>(f % 977 == 0 ? 0 : 400 + f * 13 % 300);
    }
    return streams;
}

// Writes <folder>/<name>.SUM: a session of `seconds` seconds with periods laid as `layout` says.
inline void write_summary(const std::filesystem::path& folder, const std::string& name, int seconds,
                          Periods layout = Periods::five_minutes) {
    synth::sum::SessionSpec plan;
    plan.seconds = seconds;
    plan.periods = periods_of(seconds, layout);
    std::ofstream(folder / (name + ".SUM"), std::ios::binary) << synth::sum::session(plan);
}

// Writes <folder>/<name>.RAW and <folder>/<name>.SUM, `seconds` long; returns the raw file's
// path.
inline std::filesystem::path write_session(const std::filesystem::path& folder,
                                           const std::string& name, int seconds,
                                           Periods layout = Periods::five_minutes) {
    synth::RawContent raw;
    raw.streams = amplitude_streams(seconds);
    const auto path = folder / (name + ".RAW");
    std::ofstream(path, std::ios::binary) << synth::build_raw(raw).bytes;
    write_summary(folder, name, seconds, layout);
    return path;
}

// Writes <folder>/<name>.RAW, `seconds` long, as a study pool takes recordings: four EEG channels
// at 256 ticks a second (the second at half that rate) in blocks of one second, and the four
// amplitude streams; and its summary <folder>/<name>.SUM. Returns the raw file's path.
inline std::filesystem::path write_recording(const std::filesystem::path& folder,
                                             const std::string& name, int seconds) {
    synth::RawContent raw;
    raw.control_blocks = {{synth::site_record(0, 0, "C3-A1"), synth::site_record(1, 0, "C4-A2")}};
    for (int c = 0; c < 4; ++c) {
        synth::RawChannel channel;
        channel.subset = c == 1 ? 2 : 1;
        const int per_block = 256 / channel.subset;
        for (int second = 0; second < seconds; ++second) {
            std::vector<std::int16_t> block(static_cast<std::size_t>(per_block));
            for (int i = 0; i < per_block; ++i)
                block[static_cast<std::size_t>(i)] =
                    static_cast<std::int16_t>((second * per_block + i) * (c + 7) % 2001 - 1000);
            channel.blocks.push_back(std::move(block));
        }
        raw.channels.push_back(std::move(channel));
    }
    raw.streams = amplitude_streams(seconds);
    const auto path = folder / (name + ".RAW");
    std::ofstream(path, std::ios::binary) << synth::build_raw(raw).bytes;
    write_summary(folder, name, seconds);
    return path;
}

// Writes <folder>/LONG.RAW and <folder>/LONG.SUM, 90 minutes long.
inline std::filesystem::path write_long_session(const std::filesystem::path& folder) {
    return write_session(folder, "LONG", SECONDS);
}

} // namespace bench

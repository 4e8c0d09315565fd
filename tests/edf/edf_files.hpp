// Small EDF+ files for the writer's tests: a contents in the shape of EDF+'s own worked example,
// and the writing of a contents's records from a pattern of values.
#pragma once

#include "edf/edf.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace edftest {

// Two EEG signals at 256 Hz with gain 0.1 uV, ten seconds, the patient and recording of the
// format's example, no annotations.
inline edf::FileSpec example_spec() {
    using namespace std::chrono;
    edf::FileSpec contents;
    contents.patient = {"MCH-0234567", 'F', year_month_day{year{1951}, May, day{2}},
                        "Haagse Harry"};
    contents.recording = {year_month_day{year{2002}, March, day{2}}, hours{14} + minutes{30},
                          "PSG-1234/2002", "NN", "Telemetry03"};
    contents.signals = {
        {"EEG Fpz-Cz", "AgAgCl cup electrodes", "uV", 0.1, "HP:0.1Hz LP:75Hz", {256, 1}},
        {"EEG Pz-Oz", "AgAgCl cup electrodes", "uV", 0.1, "HP:0.1Hz LP:75Hz", {256, 1}}};
    contents.records = 10;
    return contents;
}

// The value of sample `index` (counted over the whole file) of signal `signal`: the extremes
// first, then a walk over the whole 16-bit range that differs from signal to signal.
inline std::int16_t pattern(std::size_t signal, std::uint64_t index) {
    if (index == 0)
        return -32768;
    if (index == 1)
        return 32767;
    return static_cast<std::int16_t>(static_cast<int>((index * 7919 + signal * 4099) % 65536) -
                                     32768);
}

// Writes `contents` to `path` with pattern()'s values; the writer's reason when any step failed,
// else the empty text.
inline std::string write_pattern(const std::string& path, const edf::FileSpec& contents) {
    std::string reason;
    auto writer = edf::Writer::create(path, contents, reason);
    if (!writer)
        return reason;
    const auto& samples = writer->plan().samples;
    std::vector<std::vector<std::int16_t>> values(samples.size());
    for (std::uint64_t record = 0; record < contents.records; ++record) {
        std::vector<std::span<const std::int16_t>> spans;
        for (std::size_t s = 0; s < samples.size(); ++s) {
            values[s].clear();
            for (std::uint32_t i = 0; i < samples[s]; ++i)
                values[s].push_back(pattern(s, record * samples[s] + i));
            spans.emplace_back(values[s]);
        }
        if (!writer->write_record(spans))
            return writer->reason();
    }
    return writer->finish() ? std::string() : writer->reason();
}

} // namespace edftest

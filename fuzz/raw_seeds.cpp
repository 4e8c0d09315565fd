// Writes the seed corpus of the raw fuzz target (and of the trimmed copy's): files of every format
// built in code, with channel chains, control records of every kind and amplitude streams.
#include "synth/rawbuilder.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>

using namespace synth;

namespace {

RawContent full(std::uint16_t format) {
    RawContent content;
    content.formatcode = format;
    content.filler = "PB=422p seed";
    content.channels.resize(2);
    content.channels[0].typecode = 1;
    content.channels[0].blocks = {{1, -2, 3}, {-32768, 32767}};
    content.channels[1].datatype = 1;
    content.channels[1].blocks = {{5}};
    content.control_blocks = {
        {site_record(0, 0, "C3-A1"), threshold_record(1, 4, 25.5), key_record(5, 0x7A, 4)},
        {},
        {text_record(0xF000, 6, "a longer text mark"), event_record(16, 7),
         text_record(0xF130, 8, "user")}};
    content.streams = {{0, 1, -1, 250}, {}, {10, 20}, {30}};
    return content;
}

// Long enough for the trimmed copy's ranges: channel 1 at half the rate, every chain in blocks of
// 50 values, and streams as long as the channels.
RawContent long_enough() {
    RawContent content = full(110);
    content.channels.resize(2);
    for (int c = 0; c < 2; ++c) {
        content.channels[c].typecode = 0;
        content.channels[c].datatype = 0;
        content.channels[c].subset = static_cast<std::uint8_t>(c + 1);
        content.channels[c].blocks.assign(6 / (c + 1), std::vector<std::int16_t>(50, 3));
    }
    content.streams.assign(4, std::vector<std::int16_t>(300, 4));
    return content;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: raw_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const std::uint16_t format : {104, 106, 108, 110}) {
        const std::string name = "format" + std::to_string(format);
        std::ofstream(folder / name, std::ios::binary) << build_raw(full(format)).bytes;
    }
    RawContent no_subset = full(110);
    no_subset.subset = 0;
    std::ofstream(folder / "subset0", std::ios::binary) << build_raw(no_subset).bytes;
    // Chains that lead back to an earlier block, and a file cut inside its control chain.
    BuiltRaw looped = build_raw(full(110));
    poke_u32(looped.bytes, looped.control_blocks[2] + 4, looped.control_blocks[0]);
    poke_u32(looped.bytes, looped.streams[3] + 10, looped.streams[0]);
    poke_u32(looped.bytes, looped.channel_blocks[0][1] + 10, looped.channel_blocks[0][0]);
    std::ofstream(folder / "looped", std::ios::binary) << looped.bytes;
    // A channel's first block claiming nearly 4 GB, in a file of a few hundred bytes.
    BuiltRaw huge = build_raw(full(110));
    poke_u32(huge.bytes, huge.channel_blocks[0][0], 0xFFFFFFF0u);
    std::ofstream(folder / "huge", std::ios::binary) << huge.bytes;
    std::ofstream(folder / "long", std::ios::binary) << build_raw(long_enough()).bytes;
    const BuiltRaw cut = build_raw(full(108));
    std::ofstream(folder / "cut", std::ios::binary)
        << cut.bytes.substr(0, cut.control_blocks[2] + 20);
    return 0;
}

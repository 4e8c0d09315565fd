#include "run_program.hpp"
#include "synth/rawbuilder.hpp"
#include "tempfolder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::read_file;
using testsupport::run_program;

namespace {

// Channel 0 at the clock rate and channel 1 at half of it, 400 samples each in one block.
synth::BuiltRaw source() {
    synth::RawContent content;
    content.channels.resize(2);
    content.channels[0].blocks = {std::vector<std::int16_t>(400, 7)};
    content.channels[1].subset = 2;
    content.channels[1].blocks = {std::vector<std::int16_t>(400, 9)};
    return synth::build_raw(content);
}

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::vector<std::string> trim(const std::string& oldpath, const std::string& newpath, int first,
                              int last) {
    return {
        "trim", oldpath, newpath, "--first", std::to_string(first), "--last", std::to_string(last)};
}

} // namespace

TEST(TamrelAvgTrim, WritesTheTrimmedCopyAndLeavesTheOldFileAlone) {
    testsupport::TempFolder folder;
    const auto built = source();
    const std::string oldpath = folder / "old.RAW";
    const std::string newpath = folder / "new.RAW";
    testsupport::write_file(oldpath, built.bytes);

    const auto run = run_program(TAMREL_AVG, trim(oldpath, newpath, 100, 199));
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(*read_file(oldpath), built.bytes);
    const std::string copy = *read_file(newpath);
    const std::size_t slot0 = built.slot_offset, slot1 = built.slot_offset + 20;
    // Each channel's new block head sits 2 x first / divisor bytes into its old block.
    EXPECT_EQ(u32_at(copy, slot0 + 16), built.channel_blocks[0][0] + 200);
    EXPECT_EQ(u32_at(copy, built.channel_blocks[0][0] + 200), 214u);
    EXPECT_EQ(u32_at(copy, slot1 + 16), built.channel_blocks[1][0] + 100);
    EXPECT_EQ(u32_at(copy, built.channel_blocks[1][0] + 100), 114u);

    const auto info = run_program(TAMREL_AVG, {"raw-info", newpath});
    ASSERT_EQ(info.status, 0) << info.errors;
    const auto json = nlohmann::json::parse(info.output);
    EXPECT_EQ(json["channel_counts"], nlohmann::json::parse("[100, 50]"));
    EXPECT_EQ(json["fields"]["CLIENTCODE"], "STDYDATAPOOL");
    const auto before =
        nlohmann::json::parse(run_program(TAMREL_AVG, {"raw-info", oldpath}).output);
    EXPECT_EQ(before["channel_counts"], nlohmann::json::parse("[400, 400]"));
}

TEST(TamrelAvgTrim, NeverReplacesAndLeavesNothingWhenItFails) {
    testsupport::TempFolder folder;
    const auto built = source();
    const std::string oldpath = folder / "old.RAW";
    testsupport::write_file(oldpath, built.bytes);
    const std::string taken = folder / "taken.RAW";
    testsupport::write_file(taken, "kept");

    auto run = run_program(TAMREL_AVG, trim(oldpath, taken, 0, 9));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(*read_file(taken), "kept");
    run = run_program(TAMREL_AVG, trim(oldpath, oldpath, 0, 9));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(*read_file(oldpath), built.bytes);

    // Damaged old files: each fails naming the problem, and no copy stays.
    auto looped = built;
    synth::poke_u32(looped.bytes, built.channel_blocks[0][0] + 10, built.channel_blocks[0][0]);
    auto empty = built;
    synth::poke_u32(empty.bytes, built.channel_blocks[1][0], 0);
    const struct {
        std::string name, bytes, told;
        int first, last;
    } cases[] = {
        {"cut", built.bytes.substr(0, 100), "ends inside its header", 0, 9},
        {"notraw", "XXXX" + built.bytes.substr(4), "not a raw recording", 0, 9},
        {"empty", empty.bytes, "is empty", 0, 9},
        {"past", built.bytes, "reach past a channel's first data block", 300, 400},
        {"looped", looped.bytes, "", 0, 9},
    };
    for (const auto& c : cases) {
        const std::string path = folder / (c.name + ".RAW");
        const std::string copy = folder / (c.name + "-copy.RAW");
        testsupport::write_file(path, c.bytes);
        run = run_program(TAMREL_AVG, trim(path, copy, c.first, c.last));
        EXPECT_EQ(*read_file(path), c.bytes) << c.name;
        if (c.told.empty()) { // a loop behind the first block is not the trim's to follow
            EXPECT_EQ(run.status, 0) << c.name << ": " << run.errors;
            continue;
        }
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.errors.find(c.told), std::string::npos) << c.name << ": " << run.errors;
        EXPECT_FALSE(std::filesystem::exists(copy)) << c.name;
    }
}

/*
 * Runs raw-info on files written by the tests and compares the parsed JSON with exact values. A
 * path that cannot be read as a file gives status 1 and no output, while a file that opens but is
 * damaged gives status 0, with null for what could not be read. The last test shows that block
 * sizes are counted from their heads, whatever they claim.
 */
#include "rawfile/writers.hpp"
#include "run_program.hpp"
#include "synth/rawbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using testsupport::run_program;

TEST(TamrelAvgRawInfo, DescribesAPseudoFile) {
    testsupport::TempFolder folder;
    const std::string path = folder / "P.RAW";
    rawfile::UserRecord user;
    // The name is stored with the Latin-1 byte FC and must be printed as the UTF-8 pair C3 BC.
    user.clientname = "M\xfcller";
    ASSERT_EQ(rawfile::create_pseudo_file(path, 256, {{1.0, 2.0}}, "hi", rawfile::DEFAULT_SITES,
                                          std::nullopt, user)
                  .outcome,
              rawfile::PseudoOutcome::written);
    const auto result = run_program(TAMREL_AVG, {"raw-info", path});
    ASSERT_EQ(result.status, 0) << result.errors;
    const auto json = nlohmann::json::parse(result.output);
    EXPECT_EQ(json.size(), 5u);
    const auto& fields = json.at("fields");
    EXPECT_EQ(fields.size(), 19u);
    EXPECT_EQ(fields.at("VERSION"), 106);
    EXPECT_EQ(fields.at("CLIENTNAME"), "M\xc3\xbcller");
    EXPECT_EQ(fields.at("FORMATSTRING"), "CCIRI");
    EXPECT_EQ(fields.at("LCODE"), 5);
    EXPECT_EQ(fields.at("ID"), 9999);
    EXPECT_TRUE(fields.at("SUMMARYOFFSET").is_null());
    EXPECT_EQ(json.at("rawdate"), "2014-06-15 12:00 { 0:01}");
    EXPECT_EQ(json.at("rawcb").at("status"), 0);
    const auto& records = json.at("rawcb").at("records");
    ASSERT_EQ(records.size(), 3u);
    // The last element is the text "hi" given above, as hexadecimal: 68 69, filled up with zeros
    // to eight bytes.
    EXPECT_EQ(records[0], nlohmann::json::parse(R"([16, 61440, 0, "6869000000000000"])"));
    EXPECT_EQ(records[1][1], 0x4000);
    EXPECT_EQ(json.at("stream_counts"), nlohmann::json::parse("[0,0,0,0,0,0,0,0]"));
    EXPECT_EQ(json.at("channel_counts"), nlohmann::json::parse("[2,2]"));
}

TEST(TamrelAvgRawInfo, UnreadableFileEndsWithStatusOne) {
    testsupport::TempFolder folder;
    // The second path is the folder itself, which exists but cannot be read as a file.
    for (const std::string& path : {folder / "missing.RAW", folder.path().string()}) {
        const auto result = run_program(TAMREL_AVG, {"raw-info", path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_NE(result.errors.find(path), std::string::npos) << result.errors;
    }
}

TEST(TamrelAvgRawInfo, DamagedFileStillGivesItsJson) {
    testsupport::TempFolder folder;
    // Five bytes in all: the file ends before a whole version number, so VERSION must be null and
    // not a number made from what is there.
    testsupport::write_file(folder.path() / "bad.RAW", "RAWD\x6e");
    const auto result = run_program(TAMREL_AVG, {"raw-info", folder / "bad.RAW"});
    ASSERT_EQ(result.status, 0);
    const auto json = nlohmann::json::parse(result.output);
    EXPECT_TRUE(json.at("fields").at("VERSION").is_null());
    EXPECT_TRUE(json.at("rawdate").is_null());
    EXPECT_EQ(json.at("rawcb").at("status"), 256);
}

// A 5 GiB file (sparse: it costs no disk) whose first amplitude block claims about 4 GiB: the
// counts come from the block heads, so the claim costs neither reads nor memory. Reading it would
// take minutes and gigabytes; the program is ended long before that.
TEST(TamrelAvgRawInfo, AHugeClaimInASparseFileIsCountedNotRead) {
    testsupport::TempFolder folder;
    const std::string path = folder / "S.RAW";
    synth::RawContent content;
    content.channels.resize(1);
    content.channels[0].blocks = {{1, 2, 3}};
    content.streams = {{1, 2}, {}, {3, 4}, {5, 6}};
    synth::BuiltRaw built = synth::build_raw(content);
    // Overwrites the length of the first stream's block with 4294967280. The count expected below
    // is that less 14, halved: 2147483633.
    synth::poke_u32(built.bytes, built.streams[0], 0xFFFFFFF0u);
    testsupport::write_file(path, built.bytes);
    // At 5368709120 bytes the file is longer than the claimed block, so the claim cannot be
    // dismissed as reaching past the end.
    std::filesystem::resize_file(path, std::uintmax_t{5} << 30);
    const auto result = run_program(TAMREL_AVG, {"raw-info", path}, 60);
    ASSERT_EQ(result.status, 0) << result.errors;
    const auto json = nlohmann::json::parse(result.output);
    EXPECT_EQ(json.at("stream_counts"), nlohmann::json::parse("[2147483633,0,2,2,0,0,0,0]"));
    EXPECT_EQ(json.at("channel_counts"), nlohmann::json::parse("[3]"));
}

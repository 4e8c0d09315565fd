#include "rawfile/rawfile.hpp"
#include "synth/rawbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using rawfile::RawFile;

namespace {

synth::RawContent with_streams(std::uint16_t format) {
    synth::RawContent content;
    content.formatcode = format;
    content.filler = "PB=422p ";
    synth::RawChannel channel;
    channel.blocks = {{1, 2, 3}};
    content.channels = {channel};
    content.streams = {{0, 1, -1, 250}, {}, {10, 20, 30}, {7, 8}};
    return content;
}

std::unique_ptr<RawFile> open_bytes(const testsupport::TempFolder& folder,
                                    const std::string& bytes) {
    std::ofstream(folder.path() / "S.RAW", std::ios::binary) << bytes;
    return RawFile::open(folder.path() / "S.RAW");
}

std::string block_text(const std::optional<rawfile::AmplBlock>& block) {
    return block ? std::to_string(block->count) + ":" + block->bytes : "none";
}

} // namespace

// The fixed part read once must answer every field and stream as the stream readers do, on
// whole files and on files cut anywhere in their fixed part or streams.
TEST(RawFile, AnswersAsTheStreamReadersOnWholeAndCutFiles) {
    testsupport::TempFolder folder;
    for (const std::uint16_t format : {104, 106, 108, 110, 111}) {
        const std::string whole = synth::build_raw(with_streams(format)).bytes;
        for (const std::size_t cut :
             {whole.size(), std::size_t{100}, std::size_t{300}, std::size_t{340}, std::size_t{600},
              std::size_t{640}, std::size_t{657}, whole.size() - 3}) {
            const std::string bytes = whole.substr(0, cut);
            const auto raw = open_bytes(folder, bytes);
            ASSERT_TRUE(raw);
            std::istringstream in(bytes);
            for (const std::string_view name : rawfile::HEADERFIELDNAMES)
                EXPECT_EQ(raw->field(name), rawfile::rawheaderfield(in, name))
                    << format << " cut " << cut << " " << name;
            EXPECT_EQ(raw->field("ALL"), rawfile::rawheaderfield(in, "ALL"));
            EXPECT_EQ(raw->field("NOSUCHFIELD"), std::nullopt);
            for (int stream = -1; stream < 6; ++stream)
                EXPECT_EQ(block_text(raw->ampl(stream)),
                          block_text(rawfile::rawreadampl(in, stream)))
                    << format << " cut " << cut << " stream " << stream;
        }
    }
}

TEST(RawFile, AMissingFileDoesNotOpen) {
    testsupport::TempFolder folder;
    EXPECT_EQ(RawFile::open(folder.path() / "none.RAW"), nullptr);
}

// A recording cut short while it is open (a copy still arriving, a full disk) gives the block
// cut where the file now ends, which the averaging treats as a stream without frames.
TEST(RawFile, AFileTruncatedUnderTheReaderGivesACutBlock) {
    testsupport::TempFolder folder;
    const synth::BuiltRaw built = synth::build_raw(with_streams(110));
    const auto raw = open_bytes(folder, built.bytes);
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->ampl(3)->bytes.size(), 4u);
    std::filesystem::resize_file(folder.path() / "S.RAW", built.bytes.size() - 3);
    const auto cut = raw->ampl(3);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->count, 2u);
    EXPECT_EQ(cut->bytes.size(), 1u);
    std::filesystem::resize_file(folder.path() / "S.RAW", 700);
    EXPECT_EQ(raw->ampl(3), std::nullopt);
    EXPECT_EQ(rawfile::rawreadamplvalues(raw->in(), 3), std::vector<double>{});
    EXPECT_EQ(raw->field("SUBSET"), rawfile::FieldValue{std::uint32_t{2}});
}

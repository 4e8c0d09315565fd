#include "capture.hpp"
#include "rawfile/headerfield.hpp"
#include "synth/rawbuilder.hpp"

#include <gtest/gtest.h>

#include <sstream>

using rawfile::field_number;
using rawfile::field_text;
using rawfile::rawheaderfield;
using synth::build_raw;
using synth::RawContent;

namespace {

// A file long enough for every extra-part read of its format.
RawContent content_of(std::uint16_t format) {
    RawContent content;
    content.formatcode = format;
    content.channels.push_back({});
    content.channels[0].blocks = {std::vector<std::int16_t>(40, 5)};
    return content;
}

std::optional<std::uint32_t> number_at(const std::string& bytes, const std::string& name) {
    std::istringstream in(bytes);
    return field_number(rawheaderfield(in, name));
}

} // namespace

TEST(RawHeaderField, ExtraPartFieldsLieWhereTheFormatPutsThem) {
    struct Case {
        std::uint16_t format;
        const char* name;
        std::size_t offset;
    };
    for (const Case c :
         {Case{110, "SUBSET", 271}, Case{106, "SUBSET", 571}, Case{108, "SUBSET", 571},
          Case{104, "SUBSET", 571}, Case{110, "DEVICETYPE", 334}, Case{106, "DEVICETYPE", 270},
          Case{104, "DEVICETYPE", 270}, Case{110, "LCODE", 270}, Case{108, "BSEX", 572}}) {
        std::string bytes = build_raw(content_of(c.format)).bytes;
        synth::poke_u8(bytes, c.offset, 0xA7);
        EXPECT_EQ(number_at(bytes, c.name), 0xA7u) << c.format << " " << c.name;
    }
}

TEST(RawHeaderField, SummaryOffsetOnlyInFormat110) {
    std::string bytes = build_raw(content_of(110)).bytes;
    synth::poke_u32(bytes, 330, 0x01020304);
    EXPECT_EQ(number_at(bytes, "SUMMARYOFFSET"), 0x01020304u);
    EXPECT_EQ(number_at(build_raw(content_of(108)).bytes, "SUMMARYOFFSET"), std::nullopt);
}

TEST(RawHeaderField, NumbersAndTextsOfEveryRow) {
    RawContent content = content_of(108);
    content.datecode = 735399;
    content.timecode = 3599;
    content.clientcode = "CODE7";
    content.clientname = std::string(64, 'N'); // full width, no NUL
    content.machineID = 123456;
    content.clockrate = 512;
    content.lcode = 2;
    content.subset = 3;
    content.bsex = 'F';
    content.filler = "PB=422p abcdefghi"; // 17 characters, full width
    content.birthdate = 700000;
    content.xguid = "{0123}";
    content.channels[0].typecode = 9;
    content.channels[0].ID = 77;
    const std::string bytes = build_raw(content).bytes;
    std::istringstream in(bytes);

    const std::vector<std::pair<const char*, std::uint32_t>> numbers{
        {"VERSION", 108},   {"DATECODE", 735399},  {"TIMECODE", 3599}, {"MACHINEID", 123456},
        {"CLOCKRATE", 512}, {"NUMBERCHANNELS", 1}, {"LCODE", 2},       {"SUBSET", 3},
        {"BSEX", 'F'},      {"JDOB", 700000},      {"DEVICETYPE", 9},  {"ID", 77}};
    for (const auto& [name, value] : numbers)
        EXPECT_EQ(field_number(rawheaderfield(in, name)), value) << name;
    const std::vector<std::pair<const char*, std::string>> texts{
        {"FILETYPE", "RAWD"},
        {"CLIENTCODE", "CODE7"},
        {"CLIENTNAME", std::string(64, 'N')},
        {"FORMATSTRING", "CCIRIMM"},
        {"FILLER", "PB=422p abcdefghi"},
        {"XGUID", "{0123}"}};
    for (const auto& [name, value] : texts)
        EXPECT_EQ(field_text(rawheaderfield(in, name)), value) << name;
}

TEST(RawHeaderField, NamesNumbersAndAll) {
    const std::string bytes = build_raw(content_of(110)).bytes; // subset 2
    std::istringstream in(bytes);
    EXPECT_EQ(field_number(rawheaderfield(in, "11")), 2u);
    EXPECT_EQ(field_number(rawheaderfield(in, 11)), 2u);
    for (const char* bad : {"19", "-1", "subset", "", "1x", "ALLx"})
        EXPECT_EQ(rawheaderfield(in, bad), std::nullopt) << bad;
    EXPECT_EQ(rawheaderfield(in, -1), std::nullopt);
    EXPECT_EQ(rawheaderfield(in, 19), std::nullopt);
    const auto all = rawheaderfield(in, "ALL");
    ASSERT_TRUE(all);
    const auto& names = std::get<std::vector<std::string>>(*all);
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(names.front(), "FILETYPE");
    EXPECT_EQ(names.back(), "SUMMARYOFFSET");
}

TEST(RawHeaderField, RejectedFormatsAndShortFilesGiveNoValue) {
    for (const std::uint16_t format : {102, 112}) {
        std::istringstream in(build_raw(content_of(format)).bytes);
        EXPECT_EQ(rawheaderfield(in, "VERSION"), std::nullopt) << format;
        EXPECT_EQ(rawheaderfield(in, "ALL"), std::nullopt) << format;
    }
    std::istringstream short_file(build_raw(content_of(110)).bytes.substr(0, 269));
    EXPECT_EQ(rawheaderfield(short_file, "VERSION"), std::nullopt);
}

TEST(RawHeaderField, FileEndingBeforeTheExtraPartStillGivesMainHeaderFields) {
    for (const std::uint16_t format : {110, 106}) {
        const std::string bytes = build_raw(content_of(format)).bytes;
        // 110: cut inside the first slot; 106: inside the extra header after the slots.
        std::istringstream in(bytes.substr(0, format == 110 ? 340 : 600));
        EXPECT_EQ(field_number(rawheaderfield(in, "VERSION")), format);
        EXPECT_EQ(field_text(rawheaderfield(in, "FORMATSTRING")), "CCIRIMM");
        EXPECT_EQ(rawheaderfield(in, "SUBSET"), std::nullopt) << format;
        EXPECT_EQ(rawheaderfield(in, "FILLER"), std::nullopt) << format;
    }
}

TEST(RawHeaderField, A106FileWithShortExtraHeaderReadsTheFollowingBytes) {
    RawContent content = content_of(106); // 24-byte extra header, then the channel's block
    content.subset = 2;
    const std::string bytes = build_raw(content).bytes;
    ASSERT_GE(bytes.size(), 630u);
    EXPECT_EQ(number_at(bytes, "SUBSET"), 2u);
    EXPECT_EQ(number_at(bytes, "JDOB"), content.birthdate);
}

TEST(RawHeaderField, LeavesTheFileAfterItsLastRead) {
    struct Case {
        std::uint16_t format;
        const char* name;
        std::streamoff end;
    };
    for (const Case c : {Case{110, "VERSION", 270}, Case{110, "ALL", 270}, Case{110, "SUBSET", 354},
                         Case{106, "FILLER", 630}}) {
        std::istringstream in(build_raw(content_of(c.format)).bytes);
        ASSERT_TRUE(rawheaderfield(in, c.name));
        EXPECT_EQ(in.tellg(), c.end) << c.format << " " << c.name;
    }
}

TEST(RawHeaderField, DiagnosticsAtPrintLevel) {
    const std::string good110 = build_raw(content_of(110)).bytes;
    const std::string good106 = build_raw(content_of(106)).bytes;
    struct Case {
        std::string bytes;
        const char* name;
        const char* line;
    };
    for (const Case& c : {Case{good110.substr(0, 100), "VERSION", "header struct error\n"},
                          Case{good110, "subset", "subset  not in list\n"},
                          Case{good110.substr(0, 300), "SUBSET", "seek error to extras\n"},
                          Case{good106.substr(0, 400), "SUBSET", "error reading chds\n"},
                          Case{good106.substr(0, 600), "SUBSET", "extra header struct error\n"},
                          Case{good110, "19", ""}}) {
        std::istringstream in(c.bytes);
        testsupport::StreamCapture out(std::cout);
        EXPECT_EQ(rawheaderfield(in, c.name, true), std::nullopt);
        EXPECT_EQ(out.text(), c.line);
    }
    std::istringstream in(good110.substr(0, 100));
    testsupport::StreamCapture quiet(std::cout);
    rawheaderfield(in, "VERSION");
    EXPECT_EQ(quiet.text(), "");
}

TEST(CString, CutsAtTheFirstNulWithinMaxlen) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::size_t maxlen;
        std::string expected;
    };
    for (const Case& c :
         {Case{"CCIRIMM\0\0\0"s, 16, "CCIRIMM"}, Case{"\0abc"s, 0, ""}, Case{"abcdef"s, 4, "abcd"},
          Case{"abcdef"s, 0, "abcdef"}, Case{"ab\0cd"s, 0, "ab"},
          Case{std::string(1000, 'x') + '\0', 0, std::string(1000, 'x') + '\0'}})
        EXPECT_EQ(rawfile::cstring(c.text, c.maxlen), c.expected);
}

// The trimmed copy for a study data pool (MakeRawPartial): files built by the synthetic writer
// are trimmed and read back through the readers, which must find the original's values of the
// range, its control records and its header, and nothing else.
#include "platform/bytes.hpp"
#include "platform/readfile.hpp"
#include "rawfile/rawlist.hpp"
#include "synth/rawbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#ifndef _WIN32
#include "diskfull.hpp"
#include <sys/stat.h>
#endif

using synth::build_raw;
using synth::RawContent;
using testsupport::names_in;
using testsupport::read_file;
using testsupport::TempFolder;

namespace fs = std::filesystem;

namespace {

// A recording of `channels` channels at clock rate `clockrate`, `samples` samples long, cut into
// blocks of `block` samples; channel 1 runs at half the rate (subset 2). Format 110 files also
// carry four amplitude streams of one frame per tick at 256 ticks a second. Every value tells
// its channel and place, so that a value from the wrong place shows.
RawContent recording(std::uint16_t format, int channels, std::size_t samples, std::size_t block,
                     std::uint16_t clockrate = 256) {
    RawContent content;
    content.formatcode = format;
    content.clockrate = clockrate;
    content.xguid = "0123456789abcdefghijklmnopqrstuv";
    // Not zero, so that expect_trimmed can tell a summary offset the copy has reset from one that
    // was carried over.
    content.summaryoffset = 12345;
    content.control_blocks = {
        {synth::site_record(0, 0, "C3-A1"), synth::threshold_record(1, 40, 25.5)},
        {synth::text_record(0xF000, 300, "a text mark"), synth::event_record(16, 500)}};
    for (int c = 0; c < channels; ++c) {
        synth::RawChannel channel;
        channel.subset = c == 1 ? 2 : 1;
        channel.scalefactor = 0.5 + c;
        // Channel 1 has one sample for every two ticks, so 1000 ticks give it 500. Its blocks
        // still hold `block` samples each and therefore span twice the time of the other channels'
        // blocks.
        const std::size_t count = samples / channel.subset;
        for (std::size_t at = 0; at < count; at += block) {
            std::vector<std::int16_t> values;
            // Each channel has its own band of stored values: channel 0 starts at -8000, channel 1
            // at -4000, and i % 3999 never reaches the next band. The sum is unsigned because of
            // i, and the cast brings the negative values back.
            for (std::size_t i = at; i < std::min(count, at + block); ++i)
                values.push_back(static_cast<std::int16_t>(c * 4000 + i % 3999 - 8000));
            channel.blocks.push_back(values);
        }
        content.channels.push_back(channel);
    }
    if (format == 110) {
        // The clock rate must not be 0 for format 110, as it divides here. 1000 samples give 1000
        // frames at 256 ticks a second and 2000 at 128.
        const std::size_t frames = samples * 256 / clockrate;
        for (int s = 0; s < 4; ++s) {
            content.streams.emplace_back();
            for (std::size_t f = 0; f < frames; ++f)
                content.streams.back().push_back(static_cast<std::int16_t>(s * 5000 + f % 4999));
        }
    }
    return content;
}

std::vector<double> slice(const std::vector<double>& values, std::size_t from, std::size_t count) {
    // A range that does not fit gives an empty list, so a copy that does hold values then fails
    // the comparison instead of the test reading past the end.
    if (from + count > values.size())
        return {};
    return std::vector<double>(values.begin() + static_cast<std::ptrdiff_t>(from),
                               values.begin() + static_cast<std::ptrdiff_t>(from + count));
}

std::string records_text(std::istream& in) {
    std::string text;
    // All records go into one string with their length, action, time and payload, so a single
    // comparison covers their number, order and content.
    for (const rawfile::ControlRecord& r : rawfile::rawcb(in).records)
        text += std::to_string(r.length) + " " + std::to_string(r.action) + " " +
                std::to_string(r.time) + " " + r.payload + "|";
    return text;
}

// Checks the copy at `newpath` of `oldpath` against the range first..last.
void expect_trimmed(const std::string& oldpath, const std::string& newpath, std::uint32_t first,
                    std::uint32_t last, const std::string& what) {
    // Both files are read into memory first, and the expected values come from the old file
    // through the same readers, not from the builder's input.
    std::istringstream old(*read_file(oldpath));
    std::istringstream copy(*read_file(newpath));
    const auto channels =
        rawfile::field_number(rawfile::rawheaderfield(old, "NUMBERCHANNELS")).value_or(0);
    for (int c = 0; c < static_cast<int>(channels); ++c) {
        const unsigned d = c == 1 ? 2 : 1;
        const auto whole = rawfile::rawreadvalues(old, c);
        const auto kept = rawfile::rawreadvalues(copy, c);
        ASSERT_EQ(kept.outcome, rawfile::RawReadOutcome::ok) << what << " channel " << c;
        // Start and count are each divided and rounded down. Ticks 401 to 999 at half the rate
        // start at sample 200 and keep 599 / 2 = 299 samples; the single tick 500 keeps none, yet
        // reading the channel must still succeed.
        EXPECT_EQ(kept.values, slice(whole.values, first / d, (last - first + 1) / d))
            << what << " channel " << c;
    }
    const std::uint32_t rate =
        rawfile::field_number(rawfile::rawheaderfield(old, "CLOCKRATE")).value_or(0);
    // Frames run at 256 a second whatever the clock, so ticks are converted, in 64 bits because
    // the product can outgrow 32. Ticks 100 to 299 at 128 a second become frames 200 up to, but
    // not including, 600. The clock rate must not be 0 here.
    const std::size_t from = std::uint64_t{first} * 256 / rate;
    const std::size_t to = (std::uint64_t{last} + 1) * 256 / rate;
    for (int s = 0; s < 5; ++s) {
        const auto whole = rawfile::rawreadamplvalues(old, s);
        const auto kept = rawfile::rawreadamplvalues(copy, s);
        // Where the old file has no such stream, the copy must have none either.
        EXPECT_EQ(kept, whole.empty() ? whole : slice(whole, from, to - from))
            << what << " stream " << s;
    }
    EXPECT_EQ(records_text(copy), records_text(old)) << what;
    for (const std::string_view name : rawfile::HEADERFIELDNAMES) {
        const auto was = rawfile::rawheaderfield(old, name);
        const auto is = rawfile::rawheaderfield(copy, name);
        // Every field must come through unchanged except these three: the client code becomes a
        // fixed text, the client name the last 60 characters of the old path, and the summary
        // offset 0. A format without a summary offset falls through to the last branch, where the
        // field must be missing from the copy too.
        if (name == "CLIENTCODE")
            EXPECT_EQ(rawfile::field_text(is), "STDYDATAPOOL") << what;
        else if (name == "CLIENTNAME")
            EXPECT_EQ(rawfile::field_text(is),
                      oldpath.substr(oldpath.size() - std::min<std::size_t>(60, oldpath.size())))
                << what;
        else if (name == "SUMMARYOFFSET" && was) // an embedded summary is not carried over
            EXPECT_EQ(rawfile::field_number(is), 0u) << what;
        else
            EXPECT_EQ(is, was) << what << " " << name;
    }
}

} // namespace

TEST(MakeRawPartial, KeepsTheRangeOfEveryChannelAndStream) {
    struct Case {
        std::uint16_t format;
        int channels;
        std::size_t block; // samples per block
        std::uint32_t first, last;
        std::string what;
        // Last and with a default, so that only the case with another clock rate has to name it.
        std::uint16_t clockrate = 256;
    };
    // The same range can meet the blocks differently in each channel. With blocks of 300, ticks
    // 250 to 449 take 50 samples from channel 0's first block and 150 from its second, while
    // channel 1 needs only its samples 125 to 224, all in its first block.
    const Case cases[] = {
        {110, 2, 1000, 100, 199, "inside the one block"},
        {110, 8, 300, 310, 350, "inside a later block"},
        {110, 2, 300, 250, 449, "across two blocks"},
        {110, 8, 7, 5, 990, "across many blocks"},
        {110, 2, 300, 401, 999, "to the last sample, odd first"},
        {110, 2, 1000, 0, 999, "the whole recording"},
        {110, 2, 300, 500, 500, "one sample: none at half the rate"},
        {110, 2, 64, 100, 299, "streams at twice the clock rate", 128},
        {104, 2, 300, 250, 449, "format 104"},
        {106, 8, 7, 0, 13, "format 106"},
        {108, 2, 1000, 600, 999, "format 108"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string what = std::to_string(c.format) + ", " + c.what;
        // A name long enough that the copy keeps only its last 60 characters.
        const std::string oldpath =
            folder / "a folder whose name is long enough/for a client name to be cut/old.RAW";
        const std::string newpath = folder / "new.RAW";
        const auto bytes =
            build_raw(recording(c.format, c.channels, 1000, c.block, c.clockrate)).bytes;
        testsupport::write_file(oldpath, bytes);
        const auto result = rawfile::MakeRawPartial(newpath, oldpath, c.first, c.last);
        ASSERT_EQ(result.outcome, rawfile::WriteOutcome::ok) << what << ": " << result.reason;
        // The old file is only read: it must be the same byte for byte after the copy.
        EXPECT_EQ(*read_file(oldpath), bytes) << what;
        expect_trimmed(oldpath, newpath, c.first, c.last, what);
        EXPECT_EQ(names_in(folder.path()).size(), 2u) << what; // nothing else left behind
    }
}

// The copy is laid out anew: the fixed part, the control blocks, then one block per channel and
// one per stream, whatever the old file's blocks were; the header names the largest data block.
TEST(MakeRawPartial, LaysTheCopyOutFromTheStart) {
    TempFolder folder;
    // Blocks of 7 samples make long chains in the old file, so a copy that kept the old blocks
    // could not match the sizes below.
    testsupport::write_file(folder / "old.RAW", build_raw(recording(110, 2, 1000, 7)).bytes);
    ASSERT_EQ(rawfile::MakeRawPartial(folder / "new.RAW", folder / "old.RAW", 100, 299).outcome,
              rawfile::WriteOutcome::ok);
    const std::string copy = *read_file(folder.path() / "new.RAW");
    // Offset 262 holds the pointer to the first control block. The 16 channel slots of 20 bytes
    // start at 334 and end at 654, where the 4-byte stream pointer lies, which makes 658 the first
    // free byte.
    const std::uint32_t cb = *bytes::u32le(copy, 262);
    EXPECT_EQ(cb, 658u);                                   // right behind the stream pointer
    const std::uint32_t cb2 = *bytes::u32le(copy, cb + 4); // the second control block
    // The last control block's own length gives the place where the channel data must begin, so
    // the test need not know how long the records are.
    const std::uint32_t after_cb = cb2 + *bytes::u32le(copy, cb2);
    EXPECT_EQ(*bytes::u32le(copy, 334 + 16), after_cb);            // channel 0's block follows
    EXPECT_EQ(*bytes::u32le(copy, after_cb), 14u + 400);           // 200 samples
    EXPECT_EQ(*bytes::u32le(copy, after_cb + 10), 0u);             // and ends the chain
    // A slot keeps its channel's first block pointer 16 bytes in. Channel 0's block is 14 + 200 *
    // 2 = 414 bytes, so channel 1's follows at that distance.
    EXPECT_EQ(*bytes::u32le(copy, 334 + 20 + 16), after_cb + 414); // channel 1: 100 samples
    EXPECT_EQ(*bytes::u32le(copy, 266), 414u);                     // maxblocksize
    // Channel 1's block is 14 + 100 * 2 = 214 bytes, and the streams start right behind it.
    EXPECT_EQ(*bytes::u32le(copy, 654), after_cb + 414 + 214);
    // At 256 ticks a second the range holds 200 frames, so each of the four stream blocks is 414
    // bytes, and nothing may follow the last one.
    EXPECT_EQ(copy.size(), after_cb + 414 + 214 + 4 * (14 + 400));
}

TEST(MakeRawPartial, WholeSecondsAtTheFileClockRate) {
    TempFolder folder;
    const std::string oldpath = folder / "old.RAW";
    testsupport::write_file(oldpath, build_raw(recording(110, 2, 1000, 300, 100)).bytes);
    // Seconds 2 up to 5 at 100 ticks a second: ticks 200 to 499.
    auto result = rawfile::make_raw_partial_seconds(folder / "new.RAW", oldpath, 2, 5);
    ASSERT_EQ(result.outcome, rawfile::WriteOutcome::ok) << result.reason;
    expect_trimmed(oldpath, folder / "new.RAW", 200, 499, "seconds 2 to 5");
    // The end second is not included, so 5 to 5 is an empty range, refused as such and not as one
    // past the end.
    EXPECT_EQ(rawfile::make_raw_partial_seconds(folder / "n.RAW", oldpath, 5, 5).outcome,
              rawfile::WriteOutcome::bad_range);
    // The recording is 1000 / 100 = 10 seconds long; seconds 9 up to 11 ask for ticks 900 to 1099,
    // and a range that fits only in part is refused, not shortened.
    EXPECT_EQ(rawfile::make_raw_partial_seconds(folder / "n.RAW", oldpath, 9, 11).outcome,
              rawfile::WriteOutcome::out_of_range);
    auto no_clock = recording(104, 2, 1000, 300);
    // Set after the recording is built, since seconds cannot be turned into ticks without a rate.
    // Format 104 has no streams, so the builder does not need one.
    no_clock.clockrate = 0;
    testsupport::write_file(oldpath, build_raw(no_clock).bytes);
    result = rawfile::make_raw_partial_seconds(folder / "n.RAW", oldpath, 0, 1);
    EXPECT_EQ(result.outcome, rawfile::WriteOutcome::damaged);
    EXPECT_NE(result.reason.find("clock rate is 0"), std::string::npos) << result.reason;
    EXPECT_FALSE(fs::exists(folder / "n.RAW"));
}

TEST(MakeRawPartial, WithoutARangeCopiesEverything) {
    TempFolder folder;
    const std::string oldpath = folder / "a folder whose name is long enough/to be cut, old.RAW";
    testsupport::write_file(oldpath, build_raw(recording(108, 3, 1000, 300)).bytes);
    ASSERT_EQ(rawfile::MakeRawPartial(folder / "new.RAW", oldpath).outcome,
              rawfile::WriteOutcome::ok);
    // Leaving out the range must give the same result as naming the first and the last tick.
    expect_trimmed(oldpath, folder / "new.RAW", 0, 999, "no range");
}

// A recording whose channel slots have no blocks, and that has no control blocks or amplitude
// streams, holds no range at all; copied whole, its copy keeps the whole extra header as the
// readers read it (below format 110: 60 bytes at 570, past what the writers lay there).
TEST(MakeRawPartial, ARecordingWithoutSamples) {
    for (const std::uint16_t format : {104, 106, 108, 110}) {
        const std::string what = "format " + std::to_string(format);
        synth::RawContent content;
        content.formatcode = format;
        content.filler = "PB=nothing";
        content.lcode = 2;
        content.channels.resize(2);
        // What follows the fixed part in the file: the rest of the extra header, as read.
        const std::string bytes = build_raw(content).bytes + std::string(64, 'z');
        TempFolder folder;
        const std::string oldpath = folder / "old.RAW", newpath = folder / "new.RAW";
        testsupport::write_file(oldpath, bytes);
        // Even the smallest range, tick 0 alone, is refused, and for the same stated reason as one
        // far away.
        for (const auto& [first, last] : {std::pair{0u, 0u}, std::pair{100000u, 200000u}}) {
            const auto result = rawfile::MakeRawPartial(newpath, oldpath, first, last);
            EXPECT_EQ(result.outcome, rawfile::WriteOutcome::out_of_range) << what;
            EXPECT_NE(result.reason.find("holds no samples"), std::string::npos) << result.reason;
        }
        EXPECT_EQ(rawfile::make_raw_partial_seconds(newpath, oldpath, 0, 1).outcome,
                  rawfile::WriteOutcome::out_of_range)
            << what;
        // The refusals above must not have left a new or temporary file behind.
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"old.RAW"}) << what;

        const auto whole = rawfile::MakeRawPartial(newpath, oldpath);
        ASSERT_EQ(whole.outcome, rawfile::WriteOutcome::ok) << what << ": " << whole.reason;
        EXPECT_EQ(*read_file(oldpath), bytes) << what;
        std::istringstream old(bytes), copy(*read_file(newpath));
        for (const std::string_view name : rawfile::HEADERFIELDNAMES) {
            if (name == "CLIENTCODE" || name == "CLIENTNAME")
                continue;
            EXPECT_EQ(rawfile::rawheaderfield(copy, name), rawfile::rawheaderfield(old, name))
                << what << " " << name;
        }
        // The loop above would also pass if a field were missing from both files, so this makes
        // sure that the extra header was really read.
        EXPECT_TRUE(rawfile::rawheaderfield(copy, "XGUID")) << what; // the extra header is there
        // The copy keeps the empty slots: a reader finds the channel and reports that it has no
        // data.
        for (const int channel : {0, 1})
            EXPECT_EQ(rawfile::rawread(copy, channel).outcome, rawfile::RawReadOutcome::no_data)
                << what << " channel " << channel;
    }
}

// Every refusal names what was wrong, leaves the old file as it was, and leaves nothing behind:
// no new file, no temporary file.
TEST(MakeRawPartial, RefusesBeforeWritingAnything) {
    const auto built = build_raw(recording(110, 2, 1000, 300));
    const auto at = [&](std::size_t channel, std::size_t block) {
        return built.channel_blocks[channel][block];
    };
    // Each call damages a fresh copy, so a case has one fault only and cannot disturb the others.
    const auto poked = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = built.bytes;
        synth::poke_u32(bytes, offset, value);
        return bytes;
    };
    auto long_record = built.bytes;
    // The first record of a control block starts behind the 8-byte block head with its 16-bit
    // length. 0xFFF0 is 65520 bytes, more than the whole file holds.
    synth::poke_u16(long_record, built.control_blocks[1] + 8, 0xFFF0);
    auto too_many = built.bytes;
    // Offset 116 holds the channel count; 17 is the first number that the 16 slots cannot serve.
    synth::poke_u16(too_many, 116, 17);
    auto short_streams = recording(110, 2, 1000, 300);
    // Cut inside the extra header as the readers read it, though past what format 106 writes.
    const auto cut106 = build_raw(recording(106, 2, 1000, 300)).bytes.substr(0, 610);
    // The summary files go up to version 118; recordings stop at 110.
    const auto format118 = build_raw(recording(118, 2, 1000, 300)).bytes;
    // The channels still hold 1000 samples, so for ticks 800 to 950 only this stream is too short.
    short_streams.streams[2].resize(900);
    struct Case {
        std::string what, bytes;
        std::uint32_t first, last;
        rawfile::WriteOutcome outcome;
        // A case that leaves this out checks the outcome alone.
        std::string told = {};
    };
    // Most damaged cases ask for ticks 0 to 9, which lie in the first block, while the damage is
    // often in a later one: the whole of every chain is checked, not just the part to be copied.
    // The same damage has its own outcome in a channel's first block, short_block or empty_block,
    // and is plain damaged further along. In the first case only tick 1000 is too many, as the
    // last one is 999.
    const Case cases[] = {
        {"past the end", built.bytes, 900, 1000, rawfile::WriteOutcome::out_of_range,
         "channel 0 holds 1000 samples"},
        {"far past the end", built.bytes, 2000000000, 2000000099,
         rawfile::WriteOutcome::out_of_range},
        {"a stream shorter than the range", build_raw(short_streams).bytes, 800, 950,
         rawfile::WriteOutcome::out_of_range, "amplitude stream 2 holds 900 frames"},
        {"last before first", built.bytes, 10, 9, rawfile::WriteOutcome::bad_range},
        {"a block claiming 4 GB", poked(at(0, 0), 0xFFFFFFF0u), 0, 9,
         rawfile::WriteOutcome::damaged,
         "channel 0's data blocks: a block reaches past the end of the file"},
        {"the first head past the end", poked(built.slot_offset + 16, 9999999), 0, 9,
         rawfile::WriteOutcome::short_block},
        {"an empty first block", poked(at(1, 0), 0), 0, 9, rawfile::WriteOutcome::empty_block},
        {"an empty later block", poked(at(1, 1), 0), 0, 9, rawfile::WriteOutcome::damaged,
         "channel 1's data blocks: a block is shorter than its 14-byte head"},
        {"a chain leading back", poked(at(0, 2) + 10, at(0, 0)), 0, 9,
         rawfile::WriteOutcome::damaged, "channel 0's data blocks: the chain leads back"},
        {"a next block past the end", poked(at(0, 3) + 10, 99999999), 0, 9,
         rawfile::WriteOutcome::damaged, "a block head lies past the end"},
        {"a stream chain leading back", poked(built.streams[3] + 10, built.streams[1]), 0, 9,
         rawfile::WriteOutcome::damaged, "the amplitude stream blocks: the chain leads back"},
        {"a control block past the end", poked(built.control_blocks[0] + 4, 99999999), 0, 9,
         rawfile::WriteOutcome::damaged, "the control blocks: a block head lies past the end"},
        {"a control record past the end", long_record, 0, 9, rawfile::WriteOutcome::damaged,
         "the control blocks: a record reaches past the end"},
        {"more channels than slots", too_many, 0, 9, rawfile::WriteOutcome::damaged,
         "counts 17 channels, more than its 16 descriptor slots"},
        {"cut in the descriptor slots", built.bytes.substr(0, 400), 0, 9,
         rawfile::WriteOutcome::damaged, "ends inside its extra header or descriptor slots"},
        {"cut in the extra header as read", cut106, 0, 9, rawfile::WriteOutcome::damaged,
         "ends inside its extra header"},
        {"cut in the header", built.bytes.substr(0, 269), 0, 9, rawfile::WriteOutcome::bad_header},
        {"not RAWD", "XXXX" + built.bytes.substr(4), 0, 9, rawfile::WriteOutcome::not_rawd},
        {"format 118", format118, 0, 9, rawfile::WriteOutcome::bad_format},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that a file left behind is blamed on the case that left
        // it.
        TempFolder folder;
        const std::string oldpath = folder / "old.RAW";
        testsupport::write_file(oldpath, c.bytes);
        const auto result = rawfile::MakeRawPartial(folder / "new.RAW", oldpath, c.first, c.last);
        EXPECT_EQ(result.outcome, c.outcome) << c.what << ": " << result.reason;
        EXPECT_NE(result.reason.find(c.told), std::string::npos) << c.what << ": " << result.reason;
        EXPECT_EQ(*read_file(oldpath), c.bytes) << c.what;
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"old.RAW"}) << c.what;
    }
}

TEST(MakeRawPartial, NeverReplacesAndTellsWhyItCannotWrite) {
    TempFolder folder;
    const std::string oldpath = folder / "old.RAW";
    const auto bytes = build_raw(recording(106, 2, 1000, 300)).bytes;
    testsupport::write_file(oldpath, bytes);
    testsupport::write_file(folder / "taken.RAW", "someone's file");

    // An existing target is refused with the system's own reason and keeps its content.
    auto result = rawfile::MakeRawPartial(folder / "taken.RAW", oldpath, 0, 9);
    EXPECT_EQ(result.outcome, rawfile::WriteOutcome::cannot_write);
    EXPECT_EQ(result.reason, std::generic_category().message(EEXIST));
    EXPECT_EQ(*read_file(folder.path() / "taken.RAW"), "someone's file");
    // Naming the old file as the new one is refused in the same way, so a recording cannot be
    // trimmed in place.
    EXPECT_EQ(rawfile::MakeRawPartial(oldpath, oldpath, 0, 9).outcome,
              rawfile::WriteOutcome::cannot_write);
    EXPECT_EQ(*read_file(oldpath), bytes);

    // A missing target folder is reported, not created.
    result = rawfile::MakeRawPartial(folder / "no folder/new.RAW", oldpath, 0, 9);
    EXPECT_EQ(result.outcome, rawfile::WriteOutcome::cannot_write);
    EXPECT_EQ(result.reason, std::generic_category().message(ENOENT));

    result = rawfile::MakeRawPartial(folder / "new.RAW", folder / "missing.RAW", 0, 9);
    EXPECT_EQ(result.outcome, rawfile::WriteOutcome::cannot_open);
    // The reason must be the one platform::why_unreadable gives for the same path, so the wording
    // has a single source.
    EXPECT_EQ(result.reason, platform::why_unreadable(folder / "missing.RAW"));
    fs::create_directory(folder / "folder.RAW");
    EXPECT_EQ(rawfile::MakeRawPartial(folder / "new.RAW", folder / "folder.RAW", 0, 9).outcome,
              rawfile::WriteOutcome::cannot_open);
    // Checked once after all five refusals: neither new.RAW nor a temporary file may be there.
    EXPECT_EQ(names_in(folder.path()),
              (std::vector<std::string>{"folder.RAW", "old.RAW", "taken.RAW"}));
}

#ifndef _WIN32

// A FIFO in place of the old file is no file to copy, and never blocks the copy.
TEST(MakeRawPartial, AFifoIsNoFileToCopy) {
    TempFolder folder;
    // Nothing ever opens the other end, so an ordinary blocking open for reading would wait here
    // for good and hang the test.
    ASSERT_EQ(mkfifo((folder / "old.RAW").c_str(), 0600), 0);
    const auto result = rawfile::MakeRawPartial(folder / "new.RAW", folder / "old.RAW", 0, 9);
    EXPECT_EQ(result.outcome, rawfile::WriteOutcome::cannot_open);
    EXPECT_EQ(result.reason, "not a regular file");
}

// A disk that fills up part-way: the write's reason comes back and nothing stays, neither the new
// file nor the temporary one.
TEST(MakeRawPartial, AFullDiskLeavesNothingBehind) {
    TempFolder folder;
    const std::string oldpath = folder / "old.RAW";
    testsupport::write_file(oldpath, build_raw(recording(110, 2, 1000, 300)).bytes);
    std::string reason;
    // The function run under on_full_disk reports through its return value, 0 for the expected
    // failure. The expected reason is EFBIG, the error for a file grown past its size limit, and
    // not ENOSPC, which a disk without space gives.
    const auto status = testsupport::on_full_disk([&] {
        const auto result = rawfile::MakeRawPartial(folder / "new.RAW", oldpath, 0, 999);
        return result.outcome == rawfile::WriteOutcome::cannot_write &&
                       result.reason == std::generic_category().message(EFBIG)
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"old.RAW"});
}

#endif

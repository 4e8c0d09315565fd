/*
 * Builds raw files in memory, some of them cut short or with offsets overwritten, and checks how
 * amplitude streams and channels are read from them. Both lie in chains of blocks with a 14-byte
 * head that holds the block length at byte 0 and the next block's offset at byte 10, the two
 * places the tests poke. four_streams() and channel_file() supply contents, which build_raw()
 * turns into bytes and block offsets. The functions that count samples or name where they lie are
 * held against those that read the values, on damaged files as well.
 */
#include "capture.hpp"
#include "platform/bytes.hpp"
#include "rawfile/streams.hpp"
#include "synth/rawbuilder.hpp"

#include <gtest/gtest.h>

#include <sstream>

using rawfile::rawread;
using rawfile::rawreadampl;
using rawfile::rawreadamplvalues;
using rawfile::rawreadvalues;
using synth::build_raw;
using synth::BuiltRaw;
using synth::RawContent;

namespace {

// Stream 1 is empty, so its block is a bare head in the middle of the chain that a reader has to
// pass to reach streams 2 and 3.
RawContent four_streams() {
    RawContent content;
    content.streams = {{0, 1, -1, 250}, {}, {10, 20, 30}, {7}};
    return content;
}

std::vector<double> values_of(const std::string& bytes, int stream, bool countonly = false) {
    std::istringstream in(bytes);
    return rawreadamplvalues(in, stream, countonly);
}

} // namespace

TEST(RawReadAmpl, StreamsFollowTheChainAndScaleByOneHundredth) {
    const std::string bytes = build_raw(four_streams()).bytes;
    // The comparison is exact, so the expected values are products too: they must round just as
    // the reader's own multiplication does.
    EXPECT_EQ(values_of(bytes, 0), (std::vector<double>{0.0, 1 * 0.01, -1 * 0.01, 250 * 0.01}));
    EXPECT_EQ(values_of(bytes, 0)[3], 2.5);
    EXPECT_EQ(values_of(bytes, 1), std::vector<double>{}); // block length 14
    EXPECT_EQ(values_of(bytes, 2).size(), 3u);             // block length 20
    EXPECT_EQ(values_of(bytes, 3), std::vector<double>{7 * 0.01});
    // Past the last stream and below zero the answer is an empty list, the same as for a stream
    // with no values.
    EXPECT_EQ(values_of(bytes, 4), std::vector<double>{});
    EXPECT_EQ(values_of(bytes, -1), std::vector<double>{});
}

// The streams' values are the stored hundredths times 0.01, a double of its own for 8,780 of the
// 16-bit values: stored 35 is 0.35000000000000003 that way, 0.34999999999999998 divided by 100.
TEST(RawReadAmpl, ValuesAreTheStoredHundredthsTimesPointZeroOne) {
    RawContent content;
    content.streams = {{35}};
    const std::vector<double> values = values_of(build_raw(content).bytes, 0);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], 0.35000000000000003);
    EXPECT_NE(values[0], 35 / 100.0);
}

TEST(RawReadAmpl, RawBlockHoldsTheStoredBytesAndCount) {
    std::istringstream in(build_raw(four_streams()).bytes);
    const auto block = rawreadampl(in, 2);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->count, 3u);
    EXPECT_EQ(block->bytes, std::string("\x0a\0\x14\0\x1e\0", 6));
}

TEST(RawReadAmpl, CountOnlyGivesTheFirstValue) {
    RawContent content;
    content.streams = {std::vector<std::int16_t>(1000, 42)};
    // The list has one element though the stream holds 1000, so its size must not be taken for the
    // stream's count.
    EXPECT_EQ(values_of(build_raw(content).bytes, 0, true), std::vector<double>{42 * 0.01});
}

TEST(RawReadAmpl, StreamCutByTheEndOfTheFileGivesNothing) {
    const BuiltRaw built = build_raw(four_streams());
    // The cut leaves the 14-byte head of stream 3 whole but takes its 2-byte value. Stream 2,
    // which lies before the cut, still reads in full.
    const std::string bytes =
        built.bytes.substr(0, built.streams[3] + 14); // stream 3 lacks its value
    EXPECT_EQ(values_of(bytes, 3), std::vector<double>{});
    EXPECT_EQ(values_of(bytes, 2).size(), 3u);
    // Five bytes of stream 1's head remain, so its next offset at byte 10 is lost and stream 2
    // cannot be reached either.
    const std::string headless = built.bytes.substr(0, built.streams[1] + 5);
    EXPECT_EQ(values_of(headless, 1), std::vector<double>{});
    EXPECT_EQ(values_of(headless, 2), std::vector<double>{});
}

TEST(RawReadAmpl, OnlyFormat110WithSubsetBitOneHasStreams) {
    for (const std::uint16_t format : {108, 110}) {
        // Bit one is the value 2, so 0 and 1 both leave it clear. The SampleCount tests set 2 and
        // do get streams.
        for (const std::uint8_t subset : {0, 1}) {
            RawContent content = four_streams();
            content.formatcode = format;
            content.subset = subset;
            const std::string bytes = build_raw(content).bytes;
            for (int stream = 0; stream < 4; ++stream)
                EXPECT_EQ(values_of(bytes, stream), std::vector<double>{}) << format << subset;
        }
    }
    RawContent no_chain;
    no_chain.streams.clear(); // pointer 0
    EXPECT_EQ(values_of(build_raw(no_chain).bytes, 0), std::vector<double>{});
}

TEST(RawReadAmpl, AChainThatLoopsBackEnds) {
    BuiltRaw built = build_raw(four_streams());
    // Stream 3 now leads back to stream 1. Its own block is still found, since its next offset
    // matters only to a walk that goes on from it.
    synth::poke_u32(built.bytes, built.streams[3] + 10, built.streams[1]);
    EXPECT_EQ(values_of(built.bytes, 3).size(), 1u);
    EXPECT_EQ(values_of(built.bytes, 4), std::vector<double>{});
    EXPECT_EQ(values_of(built.bytes, 1000000), std::vector<double>{});
}

// Walked through, a chain that comes back to a block it passed, however late, is told apart from
// one that ends or is cut short.
TEST(AmplChainEnd, TellsALoopAnywhereInTheChain) {
    const BuiltRaw built = build_raw(four_streams());
    const auto& s = built.streams;
    struct Case {
        std::string name;
        std::size_t at;         // where a next offset is poked (0: nothing is)
        std::uint32_t next;     // the offset written there
        std::size_t cut_to = 0; // the file's length (0: whole)
        rawfile::ChainEnd end;
    };
    // The loops are a block that names itself and one that closes at the very end of the chain.
    // The cut leaves 5 bytes of the last head, too few to hold its next offset, so that chain
    // cannot count as ended.
    const std::vector<Case> cases = {
        {"whole", 0, 0, 0, rawfile::ChainEnd::last_block},
        {"stream 1 leads to itself", s[1] + 10, s[1], 0, rawfile::ChainEnd::loops_back},
        {"the last stream leads to the first", s[3] + 10, s[0], 0, rawfile::ChainEnd::loops_back},
        {"cut inside the last head", 0, 0, s[3] + 5, rawfile::ChainEnd::cut_short},
    };
    for (const Case& c : cases) {
        std::string bytes = built.bytes;
        if (c.at != 0)
            synth::poke_u32(bytes, c.at, c.next);
        if (c.cut_to != 0)
            bytes.resize(c.cut_to);
        std::istringstream in(bytes);
        EXPECT_EQ(rawfile::ampl_chain_end(in, s[0]), c.end) << c.name;
    }
}

TEST(RawReadAmpl, DiagnosticsAtPrintLevel) {
    const BuiltRaw built = build_raw(four_streams());
    struct Case {
        std::string bytes;
        int stream;
        const char* line;
    };
    RawContent old = four_streams();
    old.formatcode = 108;
    RawContent empty;
    // The cuts stop the read at different stages: 10 bytes end inside the main header, 300 inside
    // the extra part. With 4 bytes of the first head left, stream 1 fails while skipping that
    // block and stream 0 while reading it. With 16 bytes, the head and one of its four values are
    // there.
    for (const Case& c :
         {Case{built.bytes.substr(0, 10), 0, "no data found\n"},
          Case{build_raw(old).bytes, 0, "no data in old fmts\n"},
          Case{built.bytes.substr(0, 300), 0, "seek error to extras\n"},
          Case{build_raw(empty).bytes, 0, "no data anyway?\n"},
          Case{built.bytes.substr(0, built.streams[0] + 4), 1, "error skipping ampl headr block\n"},
          Case{built.bytes.substr(0, built.streams[0] + 4), 0, "error reading ampl headr block\n"},
          Case{built.bytes.substr(0, built.streams[0] + 16), 0, "error reading sample block "}}) {
        std::istringstream in(c.bytes);
        testsupport::StreamCapture out(std::cout);
        EXPECT_EQ(rawreadamplvalues(in, c.stream, false, 1), std::vector<double>{});
        EXPECT_NE(out.text().find(c.line), std::string::npos) << out.text();
    }
    std::istringstream in(built.bytes);
    testsupport::StreamCapture quiet(std::cout);
    rawreadamplvalues(in, 0);
    rawreadamplvalues(in, 9);
    EXPECT_EQ(quiet.text(), "");
}

namespace {

// Channel 0 has two blocks, so a reader must follow the chain to get all five samples. Channel 1
// has none, which serves as the case without data.
RawContent channel_file(std::uint8_t typecode, const std::string& filler) {
    RawContent content;
    content.filler = filler;
    content.channels.resize(2);
    content.channels[0].typecode = typecode;
    content.channels[0].scalefactor = 0.5;
    content.channels[0].blocks = {{-1, -32768, 15, 16}, {800}};
    return content;
}

// The bytes pass through uint8_t before they are joined: a plain char holding 0xff may be
// negative, and its sign bits would swamp the high byte. The bound i + 1 < size copes with an
// empty segment and skips an odd last byte.
std::vector<std::int16_t> samples_of(const rawfile::RawSegments& read) {
    std::vector<std::int16_t> out;
    for (const std::string& segment : read.segments)
        for (std::size_t i = 0; i + 1 < segment.size(); i += 2)
            out.push_back(
                static_cast<std::int16_t>(static_cast<std::uint8_t>(segment[i]) |
                                          static_cast<std::uint8_t>(segment[i + 1]) << 8));
    return out;
}

} // namespace

TEST(RawRead, FixesUpMarkedDeviceDataOnly) {
    const std::vector<std::int16_t> stored{-1, -32768, 15, 16, 800};
    // Each stored value shifted right by three bits: -32768 becomes -4096, 15 becomes 1, 800
    // becomes 100, and -1 stays -1.
    const std::vector<std::int16_t> fixed{-1, -4096, 1, 2, 100};
    struct Case {
        std::uint8_t typecode;
        const char* filler;
        const std::vector<std::int16_t>& expected;
    };
    // Both marks are needed: typecode 1 and PB=422p as a word of its own in the filler. Run
    // together with more letters, as in PB=422prest, it does not count.
    for (const Case& c : {Case{1, "PB=422p rest", fixed}, Case{0, "PB=422p rest", stored},
                          Case{1, "PB=422prest", stored}, Case{1, "", stored}}) {
        std::istringstream in(build_raw(channel_file(c.typecode, c.filler)).bytes);
        const auto read = rawread(in, 0);
        EXPECT_EQ(read.outcome, rawfile::RawReadOutcome::ok);
        EXPECT_EQ(read.segments.size(), 2u);
        EXPECT_EQ(samples_of(read), c.expected) << int(c.typecode) << c.filler;
    }
}

TEST(RawRead, ErrorCodes) {
    const std::string good = build_raw(channel_file(0, "")).bytes;
    RawContent old = channel_file(0, "");
    old.formatcode = 102;
    BuiltRaw looped = build_raw(channel_file(0, ""));
    synth::poke_u32(looped.bytes, looped.channel_blocks[0][1] + 10, looped.channel_blocks[0][0]);
    // Same contents as good, kept for the block offsets that say where to cut it.
    const BuiltRaw built = build_raw(channel_file(0, ""));
    using rawfile::RawReadOutcome;
    struct Case {
        std::string bytes;
        int channel;
        RawReadOutcome outcome;
        int code;
        std::string reason;
    };
    // Channels count from 0, so 2 is already out of range in a file of two. The cut at byte 15 of
    // the second block leaves its 14-byte head and half a sample.
    for (const Case& c :
         {Case{good, 2, RawReadOutcome::no_such_channel, 1, "the header counts 2 channels"},
          Case{good, 3, RawReadOutcome::no_such_channel, 1, "the header counts 2 channels"},
          Case{good, -1, RawReadOutcome::no_such_channel, 1, "the header counts 2 channels"},
          Case{build_raw(old).bytes, 0, RawReadOutcome::bad_format, 2,
               "format 102 is not accepted"},
          Case{good, 1, RawReadOutcome::no_data, 4, "the channel has no data blocks"},
          Case{good.substr(0, 100), 0, RawReadOutcome::read_failed, 3,
               "the main header cannot be read"},
          Case{good.substr(0, built.channel_blocks[0][1] + 15), 0, RawReadOutcome::read_failed, 3,
               "its data blocks: a block reaches past the end of the file"},
          Case{looped.bytes, 0, RawReadOutcome::read_failed, 3,
               "its data blocks: the chain leads back to a block it passed"}}) {
        std::istringstream in(c.bytes);
        const auto read = rawread(in, c.channel);
        EXPECT_EQ(read.outcome, c.outcome) << c.channel;
        EXPECT_EQ(static_cast<int>(read.outcome), c.code) << c.channel;
        EXPECT_EQ(read.reason, c.reason) << c.channel;
        // A failure in a later block discards the earlier ones as well: the first block of the cut
        // file is whole, yet no segment is returned.
        EXPECT_TRUE(read.segments.empty());
        std::istringstream again(c.bytes);
        const auto values = rawreadvalues(again, c.channel);
        EXPECT_EQ(values.outcome, c.outcome);
        EXPECT_EQ(values.reason, c.reason);
        std::istringstream counted(c.bytes);
        const auto count = rawfile::sample_count(counted, c.channel);
        EXPECT_EQ(count.outcome, c.outcome);
        EXPECT_EQ(count.reason, c.reason);
    }
}

// The counts raw-info shows come from the block heads; they must be what reading the samples
// gives, on whole files and on files cut inside their blocks.
TEST(SampleCount, AgreesWithTheReadersOnWholeAndCutFiles) {
    RawContent content = channel_file(0, "");
    content.formatcode = 110;
    content.subset = 2;
    content.streams = four_streams().streams;
    const std::string whole = build_raw(content).bytes;
    // The first cuts fall in the descriptor table, which runs from 334 to 654 in this format. The
    // step is odd, so cuts land on both odd and even offsets and can split a sample.
    for (std::size_t cut = 600; cut <= whole.size(); cut += 7) {
        const std::string bytes = whole.substr(0, cut);
        for (int channel = -1; channel < 3; ++channel) {
            std::istringstream read_in(bytes), count_in(bytes);
            const auto read = rawreadvalues(read_in, channel);
            const auto count = rawfile::sample_count(count_in, channel);
            EXPECT_EQ(count.count, read.values.size()) << cut << " channel " << channel;
            EXPECT_EQ(count.outcome, read.outcome) << cut << " channel " << channel;
        }
        for (int stream = -1; stream < 6; ++stream) {
            std::istringstream read_in(bytes), count_in(bytes);
            EXPECT_EQ(rawfile::ampl_count(count_in, stream),
                      rawreadamplvalues(read_in, stream).size())
                << cut << " stream " << stream;
        }
    }
}

namespace {

// The values of a channel read from the stretches channel_area() names, as a windowed reader
// takes them.
std::vector<double> values_from_area(const std::string& bytes, const rawfile::ChannelArea& area) {
    std::vector<double> values;
    // The fix-up has to run on the stored integers before they are scaled, because it shifts bits:
    // a marked 16 becomes 2 and then 1.0 at a factor of 0.5. A stretch that started past the end
    // of the bytes would make substr throw.
    for (const auto& stretch : area.stretches) {
        std::string samples = bytes.substr(stretch.offset, stretch.bytes);
        if (area.fixup)
            rawfile::_fixup(samples);
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
            values.push_back(bytes::i16le_at(samples, i) * area.scalefactor);
    }
    return values;
}

} // namespace

// A windowed reader of a channel must get from channel_area() what rawreadvalues() gives: the
// same samples, fixed up where marked, the same scale and the same failures, on whole and cut
// files.
TEST(ChannelArea, NamesTheSamplesRawReadValuesGives) {
    for (const std::string filler : {"", "PB=422p "}) {
        RawContent content = channel_file(1, filler);
        content.channels[1].subset = 3;
        // The empty block in the middle must not end the chain: this channel has four samples.
        content.channels[1].blocks = {{1, 2, 3}, {}, {4}};
        const std::string whole = build_raw(content).bytes;
        for (std::size_t cut = 300; cut <= whole.size(); cut += 3) {
            const std::string bytes = whole.substr(0, cut);
            for (int channel = -1; channel < 3; ++channel) {
                std::istringstream read_in(bytes), area_in(bytes);
                const auto read = rawreadvalues(read_in, channel);
                const auto area = rawfile::channel_area(area_in, channel);
                EXPECT_EQ(area.outcome, read.outcome) << cut << " channel " << channel;
                EXPECT_EQ(area.count, read.values.size()) << cut << " channel " << channel;
                EXPECT_EQ(values_from_area(bytes, area), read.values) << cut << " " << channel;
            }
        }
        std::istringstream in(whole);
        EXPECT_EQ(rawfile::channel_area(in, 1).divisor, 3);
    }
}

namespace {

// A file of `size` bytes that holds `bytes` and then zeros, as a sparse file on disk would,
// counting the bytes read from it.
class SparseFile : public std::streambuf {
  public:
    SparseFile(std::string bytes, std::uint64_t size) : bytes_(std::move(bytes)), size_(size) {}
    // Grows by a whole window at each refill, so a 14-byte read can add 4096.
    std::uint64_t bytes_read = 0;

  protected:
    // Fills the window with up to 4096 zeros and lays over them whatever part of bytes_ falls in
    // that range. setg() has to follow the assign, which may move the buffer. Afterwards at_
    // stands at the end of the window, not at the reader's position.
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (at_ >= size_)
            return traits_type::eof();
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(4096, size_ - at_));
        window_.assign(count, '\0');
        if (at_ < bytes_.size())
            bytes_.copy(window_.data(), count, static_cast<std::size_t>(at_));
        setg(window_.data(), window_.data(), window_.data() + count);
        at_ += count;
        bytes_read += count;
        return traits_type::to_int_type(window_[0]);
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode) override {
        // The unread rest of the window is taken off at_: after 14 bytes of the first window, 4096
        // - 4082 = 14.
        const std::uint64_t here = at_ - static_cast<std::uint64_t>(egptr() - gptr());
        const std::uint64_t base = dir == std::ios_base::beg   ? 0
                                   : dir == std::ios_base::cur ? here
                                                               : size_;
        return seekpos(static_cast<pos_type>(static_cast<off_type>(base) + offset),
                       std::ios_base::in);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        // Dropping the window makes the next read refill from the new place, even after a mere
        // tell, which arrives through seekoff() with offset 0. A position past the end is accepted
        // here, and underflow() then reports the end.
        setg(nullptr, nullptr, nullptr);
        at_ = static_cast<std::uint64_t>(position);
        return position;
    }

  private:
    std::string bytes_, window_;
    std::uint64_t size_, at_ = 0;
};

} // namespace

// A 5 GiB file (sparse: it costs no disk) whose first amplitude block and channel block claim
// about 4 GiB: the counts are found from the heads, reading a few kilobytes.
TEST(SampleCount, AHugeClaimCostsNoReads) {
    RawContent content = channel_file(0, "");
    content.formatcode = 110;
    content.subset = 2;
    content.streams = four_streams().streams;
    BuiltRaw built = build_raw(content);
    // These pokes replace the block lengths and leave the next offsets alone, which is why stream
    // 2 can still be reached and keeps its 3 values.
    synth::poke_u32(built.bytes, built.streams[0], 0xFFFFFFF0u);
    synth::poke_u32(built.bytes, built.channel_blocks[0][0], 0xFFFFFFF0u);
    SparseFile file(built.bytes, std::uint64_t{5} << 30);
    std::istream in(&file);
    // The claim is (4294967280 - 14) / 2 = 2147483633 samples. It fits inside the 5 GiB, so the
    // block does not count as cut.
    EXPECT_EQ(rawfile::ampl_count(in, 0), (0xFFFFFFF0u - 14) / 2);
    EXPECT_EQ(rawfile::ampl_count(in, 2), 3u);
    EXPECT_EQ(rawfile::sample_count(in, 0).outcome, rawfile::RawReadOutcome::ok);
    EXPECT_LT(file.bytes_read, std::uint64_t{1} << 20);
}

TEST(RawReadValues, ScaleTheSamplesOfTheWholeChain) {
    for (const std::uint16_t format : {104, 106, 108, 110}) {
        RawContent content = channel_file(0, "");
        content.formatcode = format;
        content.channels[1].blocks = {std::vector<std::int16_t>(40)}; // room for the extra part
        std::istringstream in(build_raw(content).bytes);
        const auto read = rawreadvalues(in, 0);
        EXPECT_EQ(read.outcome, rawfile::RawReadOutcome::ok);
        // With typecode 0 no fix-up applies and the samples are just halved: -32768 * 0.5 = -16384
        // and 800 * 0.5 = 400.
        EXPECT_EQ(read.values, (std::vector<double>{-0.5, -16384.0, 7.5, 8.0, 400.0})) << format;
        std::istringstream params_in(build_raw(content).bytes);
        EXPECT_EQ(rawfile::rawparams(params_in), (std::vector<double>{2.0, 0.5, 1.0}));
    }
}

TEST(RawParams, NothingForBadFormatsAndCutTables) {
    RawContent bad = channel_file(0, "");
    bad.formatcode = 112;
    std::istringstream bad_in(build_raw(bad).bytes);
    EXPECT_EQ(rawfile::rawparams(bad_in), std::nullopt);
    // With the table at 334, the second channel's 20-byte slot would end at 374, so a cut at 360
    // goes through it.
    std::istringstream cut(build_raw(channel_file(0, "")).bytes.substr(0, 360));
    EXPECT_EQ(rawfile::rawparams(cut), std::nullopt);
}

TEST(FixUp, ShiftsEverySampleRightByThreeWithSign) {
    // The pairs are little-endian: 0x8000 becomes 0xf000, keeping its sign, and 0x000f becomes 1.
    // The seventh byte has no partner and must stay as it is.
    std::string samples("\xff\xff\x00\x80\x0f\x00\x07", 7);
    rawfile::_fixup(samples);
    EXPECT_EQ(samples, std::string("\xff\xff\x00\xf0\x01\x00\x07", 7));
}

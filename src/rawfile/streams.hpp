// Sample data of a raw recording file: the per-frame amplitude streams of format 110 and the
// sampled EEG of each channel. The readers take an open file, seek as they need and leave the
// position where their last read ended; none closes the file.
#pragma once

#include "rawfile/chain.hpp"
#include "rawfile/layout.hpp"

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rawfile {

// One amplitude stream as stored: its sample area (i16 values, little-endian, hundredths of a
// microvolt) and the number of values its block announces. `bytes` may be shorter than
// 2 x `count` when the file ends inside the block.
struct AmplBlock {
    std::string bytes;
    std::size_t count = 0;
};

// The raw block of amplitude stream `stream` (0 = raw channel A, 2 = theta, 3 = beta), or
// nothing when the file is not format 110 or above, its subset bit 1 is clear, the stream does
// not exist or a block head cannot be read. Reads the sample area with one read; with
// `countonly` only the first value's bytes are read. A non-zero `prt` writes the reader's
// progress and failures to standard output (2 and above also the bytes loaded).
std::optional<AmplBlock> rawreadampl(std::istream& in, int stream, bool countonly = false,
                                     int prt = 0);

// The offset of the first amplitude block as the file's first bytes (up to FIXED_PART_SIZE of
// them) give it, or nothing when rawreadampl() would give no stream for that reason.
std::optional<std::uint32_t> ampl_chain_start(std::string_view fixed, int prt = 0);

// Where an amplitude stream's values lie: its block's offset, the offset of its sample area, the
// number of values the block announces, and the block's head.
struct AmplArea {
    std::uint32_t block_offset = 0;
    std::uint64_t samples_offset = 0;
    std::size_t count = 0;
    DBFMT head;
};

// The area of stream `stream` in the chain that starts at `start`, found without reading any
// values; nothing when the chain has no such block (told at `prt` when a head cannot be read).
// Leaves the file just after the block's head.
std::optional<AmplArea> find_ampl_block(std::istream& in, std::uint32_t start, int stream,
                                        int prt = 0);

// How the amplitude chain that starts at `start` ends when walked through to its last block,
// reading block heads only. loops_back means a damaged file: a block leads back to one the chain
// passed, so the streams from there on cannot be told.
ChainEnd ampl_chain_end(std::istream& in, std::uint32_t start);

// rawreadampl() of a file whose first amplitude block is at `start`.
std::optional<AmplBlock> read_ampl_block(std::istream& in, std::uint32_t start, int stream,
                                         bool countonly = false, int prt = 0);

// The values of stream `stream` in microvolts (stored value x 0.01), one per frame; empty when
// the stream cannot be read or the file ends before its announced values. With `countonly`, a
// list of the first value only.
std::vector<double> rawreadamplvalues(std::istream& in, int stream, bool countonly = false,
                                      int prt = 0);

// [number of channels, scale factor of each counted channel in slot order], or nothing when the
// header or a slot cannot be read or the format is not accepted. `showdevs` has no effect.
std::optional<std::vector<double>> rawparams(std::istream& in, bool showdevs = false);

// How a channel read ended, numbered as the suite numbers rawread's error codes.
enum class RawReadOutcome {
    ok = 0,
    no_such_channel = 1, // channel number not below numberofchannels
    bad_format = 2,      // format not accepted
    read_failed = 3,     // a read failed, or the block chain loops back on itself
    no_data = 4,         // the channel has no data blocks
};

// The sample areas of a channel's data blocks in chain order, or how the read failed and why.
struct RawSegments {
    std::vector<std::string> segments; // sample areas, fixed up where the file needs it
    RawReadOutcome outcome = RawReadOutcome::ok;
    std::string reason;

    bool ok() const { return outcome == RawReadOutcome::ok; }
};

// The sample areas of `channel`. Data marked with the filler text "PB=422p " on a slot of device
// type 1 was stored eight times too large and comes back through _fixup.
RawSegments rawread(std::istream& in, int channel);

struct RawValues {
    std::vector<double> values; // stored samples x the channel's scale factor
    RawReadOutcome outcome = RawReadOutcome::ok;
    std::string reason;

    bool ok() const { return outcome == RawReadOutcome::ok; }
};

// The channel's samples times its scale factor, or rawread's failure. A parameter list that
// cannot be read after rawread succeeded gives read_failed.
RawValues rawreadvalues(std::istream& in, int channel);

struct SampleCount {
    std::size_t count = 0; // rawreadvalues(in, channel).values.size()
    RawReadOutcome outcome = RawReadOutcome::ok;
    std::string reason; // as rawreadvalues(in, channel) gives them

    bool ok() const { return outcome == RawReadOutcome::ok; }
};

// What rawreadvalues() would give in number, found from the block heads and the file's size
// without reading a sample: a block that claims more than the file holds costs no read.
SampleCount sample_count(std::istream& in, int channel);

// Where a channel's samples lie, for readers that take them a window at a time: the sample area
// of each data block (offset, bytes) in chain order, whether they need _fixup, the channel's
// scale factor and its sample-rate divisor (the slot's subset: a sample per that many clock
// ticks); or rawreadvalues()'s failure. Found from the block heads without reading a sample.
// A block's odd trailing byte holds no sample, as in rawreadvalues().
struct ChannelArea {
    struct Stretch {
        std::uint64_t offset = 0;
        std::uint64_t bytes = 0;
    };
    std::vector<Stretch> stretches;
    bool fixup = false;
    double scalefactor = 0.0;
    std::uint8_t divisor = 0;
    std::uint64_t count = 0; // samples, rawreadvalues(in, channel).values.size()
    RawReadOutcome outcome = RawReadOutcome::ok;
    std::string reason;

    bool ok() const { return outcome == RawReadOutcome::ok; }
};
ChannelArea channel_area(std::istream& in, int channel);

// rawreadamplvalues(in, stream).size(), found from the block heads and the file's size without
// reading a value.
std::size_t ampl_count(std::istream& in, int stream);

// Every i16 of `samples` shifted right by 3 with sign extension (divided by 8, rounded toward
// minus infinity); an odd trailing byte stays as it is.
void _fixup(std::string& samples);

} // namespace rawfile

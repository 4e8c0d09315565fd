#include "rawfile/streams.hpp"

#include "platform/bytes.hpp"
#include "platform/hundredths.hpp"
#include "platform/trace.hpp"
#include "rawfile/chain.hpp"
#include "rawfile/headerfield.hpp"
#include "rawfile/layout.hpp"

#include <functional>
#include <iostream>

namespace rawfile {

namespace {

using platform::say;

std::string num(std::uint64_t value) { return std::to_string(value); }

} // namespace

std::optional<std::uint32_t> ampl_chain_start(std::string_view fixed, int prt) {
    const auto h = unpack_headr(fixed.substr(0, std::min(fixed.size(), HEADR_SIZE)));
    if (!h) {
        say(prt, "no data found");
        return std::nullopt;
    }
    if (h->formatcode < 110) {
        say(prt, "no data in old fmts");
        return std::nullopt;
    }
    if (fixed.size() < HEADR_SIZE + HXTRA110_SIZE) {
        say(prt, "seek error to extras");
        return std::nullopt;
    }
    const HXTRA110 x = *unpack_hxtra110(fixed.substr(HEADR_SIZE, HXTRA110_SIZE));
    say(prt, extra110_trace(x));
    if ((x.extra.subset & SUBSET_EXTRA_DATA) == 0)
        return std::nullopt;
    for (std::size_t i = 0; i < SLOTS_110; ++i)
        say(prt, "read chd  " + num(CHANFMT_OFFSET_110 + CHANFMT_SIZE * i));
    say(prt, "read ampl start  " + num(AMPL_POINTER_OFFSET));
    if (fixed.size() < AMPL_POINTER_OFFSET + 4)
        return std::nullopt;
    const std::uint32_t start = bytes::u32le_at(fixed, AMPL_POINTER_OFFSET);
    say(prt, "ampl starts at  " + num(start));
    if (start == 0) {
        say(prt, "no data anyway?");
        return std::nullopt;
    }
    return start;
}

std::optional<AmplArea> find_ampl_block(std::istream& in, std::uint32_t start, int stream,
                                        int prt) {
    // Walk to the stream's block; a chain that ends or comes back to a block it passed has no
    // more streams than the blocks it passed.
    int passed = 0;
    std::optional<AmplArea> area;
    const ChainEnd end = walk_chain(in, start, ChainKind::data, [&](const ChainBlock& found) {
        if (passed++ < stream)
            return true;
        const DBFMT head = *unpack_dbfmt(found.head);
        area = AmplArea{found.offset, std::uint64_t{found.offset} + DBFMT_SIZE,
                        head.length >= DBFMT_SIZE ? (head.length - DBFMT_SIZE) / 2 : 0, head};
        return false;
    });
    if (!area && end == ChainEnd::cut_short)
        say(prt,
            passed < stream ? "error skipping ampl headr block" : "error reading ampl headr block");
    return area;
}

ChainEnd ampl_chain_end(std::istream& in, std::uint32_t start) {
    return walk_chain(in, start, ChainKind::data, [](const ChainBlock&) { return true; });
}

std::optional<AmplBlock> read_ampl_block(std::istream& in, std::uint32_t start, int stream,
                                         bool countonly, int prt) {
    const auto area = find_ampl_block(in, start, stream, prt);
    if (!area)
        return std::nullopt;
    AmplBlock block;
    block.count = area->count;
    const std::size_t wanted =
        countonly ? std::min<std::size_t>(block.count, 1) * 2 : block.count * 2;
    block.bytes = read_upto(in, wanted);
    if (prt != 0) {
        const DBFMT& head = area->head;
        say(prt, "(rawreadampl) " + num(head.length) + " " + num(head.typecode) + " " +
                     num(head.datacode) + " " + num(head.timestamp) + " " + num(head.nextoffset) +
                     " " + num(block.count) + " 2 " + num(wanted) + " " + num(area->block_offset) +
                     " " + num(position(in).value_or(0)));
        if (prt >= 2)
            say(prt, "seg load " + num(block.bytes.size()));
    }
    return block;
}

std::optional<AmplBlock> rawreadampl(std::istream& in, int stream, bool countonly, int prt) {
    if (stream < 0 || !seek(in, 0))
        return std::nullopt;
    const auto start = ampl_chain_start(read_upto(in, FIXED_PART_SIZE), prt);
    if (!start)
        return std::nullopt;
    return read_ampl_block(in, *start, stream, countonly, prt);
}

std::vector<double> rawreadamplvalues(std::istream& in, int stream, bool countonly, int prt) {
    const auto block = rawreadampl(in, stream, countonly, prt);
    if (!block) {
        say(prt, "no raw data @  " + std::to_string(stream));
        return {};
    }
    const std::size_t count = countonly ? std::min<std::size_t>(block->count, 1) : block->count;
    if (block->bytes.size() / 2 < count) {
        say(prt,
            "error reading sample block  " + num(block->bytes.size() & ~std::size_t{1}) + " 2");
        return {};
    }
    std::vector<double> values(count);
    const std::string_view buf = block->bytes;
    for (std::size_t i = 0; i < count; ++i)
        values[i] = platform::stream_microvolts(bytes::i16le_at(buf, 2 * i));
    say(prt, num(values.size()));
    return values;
}

namespace {

// The main header of an accepted format, with the file left on the descriptor table.
std::optional<HEADR> header_at_slots(std::istream& in) {
    const auto h = read_headr(in);
    if (!h || !valid_format(h->formatcode))
        return std::nullopt;
    if (h->formatcode == 110 && !read_exact(in, HXTRA110_SIZE))
        return std::nullopt;
    return h;
}

std::optional<CHANFMT> read_slot(std::istream& in) {
    const auto buf = read_exact(in, CHANFMT_SIZE);
    return buf ? unpack_chanfmt(*buf) : std::nullopt;
}

} // namespace

std::optional<std::vector<double>> rawparams(std::istream& in, bool /*showdevs*/) {
    const auto h = header_at_slots(in);
    if (!h)
        return std::nullopt;
    std::vector<double> params{static_cast<double>(h->numberofchannels)};
    for (int i = 0; i < h->numberofchannels; ++i) {
        const auto slot = read_slot(in);
        if (!slot)
            return std::nullopt;
        params.push_back(slot->scalefactor);
    }
    return params;
}

void _fixup(std::string& samples) {
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const std::int16_t shifted = static_cast<std::int16_t>(bytes::i16le_at(samples, i) >> 3);
        const auto bits = static_cast<std::uint16_t>(shifted);
        samples[i] = static_cast<char>(bits & 0xFF);
        samples[i + 1] = static_cast<char>(bits >> 8);
    }
}

namespace {

// How walking a channel's blocks ended, and why when it failed.
struct ChannelWalk {
    RawReadOutcome outcome = RawReadOutcome::ok;
    std::string reason;

    bool ok() const { return outcome == RawReadOutcome::ok; }
};

ChannelWalk walk_failed(RawReadOutcome outcome, std::string reason) {
    return {outcome, std::move(reason)};
}

// Hands each data block of `channel` to `take`, in chain order, with the file placed at the
// block's sample area; `fix` tells whether its samples need _fixup. ok when the chain was walked
// to its last block and had one; `take` ends the walk as a failed read by answering false, its
// bytes being past the end of the file.
ChannelWalk walk_channel(std::istream& in, int channel,
                         const std::function<bool(std::size_t size, bool fix)>& take,
                         CHANFMT* found_slot = nullptr) {
    const auto filler = field_text(rawheaderfield(in, "FILLER"));
    const auto h = read_headr(in);
    if (!h)
        return walk_failed(RawReadOutcome::read_failed, "the main header cannot be read");
    if (!valid_format(h->formatcode))
        return walk_failed(RawReadOutcome::bad_format,
                           "format " + std::to_string(h->formatcode) + " is not accepted");
    if (channel < 0 || channel >= h->numberofchannels)
        return walk_failed(RawReadOutcome::no_such_channel,
                           "the header counts " + std::to_string(h->numberofchannels) +
                               " channels");
    if (!filler)
        return walk_failed(RawReadOutcome::read_failed, "the extra header cannot be read");
    const std::uint64_t table = h->formatcode == 110 ? CHANFMT_OFFSET_110 : HEADR_SIZE;
    const auto slot = seek(in, table + CHANFMT_SIZE * static_cast<std::uint64_t>(channel))
                          ? read_slot(in)
                          : std::nullopt;
    if (!slot)
        return walk_failed(RawReadOutcome::read_failed, "its descriptor slot cannot be read");
    if (found_slot)
        *found_slot = *slot;
    const bool fix = filler->starts_with("PB=422p ") && slot->typecode == 1;
    bool any = false;
    BlockFault fault = BlockFault::none;
    const auto visit = [&](const ChainBlock& block) {
        any = true;
        if (block.length < DBFMT_SIZE)
            fault = BlockFault::too_short;
        else if (!take(block.length - DBFMT_SIZE, fix))
            fault = BlockFault::past_end;
        return fault == BlockFault::none;
    };
    const ChainEnd end = walk_chain(in, slot->dboffset, ChainKind::data, visit);
    if (fault_of(end) != BlockFault::none)
        fault = fault_of(end);
    if (fault != BlockFault::none)
        return walk_failed(RawReadOutcome::read_failed, "its data blocks: " + fault_words(fault));
    if (!any)
        return walk_failed(RawReadOutcome::no_data, "the channel has no data blocks");
    return {};
}

// The scale factor of `channel`, or nothing when the parameter list cannot be read.
std::optional<double> channel_scale(std::istream& in, int channel) {
    const auto params = rawparams(in);
    if (!params || params->size() <= static_cast<std::size_t>(channel) + 1)
        return std::nullopt;
    return (*params)[static_cast<std::size_t>(channel) + 1];
}

constexpr std::string_view NO_SCALE = "the scale factors cannot be read";

} // namespace

RawSegments rawread(std::istream& in, int channel) {
    RawSegments result;
    const auto add_block = [&](std::size_t size, bool fix) {
        auto samples = read_exact(in, size);
        if (!samples)
            return false;
        if (fix)
            _fixup(*samples);
        result.segments.push_back(std::move(*samples));
        return true;
    };
    ChannelWalk walk = walk_channel(in, channel, add_block);
    result.outcome = walk.outcome;
    result.reason = std::move(walk.reason);
    if (!result.ok())
        result.segments.clear();
    return result;
}

RawValues rawreadvalues(std::istream& in, int channel) {
    RawSegments read = rawread(in, channel);
    if (!read.ok())
        return {{}, read.outcome, std::move(read.reason)};
    const auto scale = channel_scale(in, channel);
    if (!scale)
        return {{}, RawReadOutcome::read_failed, std::string(NO_SCALE)};
    RawValues result;
    for (const std::string& segment : read.segments)
        for (std::size_t i = 0; i + 1 < segment.size(); i += 2)
            result.values.push_back(bytes::i16le_at(segment, i) * *scale);
    return result;
}

SampleCount sample_count(std::istream& in, int channel) {
    std::size_t count = 0;
    // Each block's sample area must lie within the file, as rawread() needs to read it; its
    // bytes are never read.
    const auto count_block = [&](std::size_t size, bool) {
        const auto left = bytes_left(in);
        if (!left || *left < size)
            return false;
        count += size / 2;
        return true;
    };
    ChannelWalk walk = walk_channel(in, channel, count_block);
    if (!walk.ok())
        return {0, walk.outcome, std::move(walk.reason)};
    if (!channel_scale(in, channel))
        return {0, RawReadOutcome::read_failed, std::string(NO_SCALE)};
    return {count, RawReadOutcome::ok, {}};
}

ChannelArea channel_area(std::istream& in, int channel) {
    ChannelArea area;
    CHANFMT slot;
    // As sample_count(): each block's sample area must lie within the file; none is read. The
    // file's size is asked once, not at every block.
    const auto file_size = seek(in, 0) ? bytes_left(in) : std::nullopt;
    const auto note_block = [&](std::size_t size, bool fix) {
        const auto at = position(in);
        if (!at || !file_size || *at > *file_size || *file_size - *at < size)
            return false;
        area.stretches.push_back({*at, size});
        area.fixup = fix;
        area.count += size / 2;
        return true;
    };
    ChannelWalk walk = walk_channel(in, channel, note_block, &slot);
    if (!walk.ok())
        return {{}, false, 0.0, 0, 0, walk.outcome, std::move(walk.reason)};
    const auto scale = channel_scale(in, channel);
    if (!scale)
        return {{}, false, 0.0, 0, 0, RawReadOutcome::read_failed, std::string(NO_SCALE)};
    area.scalefactor = *scale;
    area.divisor = slot.subset;
    return area;
}

std::size_t ampl_count(std::istream& in, int stream) {
    if (stream < 0 || !seek(in, 0))
        return 0;
    const auto start = ampl_chain_start(read_upto(in, FIXED_PART_SIZE));
    if (!start)
        return 0;
    const auto area = find_ampl_block(in, *start, stream);
    if (!area || !seek(in, area->samples_offset))
        return 0;
    const auto left = bytes_left(in);
    return left && *left >= 2 * std::uint64_t{area->count} ? area->count : 0;
}

} // namespace rawfile

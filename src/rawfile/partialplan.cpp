#include "rawfile/partialplan.hpp"

#include "platform/bytes.hpp"
#include "rawfile/chain.hpp"
#include "rawfile/headerwrite.hpp"

#include <algorithm>
#include <limits>

namespace rawfile {

namespace {

// The last byte a block's offset and length can reach.
constexpr std::uint64_t OFFSET_LIMIT = std::numeric_limits<std::uint32_t>::max();

// The clock ticks a copy keeps, both ends kept; none: the whole recording.
struct TickRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

// The samples a channel of sample-rate divisor d keeps of ticks first..last: from first / d on,
// (last - first + 1) / d of them, both rounded down to whole samples.
Kept channel_kept(const TickRange& range, std::uint8_t subset) {
    const std::uint64_t divisor = subset == 0 ? 1 : subset; // 0 would divide by zero
    return {range.first / divisor, (range.last - range.first + 1) / divisor};
}

// The frames of the same stretch of time, the amplitude streams running at their own rate.
Kept stream_kept(const TickRange& range, std::uint16_t clockrate) {
    const std::uint64_t from = range.first * AMPL_FRAMES_PER_SECOND / clockrate;
    const std::uint64_t to = (range.last + 1) * AMPL_FRAMES_PER_SECOND / clockrate;
    return {from, to - from};
}

std::string channel_name(std::size_t channel) { return "channel " + std::to_string(channel); }

// Checks one channel's chain and finds what it keeps.
WriteResult plan_channel(std::istream& in, std::uint64_t file_size,
                         const std::optional<TickRange>& range, std::size_t channel,
                         ChannelPlan& plan) {
    const DataChain chain = check_data_chain(in, plan.slot.dboffset, file_size);
    if (chain.faulty_block == 0 && chain.fault == BlockFault::cut_short)
        return failed(WriteOutcome::short_block, channel_name(channel));
    if (chain.faulty_block == 0 && chain.fault == BlockFault::empty)
        return failed(WriteOutcome::empty_block, channel_name(channel));
    if (chain.fault != BlockFault::none)
        return failed(WriteOutcome::damaged,
                      channel_name(channel) + "'s data blocks: " + fault_words(chain.fault));
    plan.kept = range ? channel_kept(*range, plan.slot.subset) : Kept{0, chain.values};
    if (plan.kept.from + plan.kept.count > chain.values) {
        std::string held =
            channel_name(channel) + " holds " + std::to_string(chain.values) + " samples";
        if (plan.slot.subset > 1)
            held += ", one per " + std::to_string(plan.slot.subset) + " clock ticks";
        return failed(WriteOutcome::out_of_range, held);
    }
    return {};
}

WriteResult plan_channels(std::istream& in, std::uint64_t file_size,
                          const std::optional<TickRange>& range, PartialPlan& plan) {
    const std::uint16_t format = plan.header.formatcode;
    for (std::size_t i = 0; i < slot_count(format); ++i) {
        ChannelPlan channel;
        channel.slot = *unpack_chanfmt(
            std::string_view(plan.fixed).substr(slot_table_offset(format) + CHANFMT_SIZE * i));
        // Slots the header does not count are never read: their blocks are not carried over.
        if (i >= plan.header.numberofchannels)
            channel.slot.dboffset = 0;
        if (channel.slot.dboffset != 0) {
            const WriteResult result = plan_channel(in, file_size, range, i, channel);
            if (!result.ok())
                return result;
        }
        plan.channels.push_back(channel);
    }
    return {};
}

// Checks the amplitude stream chain, one block per stream, and finds what each keeps.
WriteResult plan_streams(std::istream& in, std::uint64_t file_size,
                         const std::optional<TickRange>& range, PartialPlan& plan) {
    const std::uint32_t start = bytes::u32le_at(plan.fixed, AMPL_POINTER_OFFSET);
    BlockFault fault = BlockFault::none;
    const ChainEnd end = walk_chain(in, start, ChainKind::data, [&](const ChainBlock& block) {
        fault = data_block_fault(block, file_size);
        if (fault != BlockFault::none)
            return false;
        const std::uint64_t values = (block.length - DBFMT_SIZE) / 2;
        plan.streams.push_back(StreamPlan{block.offset, Kept{0, values}, 0});
        return true;
    });
    if (fault_of(end) != BlockFault::none)
        fault = fault_of(end);
    if (fault != BlockFault::none)
        return failed(WriteOutcome::damaged, "the amplitude stream blocks: " + fault_words(fault));
    if (!range || plan.streams.empty())
        return {};
    if (plan.header.clockrate == 0)
        return failed(WriteOutcome::damaged,
                      "its clock rate is 0, so the amplitude streams cannot be "
                      "cut to a stretch of time");
    for (std::size_t s = 0; s < plan.streams.size(); ++s) {
        const std::uint64_t values = plan.streams[s].kept.count;
        plan.streams[s].kept = stream_kept(*range, plan.header.clockrate);
        const Kept& kept = plan.streams[s].kept;
        if (kept.from + kept.count > values)
            return failed(WriteOutcome::out_of_range, "amplitude stream " + std::to_string(s) +
                                                          " holds " + std::to_string(values) +
                                                          " frames");
    }
    return {};
}

// The bytes of a control block that the readers take: its head, then its records as the readers
// walk them (walk_records), through a record of length 0, which ends the whole chain. Nothing
// when a record head cannot be read or a record reaches past the end of the file.
struct ControlExtent {
    std::uint64_t size = 0;
    bool ends_chain = false;
};

std::optional<ControlExtent> control_extent(std::istream& in, const ChainBlock& block,
                                            std::uint64_t file_size) {
    const auto in_file = [&](const RecordAt& record) { return record.end <= file_size; };
    const RecordsWalk walk = walk_records(in, block, in_file);
    if (walk.end == RecordsEnd::zero_length)
        return ControlExtent{walk.at + HCB_SIZE - block.offset, true};
    if (walk.end == RecordsEnd::block_end)
        return ControlExtent{walk.at - block.offset, false};
    return std::nullopt;
}

WriteResult plan_control(std::istream& in, std::uint64_t file_size, PartialPlan& plan) {
    bool records_cut = false;
    const auto visit = [&](const ChainBlock& block) {
        const auto extent = control_extent(in, block, file_size);
        if (!extent) {
            records_cut = true;
            return false;
        }
        plan.control.push_back(ControlPlan{block.offset, block.length, extent->size, 0});
        return !extent->ends_chain;
    };
    const ChainEnd end = walk_chain(in, plan.header.cboffset, ChainKind::control, visit);
    if (records_cut)
        return failed(WriteOutcome::damaged,
                      "the control blocks: a record reaches past the end of the "
                      "file");
    if (end == ChainEnd::cut_short)
        return failed(WriteOutcome::damaged,
                      "the control blocks: " + fault_words(BlockFault::cut_short));
    if (end == ChainEnd::loops_back)
        return failed(WriteOutcome::damaged,
                      "the control blocks: " + fault_words(BlockFault::loops_back));
    return {};
}

// Places the copy's blocks behind its fixed part: control blocks, channels, streams.
WriteResult place_blocks(PartialPlan& plan) {
    std::uint64_t at = plan.fixed.size();
    const auto place = [&](std::uint32_t& where, std::uint64_t size) {
        // An offset past the limit is never written: the check below refuses such a copy.
        where = static_cast<std::uint32_t>(std::min(at, OFFSET_LIMIT));
        at += size;
    };
    for (ControlPlan& block : plan.control)
        place(block.at, block.size);
    for (ChannelPlan& channel : plan.channels)
        if (channel.slot.dboffset != 0)
            place(channel.at, DBFMT_SIZE + 2 * channel.kept.count);
    for (StreamPlan& stream : plan.streams)
        place(stream.at, DBFMT_SIZE + 2 * stream.kept.count);
    if (at > OFFSET_LIMIT + 1)
        return failed(WriteOutcome::cannot_write, "the copy would reach past the 4 GiB that the "
                                                  "format's offsets can address");
    return {};
}

WriteResult range_in_ticks(const std::optional<RangeAsked>& asked, const HEADR& header,
                           std::optional<TickRange>& range) {
    if (!asked)
        return {};
    if (!asked->seconds) {
        if (asked->last < asked->first)
            return failed(WriteOutcome::bad_range, "the last sample lies before the first");
        range = TickRange{asked->first, asked->last};
        return {};
    }
    if (asked->last <= asked->first)
        return failed(WriteOutcome::bad_range, "the seconds end where they start, or before");
    if (header.clockrate == 0)
        return failed(WriteOutcome::damaged, "its clock rate is 0, so a second holds no samples");
    range = TickRange{asked->first * header.clockrate, asked->last * header.clockrate - 1};
    return {};
}

// The bytes before the first block of a copy: the fixed part as the writers lay it, and below
// format 110 the whole extra header as the readers read it (60 bytes at 570, more than the
// writers of 104 to 108 lay there), so that the copy's header fields read as the old file's.
std::size_t copy_fixed_size(std::uint16_t format, bool with_streams) {
    return std::max(fixed_part_size(format, with_streams),
                    format == 110 ? std::size_t{0} : OLD_EXTRA_OFFSET + HXTRA_SIZE);
}

// The old file's fixed part, as long as the copy's (copy_fixed_size).
WriteResult read_fixed_part(std::istream& in, PartialPlan& plan) {
    const std::uint16_t format = plan.header.formatcode;
    if (plan.header.numberofchannels > slot_count(format))
        return failed(WriteOutcome::damaged,
                      "its header counts " + std::to_string(plan.header.numberofchannels) +
                          " channels, more than its " + std::to_string(slot_count(format)) +
                          " descriptor slots");
    if (format == 110) {
        const auto extra = seek(in, HEADR_SIZE) ? read_exact(in, HXTRA110_SIZE) : std::nullopt;
        plan.with_streams =
            extra && (unpack_hxtra110(*extra)->extra.subset & SUBSET_EXTRA_DATA) != 0;
    }
    const auto fixed =
        seek(in, 0) ? read_exact(in, copy_fixed_size(format, plan.with_streams)) : std::nullopt;
    if (!fixed)
        return failed(WriteOutcome::damaged, "it ends inside its extra header or descriptor slots");
    plan.fixed = *fixed;
    return {};
}

// Whether any channel or amplitude stream of the old file has blocks: a recording without
// them holds no range at all.
bool holds_samples(const PartialPlan& plan) {
    const auto has_blocks = [](const ChannelPlan& channel) { return channel.slot.dboffset != 0; };
    return !plan.streams.empty() ||
           std::any_of(plan.channels.begin(), plan.channels.end(), has_blocks);
}

} // namespace

WriteResult make_plan(platform::FileInput& in, const std::optional<RangeAsked>& asked,
                      PartialPlan& plan) {
    const std::uint64_t file_size = in.file().size().value_or(0);
    const auto header = read_headr(in);
    if (!header && file_size >= HEADR_SIZE)
        return failed(WriteOutcome::no_header, "its header cannot be read");
    const WriteResult checked = check_header(header);
    if (!checked.ok())
        return checked;
    plan.header = *header;
    std::optional<TickRange> range;
    WriteResult result = range_in_ticks(asked, plan.header, range);
    if (!result.ok())
        return result;
    result = read_fixed_part(in, plan);
    if (result.ok())
        result = plan_channels(in, file_size, range, plan);
    if (result.ok() && plan.with_streams)
        result = plan_streams(in, file_size, range, plan);
    if (result.ok() && range && !holds_samples(plan))
        result = failed(WriteOutcome::out_of_range,
                        "it holds no samples: no channel has data blocks, and it has no amplitude "
                        "streams");
    if (result.ok())
        result = plan_control(in, file_size, plan);
    if (result.ok())
        result = place_blocks(plan);
    return result;
}

} // namespace rawfile

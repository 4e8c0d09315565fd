#include "rawfile/writers.hpp"

#include "platform/bytes.hpp"
#include "platform/names.hpp"
#include "platform/newfile.hpp"
#include "platform/readfile.hpp"
#include "rawfile/chain.hpp"
#include "rawfile/layout.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace rawfile {

const std::vector<std::string> DEFAULT_SITES{"C3-A1", "C4-A2", "P3-A1", "P4-A2"};

namespace {

constexpr std::uint32_t PSEUDO_DATECODE = 735399; // 2014-06-15
constexpr std::uint32_t PSEUDO_TIMECODE = 43200;  // 12:00
constexpr std::uint32_t PSEUDO_MACHINE = 59999;
constexpr std::uint32_t PSEUDO_DEVICE_ID = 9999;
constexpr std::uint8_t PSEUDO_LCODE = 5;
constexpr std::uint16_t TEXT_MARK = 0xF000;
constexpr std::uint16_t SITE_RECORD = 0x4000;
// The longest text a record can carry: its u16 length counts 8 head bytes and the padded text.
constexpr std::size_t LONGEST_RECORD_TEXT = 65534 - 8;

WriteResult failed(WriteOutcome outcome, std::string reason) {
    return WriteResult{outcome, std::move(reason)};
}

// A header as every writer checks it before it writes.
WriteResult check_header(const std::optional<HEADR>& header) {
    if (!header)
        return failed(WriteOutcome::bad_header, "the file ends inside its header");
    // The type is tested before the format code, so a foreign file is reported as not_rawd and not
    // by whatever number stands at its format field.
    if (header->filetype != "RAWD")
        return failed(WriteOutcome::not_rawd, "its file type is not RAWD");
    if (!valid_format(header->formatcode))
        return failed(WriteOutcome::bad_format,
                      "format " + std::to_string(header->formatcode) + " is not accepted");
    return {};
}

// Opens `path` for update and reads its main header, checking what every writer needs.
struct Opened {
    std::fstream file;
    // Holds the file's values only when `result` is ok; otherwise it stays as default-constructed.
    HEADR header;
    WriteResult result;
};

Opened open_checked(std::string_view path, std::ios::openmode mode) {
    Opened o;
    // Cleared first so that the message after a failed open cannot come from some earlier call.
    errno = 0;
    o.file.open(platform::resolve_path(path), mode | std::ios::binary);
    if (!o.file) {
        o.result = failed(WriteOutcome::cannot_open, std::generic_category().message(errno));
        return o;
    }
    std::string buf(HEADR_SIZE, '\0');
    o.file.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // A file shorter than a header sets eofbit and failbit but not badbit, so it passes here and
    // is judged by what unpack_headr() makes of the bytes that were read.
    if (o.file.bad()) {
        o.result = failed(WriteOutcome::no_header, "its header cannot be read");
        return o;
    }
    // gcount() cuts the buffer to the bytes really read; the zeros it was filled with must not
    // pass for header content.
    const auto header = unpack_headr(std::string_view(buf).substr(0, o.file.gcount()));
    o.file.clear();
    o.result = check_header(header);
    // check_header() gives ok only for a header that is present, which makes the dereference below
    // valid.
    if (o.result.outcome == WriteOutcome::ok)
        o.header = *header;
    return o;
}

bool write_at(std::fstream& file, std::uint64_t offset, const std::string& bytes) {
    // seekp() does nothing while failbit is set, so state left by an earlier read is cleared
    // first. The seek in turn is what a file stream needs between reading and writing.
    file.clear();
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

WriteResult writeheader(std::string_view path, std::string_view clientcode,
                        std::string_view clientname, std::string_view /*protocol*/) {
    // `in` together with `out` opens an existing file and keeps its content; `out` alone would
    // empty it, and a missing file is not created.
    Opened o = open_checked(path, std::ios::in | std::ios::out);
    if (o.result.outcome != WriteOutcome::ok)
        return o.result;
    o.header.clientcode = std::string(clientcode);
    o.header.clientname = std::string(clientname);
    // The whole header is packed again, so the other fields go back as they were unpacked and the
    // bytes behind the header are not touched.
    if (!write_at(o.file, 0, pack_headr(o.header)))
        return failed(WriteOutcome::cannot_open, "the header cannot be written back");
    return {};
}

namespace {

// The header's client in a copy for a study data pool.
constexpr std::string_view POOL_CLIENTCODE = "STDYDATAPOOL";
constexpr std::size_t POOL_NAME_CHARACTERS = 60;
// Sample bytes are read and written this many at a time.
constexpr std::uint64_t COPY_PIECE = 256 * 1024;
// The last byte a block's offset and length can reach.
constexpr std::uint64_t OFFSET_LIMIT = std::numeric_limits<std::uint32_t>::max();

// The clock ticks a copy keeps, both ends kept; none: the whole recording.
struct TickRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

// The values of one chain that the copy keeps.
struct Kept {
    // Counted in i16 values, not bytes: 1000 kept values take 2000 bytes of a sample area.
    std::uint64_t from = 0;
    std::uint64_t count = 0;
};

struct ChannelPlan {
    CHANFMT slot;         // as the old file has it; dboffset 0 when nothing is copied
    Kept kept;            // when the slot has data
    // Set by place_blocks(); stays 0 for a slot without data.
    std::uint32_t at = 0; // the copy's block
};

// Streams carry no number of their own: the position in PartialPlan::streams is the stream number,
// and it follows the order of the old chain.
struct StreamPlan {
    std::uint32_t offset = 0; // the old file's block
    Kept kept;
    std::uint32_t at = 0;
};

struct ControlPlan {
    std::uint32_t offset = 0; // the old file's block
    // Can differ from `size`. A record of length 10 counts 10 toward the length but takes 16 bytes
    // of the file, and a record of length 0 ends the block early.
    std::uint32_t length = 0; // as stored in its head
    std::uint64_t size = 0;   // its head and the records the readers take from it
    std::uint32_t at = 0;
};

// Everything the copy is made of, found from the old file's heads before anything is written.
struct PartialPlan {
    HEADR header;
    std::string fixed; // the old file's fixed part
    // Can be true only for format 110; it makes the fixed part longer by the pointer to the first
    // stream block.
    bool with_streams = false;
    std::vector<ChannelPlan> channels; // one per descriptor slot
    std::vector<StreamPlan> streams;
    std::vector<ControlPlan> control;
};

// The samples a channel of sample-rate divisor d keeps of ticks first..last: from first / d on,
// (last - first + 1) / d of them, both rounded down to whole samples.
Kept channel_kept(const TickRange& range, std::uint8_t subset) {
    // Start and count are rounded separately. With a divisor of 2, ticks 100..299 give 100 samples
    // from sample 50 on, and ticks 5..9 give 5 / 2 = 2 samples from sample 2 on.
    const std::uint64_t divisor = subset == 0 ? 1 : subset; // 0 would divide by zero
    return {range.first / divisor, (range.last - range.first + 1) / divisor};
}

// The frames of the same stretch of time, the amplitude streams running at their own rate.
Kept stream_kept(const TickRange& range, std::uint16_t clockrate) {
    // Both ends are converted and the count is their difference, so two ranges that adjoin in
    // ticks also adjoin in frames, with none lost or doubled. The caller makes sure that
    // `clockrate` is not 0.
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
    // A cut short or empty block has an outcome of its own only as block 0 of the chain; the same
    // fault further along is reported as damaged.
    if (chain.faulty_block == 0 && chain.fault == BlockFault::cut_short)
        return failed(WriteOutcome::short_block, channel_name(channel));
    if (chain.faulty_block == 0 && chain.fault == BlockFault::empty)
        return failed(WriteOutcome::empty_block, channel_name(channel));
    if (chain.fault != BlockFault::none)
        return failed(WriteOutcome::damaged,
                      channel_name(channel) + "'s data blocks: " + fault_words(chain.fault));
    plan.kept = range ? channel_kept(*range, plan.slot.subset) : Kept{0, chain.values};
    // A range that overruns the data is refused, not shortened. With 1000 samples held, 100 from
    // sample 900 on just fit and 101 do not.
    if (plan.kept.from + plan.kept.count > chain.values) {
        std::string held =
            channel_name(channel) + " holds " + std::to_string(chain.values) + " samples";
        // The range was asked for in clock ticks or seconds, so the divisor is told as well to let
        // the caller relate the sample count to it.
        if (plan.slot.subset > 1)
            held += ", one per " + std::to_string(plan.slot.subset) + " clock ticks";
        return failed(WriteOutcome::out_of_range, held);
    }
    return {};
}

WriteResult plan_channels(std::istream& in, std::uint64_t file_size,
                          const std::optional<TickRange>& range, PartialPlan& plan) {
    const std::uint16_t format = plan.header.formatcode;
    // Runs over the full slot table, not just the counted channels, because fixed_part() writes
    // the table back from plan.channels and needs an entry for each slot.
    for (std::size_t i = 0; i < slot_count(format); ++i) {
        ChannelPlan channel;
        // Needs plan.fixed as read_fixed_part() leaves it, complete through the last slot; slot i
        // starts CHANFMT_SIZE x i behind the start of the table.
        channel.slot = *unpack_chanfmt(
            std::string_view(plan.fixed).substr(slot_table_offset(format) + CHANFMT_SIZE * i));
        // Slots the header does not count are never read: their blocks are not carried over.
        if (i >= plan.header.numberofchannels)
            channel.slot.dboffset = 0;
        // A slot without data is not held against the range, so an empty channel does not make the
        // copy fail as out of range.
        if (channel.slot.dboffset != 0) {
            const WriteResult result = plan_channel(in, file_size, range, i, channel);
            if (result.outcome != WriteOutcome::ok)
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
    // Returning false stops the walk. A fault within a block is left in `fault`, while a failure
    // of the walk itself comes back in `end`, so both are looked at afterwards.
    const ChainEnd end = walk_chain(in, start, ChainKind::data, [&](const ChainBlock& block) {
        fault = data_block_fault(block, file_size);
        if (fault != BlockFault::none)
            return false;
        const std::uint64_t values = (block.length - DBFMT_SIZE) / 2;
        // The full block is entered as kept; the loop below narrows it when a range was asked for.
        plan.streams.push_back(StreamPlan{block.offset, Kept{0, values}, 0});
        return true;
    });
    if (fault_of(end) != BlockFault::none)
        fault = fault_of(end);
    if (fault != BlockFault::none)
        return failed(WriteOutcome::damaged, "the amplitude stream blocks: " + fault_words(fault));
    if (!range || plan.streams.empty())
        return {};
    // Only a range given in ticks can arrive here with a clock rate of 0: range_in_ticks() has
    // refused one in seconds, and a whole copy has returned above.
    if (plan.header.clockrate == 0)
        return failed(WriteOutcome::damaged,
                      "its clock rate is 0, so the amplitude streams cannot be "
                      "cut to a stretch of time");
    for (std::size_t s = 0; s < plan.streams.size(); ++s) {
        // The block's full count, taken before `kept` is overwritten, since the check below
        // compares against it.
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
    // The visitor returns false both for a damaged record and for the regular end of the chain;
    // this flag tells the two apart.
    bool records_cut = false;
    const auto visit = [&](const ChainBlock& block) {
        const auto extent = control_extent(in, block, file_size);
        if (!extent) {
            records_cut = true;
            return false;
        }
        plan.control.push_back(ControlPlan{block.offset, block.length, extent->size, 0});
        // Blocks linked behind a record of length 0 are not planned, as the readers do not get to
        // them.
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

// A range as clock ticks: ticks as they are, or whole seconds at the file's clock rate.
struct RangeAsked {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    // Decides how `last` is meant: as ticks it is the last one kept, as seconds it is the first
    // one left out.
    bool seconds = false;
};

WriteResult range_in_ticks(const std::optional<RangeAsked>& asked, const HEADR& header,
                           std::optional<TickRange>& range) {
    if (!asked)
        return {};
    if (!asked->seconds) {
        // Equal ends are allowed here, as they ask for one tick; in seconds equal ends enclose
        // nothing and are refused below.
        if (asked->last < asked->first)
            return failed(WriteOutcome::bad_range, "the last sample lies before the first");
        range = TickRange{asked->first, asked->last};
        return {};
    }
    if (asked->last <= asked->first)
        return failed(WriteOutcome::bad_range, "the seconds end where they start, or before");
    if (header.clockrate == 0)
        return failed(WriteOutcome::damaged, "its clock rate is 0, so a second holds no samples");
    // Seconds 10 to 20 at a clock rate of 256 become ticks 2560..5119, which are 2560 ticks. The -
    // 1 turns the open end into the last tick kept.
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

// Reads the old file's header and heads, checking everything the copy needs.
WriteResult make_plan(platform::FileInput& in, const std::optional<RangeAsked>& asked,
                      PartialPlan& plan) {
    const std::uint64_t file_size = in.file().size().value_or(0);
    const auto header = read_headr(in);
    if (!header && file_size >= HEADR_SIZE)
        return failed(WriteOutcome::no_header, "its header cannot be read");
    const WriteResult checked = check_header(header);
    if (checked.outcome != WriteOutcome::ok)
        return checked;
    plan.header = *header;
    std::optional<TickRange> range;
    WriteResult result = range_in_ticks(asked, plan.header, range);
    if (result.outcome != WriteOutcome::ok)
        return result;
    result = read_fixed_part(in, plan);
    if (result.outcome == WriteOutcome::ok)
        result = plan_channels(in, file_size, range, plan);
    if (result.outcome == WriteOutcome::ok && plan.with_streams)
        result = plan_streams(in, file_size, range, plan);
    if (result.outcome == WriteOutcome::ok && range && !holds_samples(plan))
        result = failed(WriteOutcome::out_of_range,
                        "it holds no samples: no channel has data blocks, and it has no amplitude "
                        "streams");
    if (result.outcome == WriteOutcome::ok)
        result = plan_control(in, file_size, plan);
    if (result.outcome == WriteOutcome::ok)
        result = place_blocks(plan);
    return result;
}

// The copy's fixed part: the old one with the pool's client, the new offsets and no embedded
// summary.
std::string fixed_part(const PartialPlan& plan, std::string_view oldpath) {
    HEADR header = plan.header;
    header.clientcode = std::string(POOL_CLIENTCODE);
    header.clientname = std::string(
        oldpath.substr(oldpath.size() - std::min(oldpath.size(), POOL_NAME_CHARACTERS)));
    header.cboffset = plan.control.empty() ? 0 : plan.control.front().at;
    header.maxblocksize = 0;
    for (const ChannelPlan& channel : plan.channels)
        if (channel.slot.dboffset != 0)
            header.maxblocksize =
                std::max(header.maxblocksize,
                         static_cast<std::uint32_t>(DBFMT_SIZE + 2 * channel.kept.count));

    const std::uint16_t format = header.formatcode;
    std::string out = pack_headr(header);
    if (format == 110) {
        HXTRA110 extra = *unpack_hxtra110(std::string_view(plan.fixed).substr(HEADR_SIZE));
        extra.summaryoffset = 0;
        out += pack_hxtra110(extra);
    }
    for (const ChannelPlan& channel : plan.channels) {
        CHANFMT slot = channel.slot;
        if (slot.dboffset != 0)
            slot.dboffset = channel.at;
        out += pack_chanfmt(slot);
    }
    if (format != 110)
        out += plan.fixed.substr(OLD_EXTRA_OFFSET);
    if (plan.with_streams)
        bytes::put_u32le(out, plan.streams.empty() ? 0 : plan.streams.front().at);
    return out;
}

std::string block_head(std::uint32_t length, std::uint32_t next) {
    DBFMT head;
    head.length = length;
    head.nextoffset = next;
    return pack_dbfmt(head);
}

// How copying bytes of the old file into the copy ended.
enum class Copied { all, read_failed, write_failed };

Copied copy_bytes(std::istream& in, std::uint64_t offset, std::uint64_t count,
                  platform::PendingFile& out) {
    if (!seek(in, offset))
        return Copied::read_failed;
    while (count > 0) {
        // Bounds the memory used, whatever the block's size: 600 KiB go over as 256, 256 and 88
        // KiB. After a failure the pieces already appended stay in `out`, so the caller must give
        // the copy up.
        const std::uint64_t piece = std::min(count, COPY_PIECE);
        const auto bytes = read_exact(in, static_cast<std::size_t>(piece));
        if (!bytes)
            return Copied::read_failed;
        if (!out.append(*bytes))
            return Copied::write_failed;
        count -= piece;
    }
    return Copied::all;
}

Copied copy_control(std::istream& in, const PartialPlan& plan, platform::PendingFile& out) {
    for (std::size_t i = 0; i < plan.control.size(); ++i) {
        const ControlPlan& block = plan.control[i];
        const std::uint32_t next = i + 1 < plan.control.size() ? plan.control[i + 1].at : 0;
        if (!out.append(pack_hctl(ControlBlockHead{block.length, next})))
            return Copied::write_failed;
        const Copied copied =
            copy_bytes(in, std::uint64_t{block.offset} + HCTL_SIZE, block.size - HCTL_SIZE, out);
        if (copied != Copied::all)
            return copied;
    }
    return Copied::all;
}

Copied copy_channel(std::istream& in, const ChannelPlan& channel, platform::PendingFile& out) {
    const Kept& kept = channel.kept;
    if (!out.append(block_head(static_cast<std::uint32_t>(DBFMT_SIZE + 2 * kept.count), 0)))
        return Copied::write_failed;
    // take_values() gives back only a number of values, so the callback leaves its own failure
    // here; a failed write is then not mistaken for a chain that came up short.
    Copied copied = Copied::all;
    const auto take = [&](std::uint64_t offset, std::uint64_t count) {
        copied = copy_bytes(in, offset, count, out);
        return copied == Copied::all;
    };
    const std::uint64_t taken = take_values(in, channel.slot.dboffset, kept.from, kept.count, take);
    // A chain that holds less than it did a moment ago: the file changed under the copy.
    if (copied == Copied::all && taken != kept.count)
        return Copied::read_failed;
    return copied;
}

Copied copy_streams(std::istream& in, const PartialPlan& plan, platform::PendingFile& out) {
    for (std::size_t s = 0; s < plan.streams.size(); ++s) {
        const StreamPlan& stream = plan.streams[s];
        // Streams stay separate linked blocks, unlike a channel's data, since a stream is found by
        // its place in the chain. One with no kept values still gets its head, so those behind it
        // keep their numbers.
        const std::uint32_t next = s + 1 < plan.streams.size() ? plan.streams[s + 1].at : 0;
        if (!out.append(
                block_head(static_cast<std::uint32_t>(DBFMT_SIZE + 2 * stream.kept.count), next)))
            return Copied::write_failed;
        const std::uint64_t area = std::uint64_t{stream.offset} + DBFMT_SIZE;
        const Copied copied =
            copy_bytes(in, area + 2 * stream.kept.from, 2 * stream.kept.count, out);
        if (copied != Copied::all)
            return copied;
    }
    return Copied::all;
}

// Writes the copy in one pass over the kept blocks, in the order place_blocks() laid them.
Copied copy_blocks(std::istream& in, const PartialPlan& plan, platform::PendingFile& out) {
    // The first failure sticks: each later step runs only while `copied` is still `all`.
    Copied copied = copy_control(in, plan, out);
    for (const ChannelPlan& channel : plan.channels)
        if (copied == Copied::all && channel.slot.dboffset != 0)
            copied = copy_channel(in, channel, out);
    if (copied == Copied::all)
        copied = copy_streams(in, plan, out);
    return copied;
}

WriteResult write_copy(platform::FileInput& in, const PartialPlan& plan, std::string_view newpath,
                       std::string_view oldpath) {
    const std::filesystem::path target = platform::resolve_path(newpath);
    std::error_code ec;
    // symlink_status() does not follow links, so a link whose target is missing also counts as
    // existing and is not written through.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)))
        return failed(WriteOutcome::cannot_write, std::generic_category().message(EEXIST));
    std::string reason;
    const auto out = platform::PendingFile::create(target, reason);
    if (!out)
        return failed(WriteOutcome::cannot_write, reason);
    const Copied copied =
        out->append(fixed_part(plan, oldpath)) ? copy_blocks(in, plan, *out) : Copied::write_failed;
    if (copied == Copied::read_failed)
        return failed(WriteOutcome::damaged, "it changed while it was copied");
    // finish() is reached only when the fixed part and the blocks were all appended; a failed
    // append or read leaves the pending file unfinished.
    if (copied == Copied::write_failed || !out->finish())
        return failed(WriteOutcome::cannot_write, out->reason());
    return {};
}

WriteResult make_partial(std::string_view newpath, std::string_view oldpath,
                         const std::optional<RangeAsked>& asked) {
    platform::FileInput in(platform::resolve_path(oldpath));
    if (!in.is_open())
        return failed(WriteOutcome::cannot_open,
                      platform::why_unreadable(platform::resolve_path(oldpath)));
    // The plan is completed before `newpath` is touched, so a damaged source or a range that does
    // not fit creates no file.
    PartialPlan plan;
    const WriteResult planned = make_plan(in, asked, plan);
    if (planned.outcome != WriteOutcome::ok)
        return planned;
    return write_copy(in, plan, newpath, oldpath);
}

} // namespace

WriteResult MakeRawPartial(std::string_view newpath, std::string_view oldpath,
                           std::optional<std::uint32_t> first, std::uint32_t last) {
    std::optional<RangeAsked> asked;
    // Without `first` the whole recording is copied and `last` is not looked at.
    if (first)
        asked = RangeAsked{*first, last, false};
    return make_partial(newpath, oldpath, asked);
}

WriteResult make_raw_partial_seconds(std::string_view newpath, std::string_view oldpath,
                                     std::uint32_t from, std::uint32_t to) {
    return make_partial(newpath, oldpath, RangeAsked{from, to, true});
}
namespace {

std::int16_t to_sample(double value, std::optional<double> scalefactor) {
    const double scaled = scalefactor ? value / *scalefactor : value;
    // NaN passes through clamp() unchanged, and converting it to an integer is undefined, so it
    // becomes 0 here.
    if (std::isnan(scaled))
        return 0;
    // Clamped before the cast because a value outside the i16 range cannot be converted either.
    // Fractions are dropped toward zero: 12.9 gives 12 and -12.9 gives -12.
    return static_cast<std::int16_t>(std::trunc(std::clamp(scaled, -32768.0, 32767.0)));
}

std::string record(std::uint16_t action, std::string_view text) {
    text = text.substr(0, LONGEST_RECORD_TEXT);
    // Rounded up to an even length of at least 8, so a record is never shorter than its 16-byte
    // head. "C3-A1" has 5 characters, is padded to 8 and makes a record of 16 bytes; 11 characters
    // are padded to 12 and make 20.
    const std::size_t padded = std::max<std::size_t>(8, (text.size() + 1) & ~std::size_t{1});
    std::string out;
    bytes::put_u16le(out, static_cast<std::uint16_t>(8 + padded));
    bytes::put_u16le(out, action);
    bytes::put_u32le(out, 0);
    bytes::put_text(out, text, padded);
    return out;
}

PseudoResult not_written(std::string reason) {
    return PseudoResult{PseudoOutcome::not_written, std::move(reason)};
}

// The extra header of a pseudo-file: its origin and the client's sex and birth date.
HXTRA extra_header(const UserRecord& user) {
    HXTRA x;
    x.lcode = PSEUDO_LCODE;
    x.bsex = user.sex.empty() ? 0 : static_cast<std::uint8_t>(user.sex[0]);
    x.birthdate = user.birthdate;
    return x;
}

} // namespace

std::string _makecb(std::string_view comment, const std::vector<std::string>& sites) {
    std::string records;
    if (!comment.empty())
        records += record(TEXT_MARK, comment);
    for (std::size_t i = 0; i < sites.size(); ++i)
        records += record(static_cast<std::uint16_t>(SITE_RECORD + i), sites[i]);
    return pack_hctl(ControlBlockHead{static_cast<std::uint32_t>(HCTL_SIZE + records.size()), 0}) +
           records;
}

std::string _reformat(std::optional<double> scalefactor, const std::vector<double>& values) {
    DBFMT head;
    // One block holds the whole channel, so this is also the exact size of the returned string.
    head.length = static_cast<std::uint32_t>(DBFMT_SIZE + 2 * values.size());
    std::string out = pack_dbfmt(head);
    out.reserve(head.length);
    for (const double value : values)
        bytes::put_i16le(out, to_sample(value, scalefactor));
    return out;
}

namespace {

// The main header of a pseudo-file: `channels` channels of `blocksize`-byte blocks, behind one
// control block at the end of the fixed part.
HEADR pseudo_header(std::uint16_t format, std::uint16_t clockrate, std::size_t channels,
                    std::uint64_t blocksize, const UserRecord& user) {
    HEADR h;
    h.filetype = "RAWD";
    h.formatcode = format;
    h.datecode = PSEUDO_DATECODE;
    h.timecode = PSEUDO_TIMECODE;
    h.clientcode = user.clientcode;
    h.clientname = user.clientname;
    h.machineID = PSEUDO_MACHINE;
    h.clockrate = clockrate;
    h.numberofchannels = static_cast<std::uint16_t>(channels);
    h.formatstring = format == 110 ? "CCCCIRI" : "CCIRI";
    h.cboffset = static_cast<std::uint32_t>(fixed_part_size(format, false));
    h.maxblocksize = static_cast<std::uint32_t>(blocksize);
    return h;
}

// The fixed part: the main header, the extra header where the format lays it, and the
// descriptor slots, the channels' blocks of `blocksize` bytes following the control block of
// `cb_size` bytes.
std::string pseudo_fixed_part(const HEADR& h, const UserRecord& user, std::size_t cb_size,
                              std::uint64_t blocksize,
                              const std::optional<std::vector<double>>& scalefactors) {
    std::string fixed = pack_headr(h);
    if (h.formatcode == 110) {
        HXTRA110 extra{extra_header(user), 0};
        extra.extra.spare = static_cast<std::uint32_t>(CHANFMT_OFFSET_110);
        fixed += pack_hxtra110(extra);
    }
    for (std::size_t c = 0; c < slot_count(h.formatcode); ++c) {
        CHANFMT slot;
        if (c < h.numberofchannels) {
            slot.subset = 1;
            slot.ID = PSEUDO_DEVICE_ID;
            slot.scalefactor =
                scalefactors && c < scalefactors->size() ? (*scalefactors)[c] : DUMMYSCALEFACTOR;
            slot.dboffset = static_cast<std::uint32_t>(h.cboffset + cb_size + c * blocksize);
        }
        fixed += pack_chanfmt(slot);
    }
    if (h.formatcode != 110) // format 106 writes the extra header's first 24 bytes
        fixed += pack_hxtra(extra_header(user)).substr(0, HXTRA106_SIZE);
    return fixed;
}

} // namespace

PseudoResult create_pseudo_file(std::string_view path, std::uint16_t clockrate,
                                std::vector<std::vector<double>> channels, std::string_view comment,
                                const std::vector<std::string>& sites,
                                const std::optional<std::vector<double>>& scalefactors,
                                const UserRecord& user) {
    if (channels.empty())
        return not_written("no channels");
    if (channels.size() % 2 != 0)
        channels.push_back(channels.back());
    const std::uint16_t format = channels.size() > 2 ? 110 : 106;
    if (channels.size() > slot_count(format))
        return not_written(std::to_string(channels.size()) + " channels, more than the " +
                           std::to_string(slot_count(format)) + " descriptor slots");
    errno = 0;
    std::ofstream out(platform::resolve_path(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return not_written(std::generic_category().message(errno));

    const std::size_t n = channels[0].size();
    const std::uint64_t blocksize = DBFMT_SIZE + 2 * n;
    const HEADR h = pseudo_header(format, clockrate, channels.size(), blocksize, user);
    const std::vector<std::string> used_sites(
        sites.begin(),
        sites.begin() + static_cast<std::ptrdiff_t>(std::min(sites.size(), channels.size())));
    const std::string cb = _makecb(comment, used_sites);
    out << pseudo_fixed_part(h, user, cb.size(), blocksize, scalefactors) << cb;
    const std::optional<double> factor =
        scalefactors ? std::nullopt : std::optional<double>(DUMMYSCALEFACTOR);
    for (auto& channel : channels) {
        channel.resize(n, 0.0);
        out << _reformat(factor, channel);
    }
    out.flush();
    if (!out)
        return not_written("the file cannot be written");
    return {};
}

} // namespace rawfile

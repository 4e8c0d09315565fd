// The trimmed copy: a recording for a study data pool written from its plan (partialplan.cpp)
// in one pass, under a temporary name, and named once it is whole.
#include "rawfile/partialplan.hpp"

#include "platform/bytes.hpp"
#include "platform/names.hpp"
#include "platform/newfile.hpp"
#include "rawfile/chain.hpp"
#include "rawfile/headerwrite.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace rawfile {

namespace {

// The header's client in a copy for a study data pool.
constexpr std::string_view POOL_CLIENTCODE = "STDYDATAPOOL";
// The client name field holds 64 bytes, so this leaves at least four NULs behind the name.
constexpr std::size_t POOL_NAME_CHARACTERS = 60;
// Sample bytes are read and written this many at a time.
constexpr std::uint64_t COPY_PIECE = 256 * 1024;

// The copy's fixed part: the old one with the pool's client, the new offsets and no embedded
// summary.
std::string fixed_part(const PartialPlan& plan, std::string_view oldpath) {
    // The parts are appended in file order, and the total must be the size the plan counted on:
    // the block offsets written here are absolute, so one byte more or less would shift every
    // block away from its offset.
    HEADR header = plan.header;
    header.clientcode = std::string(POOL_CLIENTCODE);
    // Keeps the end of the path, where the file name is. A path of 100 characters is taken from
    // character 40 on, one of 20 characters whole; the minimum stops the start from going below
    // zero.
    header.clientname = std::string(
        oldpath.substr(oldpath.size() - std::min(oldpath.size(), POOL_NAME_CHARACTERS)));
    header.cboffset = plan.control.empty() ? 0 : plan.control.front().at;
    // Worked out anew, because copy_channel() writes each channel as a single block. A channel
    // with 1000 kept samples needs 14 + 2 * 1000 = 2014 bytes. Channels without data do not count.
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
        // The embedded summary is not copied, so the old offset would point at unrelated bytes.
        extra.summaryoffset = 0;
        out += pack_hxtra110(extra);
    }
    for (const ChannelPlan& channel : plan.channels) {
        CHANFMT slot = channel.slot;
        // Changed in a local copy only, since copy_channel() still needs the plan's slot for the
        // old data offset. A channel without data keeps its 0.
        if (slot.dboffset != 0)
            slot.dboffset = channel.at;
        out += pack_chanfmt(slot);
    }
    // In the older formats the extra header follows the slots, and whatever the plan holds from
    // there on is taken over unchanged.
    if (format != 110)
        out += plan.fixed.substr(OLD_EXTRA_OFFSET);
    if (plan.with_streams)
        bytes::put_u32le(out, plan.streams.empty() ? 0 : plan.streams.front().at);
    return out;
}

// The type code, data code and timestamp stay 0 in the blocks of the copy.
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
    // 600 KiB goes over in pieces of 256, 256 and 88 KiB, so memory use does not grow with the
    // block. The two kinds of failure are kept apart because write_copy() reports them as
    // different outcomes.
    while (count > 0) {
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
        // Links the blocks by their places in the copy; the old next offsets would lead to
        // positions in the old file. The last block gets 0.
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
    // The kept samples may be spread over several old blocks but go into one new block, so its
    // length is known up front and it has no successor.
    if (!out.append(block_head(static_cast<std::uint32_t>(DBFMT_SIZE + 2 * kept.count), 0)))
        return Copied::write_failed;
    Copied copied = Copied::all;
    // Returning false stops the walk, while the captured variable remembers whether reading or
    // writing failed.
    const auto take = [&](std::uint64_t offset, std::uint64_t count) {
        copied = copy_bytes(in, offset, count, out);
        return copied == Copied::all;
    };
    // The head already written promises kept.count values, so the number really taken has to be
    // compared with it.
    const std::uint64_t taken = take_values(in, channel.slot.dboffset, kept.from, kept.count, take);
    // A chain that holds less than it did a moment ago: the file changed under the copy.
    if (copied == Copied::all && taken != kept.count)
        return Copied::read_failed;
    return copied;
}

Copied copy_streams(std::istream& in, const PartialPlan& plan, platform::PendingFile& out) {
    for (std::size_t s = 0; s < plan.streams.size(); ++s) {
        const StreamPlan& stream = plan.streams[s];
        const std::uint32_t next = s + 1 < plan.streams.size() ? plan.streams[s + 1].at : 0;
        if (!out.append(
                block_head(static_cast<std::uint32_t>(DBFMT_SIZE + 2 * stream.kept.count), next)))
            return Copied::write_failed;
        // Widened to 64 bits before adding, so an offset near the 32-bit limit does not wrap. For
        // a stream at 1000 with values kept from 100 and a count of 50, copying starts at 1014 +
        // 200 = 1214 and takes 100 bytes.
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
    // After the first failure the remaining parts are skipped and that failure is returned.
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
    // Looks at the link itself, so a link that leads nowhere also counts as a name already taken.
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
    // finish() runs only when every byte has been appended, so an incomplete copy is not given its
    // final name from here.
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
    PartialPlan plan;
    // Planned before the target is touched, so a recording or range that is refused creates no
    // file.
    const WriteResult planned = make_plan(in, asked, plan);
    if (!planned.ok())
        return planned;
    return write_copy(in, plan, newpath, oldpath);
}

} // namespace

WriteResult MakeRawPartial(std::string_view newpath, std::string_view oldpath,
                           std::optional<std::uint32_t> first, std::uint32_t last) {
    std::optional<RangeAsked> asked;
    // Without a first value no range is asked for, and the last value is ignored.
    if (first)
        asked = RangeAsked{*first, last, false};
    return make_partial(newpath, oldpath, asked);
}

WriteResult make_raw_partial_seconds(std::string_view newpath, std::string_view oldpath,
                                     std::uint32_t from, std::uint32_t to) {
    // The flag marks the range as seconds; MakeRawPartial() passes false for the same field.
    return make_partial(newpath, oldpath, RangeAsked{from, to, true});
}

} // namespace rawfile

// The whole-file writer: a recording built from sample values, for demonstrations and tests.
#include "rawfile/writers.hpp"

#include "platform/bytes.hpp"
#include "platform/names.hpp"
#include "rawfile/layout.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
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
// Action code of the first site record; _makecb adds the site's index, so the third site is
// written under 0x4002.
constexpr std::uint16_t SITE_RECORD = 0x4000;
// The longest text a record can carry: its u16 length counts 8 head bytes and the padded text.
constexpr std::size_t LONGEST_RECORD_TEXT = 65534 - 8;

// Turns a value into a stored sample: divided by the factor if there is one, clamped to the i16
// range, then cut toward zero. Without a factor 12.7 becomes 12, -12.7 becomes -12 and 40000
// becomes 32767. NaN passes through the clamp and has no defined integer cast, so it is caught
// first and stored as 0.
std::int16_t to_sample(double value, std::optional<double> scalefactor) {
    const double scaled = scalefactor ? value / *scalefactor : value;
    if (std::isnan(scaled))
        return 0;
    return static_cast<std::int16_t>(std::trunc(std::clamp(scaled, -32768.0, 32767.0)));
}

// Lays one control record: a length, an action code, a zero u32, then the text in a field of even
// size, at least 8 bytes. "C3-A1" has 5 characters, rounded up to 6 and raised to 8, so its length
// is 16; a text of 9 takes 10 and gives 18. A text beyond LONGEST_RECORD_TEXT is cut without
// notice, which keeps the length within its u16.
std::string record(std::uint16_t action, std::string_view text) {
    text = text.substr(0, LONGEST_RECORD_TEXT);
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

// Builds the whole control block, its head included. An empty comment leaves no record, whereas an
// empty site name still gets one, so a site's action code always follows from its place in the
// list. The records are collected first because the head holds the length of the complete block.
std::string _makecb(std::string_view comment, const std::vector<std::string>& sites) {
    std::string records;
    if (!comment.empty())
        records += record(TEXT_MARK, comment);
    for (std::size_t i = 0; i < sites.size(); ++i)
        records += record(static_cast<std::uint16_t>(SITE_RECORD + i), sites[i]);
    return pack_hctl(ControlBlockHead{static_cast<std::uint32_t>(HCTL_SIZE + records.size()), 0}) +
           records;
}

// Builds one channel's data block: the head, whose length counts itself as well, then two bytes
// per sample. No factor means the values are stored as they come, only clamped and truncated.
std::string _reformat(std::optional<double> scalefactor, const std::vector<double>& values) {
    DBFMT head;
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
    // The control block is written straight after the fixed part, so this size must equal the
    // number of bytes pseudo_fixed_part returns; the channel offsets are counted from it too.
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
    // Every slot of the format is written, used or not, as the fixed part's size does not depend
    // on the channel count. Slots past the last channel keep CHANFMT's defaults.
    for (std::size_t c = 0; c < slot_count(h.formatcode); ++c) {
        CHANFMT slot;
        if (c < h.numberofchannels) {
            slot.subset = 1;
            slot.ID = PSEUDO_DEVICE_ID;
            slot.scalefactor =
                scalefactors && c < scalefactors->size() ? (*scalefactors)[c] : DUMMYSCALEFACTOR;
            // Blocks of equal size lie one after another behind the control block: channel 0
            // starts right at its end, channel 2 two block sizes later.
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
    // Channels are written in even numbers, so an odd last one is stored twice. This comes before
    // the format is chosen: one channel becomes two and takes format 106, three become four and
    // take 110.
    if (channels.size() % 2 != 0)
        channels.push_back(channels.back());
    const std::uint16_t format = channels.size() > 2 ? 110 : 106;
    if (channels.size() > slot_count(format))
        return not_written(std::to_string(channels.size()) + " channels, more than the " +
                           std::to_string(slot_count(format)) + " descriptor slots");
    // Cleared so that a failed open does not report an error left by an earlier call.
    errno = 0;
    // Opening empties an existing file, so the channel checks come first: a refused call leaves
    // the old file as it was.
    std::ofstream out(platform::resolve_path(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return not_written(std::generic_category().message(errno));

    // The first channel sets the sample count for all of them, since the slot offsets assume
    // blocks of one size.
    const std::size_t n = channels[0].size();
    const std::uint64_t blocksize = DBFMT_SIZE + 2 * n;
    const HEADR h = pseudo_header(format, clockrate, channels.size(), blocksize, user);
    const std::vector<std::string> used_sites(
        sites.begin(),
        sites.begin() + static_cast<std::ptrdiff_t>(std::min(sites.size(), channels.size())));
    // Built ahead of the fixed part, whose slot offsets need its size.
    const std::string cb = _makecb(comment, used_sites);
    out << pseudo_fixed_part(h, user, cb.size(), blocksize, scalefactors) << cb;
    // Given scale factors go only into the slots, and the values are stored undivided. Without
    // them each value is divided by DUMMYSCALEFACTOR, the same factor the slots then carry.
    const std::optional<double> factor =
        scalefactors ? std::nullopt : std::optional<double>(DUMMYSCALEFACTOR);
    for (auto& channel : channels) {
        // Longer channels are cut to the first one's length and shorter ones filled up with zeros.
        channel.resize(n, 0.0);
        out << _reformat(factor, channel);
    }
    // Pushes out buffered bytes so that a late write error shows in the stream's state before it
    // is tested.
    out.flush();
    if (!out)
        return not_written("the file cannot be written");
    return {};
}

} // namespace rawfile

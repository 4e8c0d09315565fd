#include "rawfile/layout.hpp"

#include "platform/bytes.hpp"

#include <algorithm>

namespace rawfile {

using bytes::byte_at;
using bytes::u16le_at;
using bytes::u32le_at;

bool valid_format(std::uint16_t formatcode) {
    return std::find(VALIDFORMATS.begin(), VALIDFORMATS.end(), formatcode) != VALIDFORMATS.end();
}

std::size_t slot_table_offset(std::uint16_t formatcode) {
    return formatcode == 110 ? CHANFMT_OFFSET_110 : HEADR_SIZE;
}

std::size_t slot_count(std::uint16_t formatcode) {
    return formatcode == 110 ? SLOTS_110 : OLD_SLOTS;
}

std::size_t fixed_part_size(std::uint16_t formatcode, bool with_streams) {
    switch (formatcode) {
    case 110:
        return AMPL_POINTER_OFFSET + (with_streams ? 4 : 0);
    case 108:
        return OLD_EXTRA_OFFSET + HXTRA108_SIZE;
    case 106:
        return OLD_EXTRA_OFFSET + HXTRA106_SIZE;
    default:
        return OLD_EXTRA_OFFSET;
    }
}

namespace {

std::string text_at(std::string_view buf, std::size_t offset, std::size_t width) {
    return std::string(buf.substr(offset, width));
}

double f64_at(std::string_view buf, std::size_t offset) { return *bytes::f64le(buf, offset); }

} // namespace

std::optional<HEADR> unpack_headr(std::string_view buf) {
    if (buf.size() < HEADR_SIZE)
        return std::nullopt;
    HEADR h;
    h.filetype = text_at(buf, 0, 4);
    h.formatcode = u16le_at(buf, 4);
    h.datecode = u32le_at(buf, 6);
    h.timecode = u32le_at(buf, 10);
    h.clientcode = text_at(buf, 14, 32);
    h.clientname = text_at(buf, 46, 64);
    h.machineID = u32le_at(buf, 110);
    h.clockrate = u16le_at(buf, 114);
    h.numberofchannels = u16le_at(buf, 116);
    h.formatstring = text_at(buf, 118, 16);
    for (std::size_t i = 0; i < h.F.size(); ++i)
        h.F[i] = u32le_at(buf, 134 + 4 * i);
    h.cboffset = u32le_at(buf, 262);
    h.maxblocksize = u32le_at(buf, 266);
    return h;
}

std::optional<CHANFMT> unpack_chanfmt(std::string_view buf) {
    if (buf.size() < CHANFMT_SIZE)
        return std::nullopt;
    CHANFMT c;
    c.typecode = byte_at(buf, 0);
    c.channel = byte_at(buf, 1);
    c.subset = byte_at(buf, 2);
    c.datatype = byte_at(buf, 3);
    c.ID = u32le_at(buf, 4);
    c.scalefactor = f64_at(buf, 8);
    c.dboffset = u32le_at(buf, 16);
    return c;
}

std::optional<DBFMT> unpack_dbfmt(std::string_view buf) {
    if (buf.size() < DBFMT_SIZE)
        return std::nullopt;
    DBFMT d;
    d.length = u32le_at(buf, 0);
    d.typecode = byte_at(buf, 4);
    d.datacode = byte_at(buf, 5);
    d.timestamp = u32le_at(buf, 6);
    d.nextoffset = u32le_at(buf, 10);
    return d;
}

std::optional<HXTRA> unpack_hxtra(std::string_view buf) {
    if (buf.size() < HXTRA_SIZE)
        return std::nullopt;
    HXTRA x;
    x.lcode = byte_at(buf, 0);
    x.subset = byte_at(buf, 1);
    x.bsex = byte_at(buf, 2);
    x.filler = text_at(buf, 3, 17);
    x.birthdate = u32le_at(buf, 20);
    x.xguid = text_at(buf, 24, 32);
    x.spare = u32le_at(buf, 56);
    return x;
}

std::optional<HXTRA110> unpack_hxtra110(std::string_view buf) {
    if (buf.size() < HXTRA110_SIZE)
        return std::nullopt;
    return HXTRA110{*unpack_hxtra(buf), u32le_at(buf, HXTRA_SIZE)};
}

std::optional<ControlBlockHead> unpack_hctl(std::string_view buf) {
    if (buf.size() < HCTL_SIZE)
        return std::nullopt;
    return ControlBlockHead{u32le_at(buf, 0), u32le_at(buf, 4)};
}

std::optional<ControlRecordHead> unpack_hcb(std::string_view buf) {
    if (buf.size() < HCB_SIZE)
        return std::nullopt;
    return ControlRecordHead{u16le_at(buf, 0), u16le_at(buf, 2), u32le_at(buf, 4),
                             text_at(buf, 8, 8)};
}

std::string pack_headr(const HEADR& h) {
    std::string out;
    bytes::put_text(out, h.filetype, 4);
    bytes::put_u16le(out, h.formatcode);
    bytes::put_u32le(out, h.datecode);
    bytes::put_u32le(out, h.timecode);
    bytes::put_text(out, h.clientcode, 32);
    bytes::put_text(out, h.clientname, 64);
    bytes::put_u32le(out, h.machineID);
    bytes::put_u16le(out, h.clockrate);
    bytes::put_u16le(out, h.numberofchannels);
    bytes::put_text(out, h.formatstring, 16);
    for (const std::uint32_t word : h.F)
        bytes::put_u32le(out, word);
    bytes::put_u32le(out, h.cboffset);
    bytes::put_u32le(out, h.maxblocksize);
    return out;
}

std::string pack_chanfmt(const CHANFMT& c) {
    std::string out;
    bytes::put_u8(out, c.typecode);
    bytes::put_u8(out, c.channel);
    bytes::put_u8(out, c.subset);
    bytes::put_u8(out, c.datatype);
    bytes::put_u32le(out, c.ID);
    bytes::put_f64le(out, c.scalefactor);
    bytes::put_u32le(out, c.dboffset);
    return out;
}

std::string pack_dbfmt(const DBFMT& d) {
    std::string out;
    bytes::put_u32le(out, d.length);
    bytes::put_u8(out, d.typecode);
    bytes::put_u8(out, d.datacode);
    bytes::put_u32le(out, d.timestamp);
    bytes::put_u32le(out, d.nextoffset);
    return out;
}

std::string pack_hxtra(const HXTRA& x) {
    std::string out;
    bytes::put_u8(out, x.lcode);
    bytes::put_u8(out, x.subset);
    bytes::put_u8(out, x.bsex);
    bytes::put_text(out, x.filler, 17);
    bytes::put_u32le(out, x.birthdate);
    bytes::put_text(out, x.xguid, 32);
    bytes::put_u32le(out, x.spare);
    return out;
}

std::string pack_hxtra110(const HXTRA110& x) {
    std::string out = pack_hxtra(x.extra);
    bytes::put_u32le(out, x.summaryoffset);
    return out;
}

std::string pack_hctl(const ControlBlockHead& c) {
    std::string out;
    bytes::put_u32le(out, c.length);
    bytes::put_u32le(out, c.next);
    return out;
}

namespace {

// Reads of at most this many bytes are not checked against the file size first: their buffer
// is small whatever the file says.
constexpr std::size_t SMALL_READ = 4096;

} // namespace

std::optional<std::uint64_t> bytes_left(std::istream& in) {
    const auto here = in.tellg();
    if (here < 0 || !in.seekg(0, std::ios::end))
        return std::nullopt;
    const auto end = in.tellg();
    in.seekg(here);
    if (end < here)
        return std::nullopt;
    return static_cast<std::uint64_t>(end - here);
}

std::optional<std::string> read_exact(std::istream& in, std::size_t count) {
    if (count > SMALL_READ) {
        const auto left = bytes_left(in);
        if (!left || *left < count)
            return std::nullopt;
    }
    std::string out = read_upto(in, count);
    if (out.size() != count)
        return std::nullopt;
    return out;
}

std::string read_upto(std::istream& in, std::size_t count) {
    if (count > SMALL_READ) {
        const auto left = bytes_left(in);
        count = left ? static_cast<std::size_t>(std::min<std::uint64_t>(count, *left)) : 0;
    }
    std::string out(count, '\0');
    in.read(out.data(), static_cast<std::streamsize>(count));
    out.resize(static_cast<std::size_t>(in.gcount()));
    in.clear();
    return out;
}

bool seek(std::istream& in, std::uint64_t position) {
    in.clear();
    return static_cast<bool>(in.seekg(static_cast<std::streamoff>(position)));
}

std::optional<std::uint64_t> position(std::istream& in) {
    const auto here = in.tellg();
    if (here < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(here);
}

std::optional<HEADR> read_headr(std::istream& in) {
    if (!seek(in, 0))
        return std::nullopt;
    const auto buf = read_exact(in, HEADR_SIZE);
    return buf ? unpack_headr(*buf) : std::nullopt;
}

} // namespace rawfile

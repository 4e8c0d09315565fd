#include "rawfile/writers.hpp"

#include "platform/bytes.hpp"
#include "platform/names.hpp"
#include "rawfile/layout.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace rawfile {

const std::vector<std::string> DEFAULT_SITES{"C3-A1", "C4-A2", "P3-A1", "P4-A2"};

namespace {

constexpr std::uint32_t PSEUDO_DATECODE = 735399; // 2014-06-15
constexpr std::uint32_t PSEUDO_TIMECODE = 43200;  // 12:00
constexpr std::uint32_t PSEUDO_MACHINE = 59999;
constexpr std::uint32_t PSEUDO_DEVICE_ID = 9999;
constexpr std::uint8_t PSEUDO_LCODE = 5;
constexpr std::size_t EXTRA_PART_SIZE = 24; // the five extra-header fields the writer fills
constexpr std::uint16_t TEXT_MARK = 0xF000;
constexpr std::uint16_t SITE_RECORD = 0x4000;
// The longest text a record can carry: its u16 length counts 8 head bytes and the padded text.
constexpr std::size_t LONGEST_RECORD_TEXT = 65534 - 8;

// Opens `path` for update and reads its main header, checking what every writer needs.
struct Opened {
    std::fstream file;
    HEADR header;
    WriteResult result = WRITE_OK;
};

Opened open_checked(std::string_view path, std::ios::openmode mode) {
    Opened o;
    o.file.open(platform::resolve_path(path), mode | std::ios::binary);
    if (!o.file) {
        o.result = WRITE_CANNOT_OPEN;
        return o;
    }
    std::string buf(HEADR_SIZE, '\0');
    o.file.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (o.file.bad()) {
        o.result = WRITE_NO_HEADER;
        return o;
    }
    const auto header = unpack_headr(std::string_view(buf).substr(0, o.file.gcount()));
    o.file.clear();
    if (!header)
        o.result = WRITE_BAD_HEADER;
    else if (header->filetype != "RAWD")
        o.result = WRITE_NOT_RAWD;
    else if (!valid_format(header->formatcode))
        o.result = WRITE_BAD_FORMAT;
    else
        o.header = *header;
    return o;
}

bool write_at(std::fstream& file, std::uint64_t offset, const std::string& bytes) {
    file.clear();
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

WriteResult writeheader(std::string_view path, std::string_view clientcode,
                        std::string_view clientname, std::string_view /*protocol*/) {
    Opened o = open_checked(path, std::ios::in | std::ios::out);
    if (o.result != WRITE_OK)
        return o.result;
    o.header.clientcode = std::string(clientcode);
    o.header.clientname = std::string(clientname);
    return write_at(o.file, 0, pack_headr(o.header)) ? WRITE_OK : WRITE_CANNOT_OPEN;
}

namespace {

// Trims one channel's first block; WRITE_OK or the channel's failure code.
WriteResult trim_first_block(std::fstream& file, std::uint64_t slot_at, std::uint32_t first,
                             std::uint32_t last) {
    file.clear();
    file.seekg(static_cast<std::streamoff>(slot_at));
    const auto slot_buf = read_exact(file, CHANFMT_SIZE);
    if (!slot_buf)
        return PARTIAL_SHORT_BLOCK;
    CHANFMT slot = *unpack_chanfmt(*slot_buf);
    if (slot.dboffset == 0)
        return WRITE_OK;
    file.seekg(slot.dboffset);
    const auto head_buf = read_exact(file, DBFMT_SIZE);
    if (!head_buf)
        return PARTIAL_SHORT_BLOCK;
    DBFMT head = *unpack_dbfmt(*head_buf);
    if (head.length == 0)
        return PARTIAL_EMPTY_BLOCK;
    // A divisor of 0 would divide by zero; such a slot holds one sample per clock tick.
    const std::uint64_t divisor = slot.subset == 0 ? 1 : slot.subset;
    const std::uint64_t kept_bytes = (std::uint64_t{last} - first + 1) * 2;
    const std::uint64_t length = ((kept_bytes / divisor) & ~std::uint64_t{1}) + DBFMT_SIZE;
    const std::uint64_t at =
        slot.dboffset + ((std::uint64_t{first} * 2 / divisor) & ~std::uint64_t{1});
    constexpr std::uint64_t LIMIT = std::numeric_limits<std::uint32_t>::max();
    if (length > LIMIT || at > LIMIT)
        return PARTIAL_OUT_OF_RANGE;
    // A kept range reaching past the block would give it a length over the bytes of the next
    // block, or past the end of the file.
    if (at + length > std::uint64_t{slot.dboffset} + head.length)
        return PARTIAL_OUT_OF_RANGE;
    head.length = static_cast<std::uint32_t>(length);
    // The copy's channel is the kept samples alone, not those followed by the old chain's blocks.
    head.nextoffset = 0;
    slot.dboffset = static_cast<std::uint32_t>(at);
    if (!write_at(file, at, pack_dbfmt(head)) || !write_at(file, slot_at, pack_chanfmt(slot)))
        return PARTIAL_SHORT_BLOCK;
    return WRITE_OK;
}

// Copies `from` to `to`, never over an existing file. A copy that fails part way is removed; a
// file that another program made at `to` meanwhile is not ours and stays.
bool copy_to_new(std::string_view from, std::string_view to) {
    namespace fs = std::filesystem;
    const fs::path target = platform::resolve_path(to);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec)))
        return false;
    fs::copy_file(platform::resolve_path(from), target, fs::copy_options::none, ec);
    if (!ec)
        return true;
    std::error_code ignored;
    if (ec != std::errc::file_exists && fs::is_regular_file(fs::symlink_status(target, ignored)))
        fs::remove(target, ignored);
    return false;
}

// The copy's header rewrite and trim; the copy is closed on return.
WriteResult trim_copy(std::string_view newpath, std::string_view oldpath,
                      std::optional<std::uint32_t> first, std::uint32_t last) {
    Opened copy = open_checked(newpath, std::ios::in | std::ios::out);
    if (copy.result != WRITE_OK)
        return copy.result;
    copy.header.clientcode = "STDYDATAPOOL";
    copy.header.clientname =
        std::string(oldpath.substr(oldpath.size() - std::min<std::size_t>(oldpath.size(), 60)));
    if (!write_at(copy.file, 0, pack_headr(copy.header)))
        return WRITE_CANNOT_OPEN;
    if (!first)
        return WRITE_OK;
    const std::uint64_t table = copy.header.formatcode == 110 ? CHANFMT_OFFSET_110 : HEADR_SIZE;
    WriteResult result = WRITE_OK;
    for (std::uint64_t i = 0; i < copy.header.numberofchannels; ++i) {
        const WriteResult code =
            trim_first_block(copy.file, table + CHANFMT_SIZE * i, *first, last);
        if (code != WRITE_OK)
            result = code;
    }
    return result;
}

} // namespace

WriteResult MakeRawPartial(std::string_view newpath, std::string_view oldpath,
                           std::optional<std::uint32_t> first, std::uint32_t last) {
    {
        const Opened old = open_checked(oldpath, std::ios::in);
        if (old.result != WRITE_OK)
            return old.result;
    }
    if (first && last < *first)
        return WRITE_BAD_RANGE;
    if (!copy_to_new(oldpath, newpath))
        return WRITE_CANNOT_COPY;
    const WriteResult result = trim_copy(newpath, oldpath, first, last);
    // A copy that is not what was asked for is not left behind.
    if (result != WRITE_OK) {
        std::error_code ignored;
        std::filesystem::remove(platform::resolve_path(newpath), ignored);
    }
    return result;
}

namespace {

std::int16_t to_sample(double value, std::optional<double> scalefactor) {
    const double scaled = scalefactor ? value / *scalefactor : value;
    if (std::isnan(scaled))
        return 0;
    return static_cast<std::int16_t>(std::trunc(std::clamp(scaled, -32768.0, 32767.0)));
}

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

std::string extra_part(const UserRecord& user) {
    std::string out;
    bytes::put_u8(out, PSEUDO_LCODE);
    bytes::put_u8(out, 0);
    bytes::put_u8(out, user.sex.empty() ? 0 : static_cast<std::uint8_t>(user.sex[0]));
    bytes::put_text(out, "", 17);
    bytes::put_u32le(out, user.birthdate);
    return out;
}

} // namespace

std::string _makecb(std::string_view comment, const std::vector<std::string>& sites) {
    std::string records;
    if (!comment.empty())
        records += record(TEXT_MARK, comment);
    for (std::size_t i = 0; i < sites.size(); ++i)
        records += record(static_cast<std::uint16_t>(SITE_RECORD + i), sites[i]);
    std::string out;
    bytes::put_u32le(out, static_cast<std::uint32_t>(HCTL_SIZE + records.size()));
    bytes::put_u32le(out, 0);
    return out + records;
}

std::string _reformat(std::optional<double> scalefactor, const std::vector<double>& values) {
    DBFMT head;
    head.length = static_cast<std::uint32_t>(DBFMT_SIZE + 2 * values.size());
    std::string out = pack_dbfmt(head);
    out.reserve(head.length);
    for (const double value : values)
        bytes::put_i16le(out, to_sample(value, scalefactor));
    return out;
}

PseudoResult create_pseudo_file(std::string_view path, std::uint16_t clockrate,
                                std::vector<std::vector<double>> channels, std::string_view comment,
                                const std::vector<std::string>& sites,
                                const std::optional<std::vector<double>>& scalefactors,
                                const UserRecord& user) {
    if (channels.empty())
        return PSEUDO_NOT_WRITTEN;
    if (channels.size() % 2 != 0)
        channels.push_back(channels.back());
    const bool is110 = channels.size() > 2;
    const std::size_t slots = is110 ? SLOTS_110 : OLD_SLOTS;
    if (channels.size() > slots)
        return PSEUDO_NOT_WRITTEN;
    std::ofstream out(platform::resolve_path(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return PSEUDO_NOT_WRITTEN;

    const std::size_t n = channels[0].size();
    const std::uint64_t blocksize = DBFMT_SIZE + 2 * n;
    const std::uint32_t cboffset = is110 ? 654 : 594;
    const std::vector<std::string> used_sites(
        sites.begin(),
        sites.begin() + static_cast<std::ptrdiff_t>(std::min(sites.size(), channels.size())));
    const std::string cb = _makecb(comment, used_sites);

    HEADR h;
    h.filetype = "RAWD";
    h.formatcode = is110 ? 110 : 106;
    h.datecode = PSEUDO_DATECODE;
    h.timecode = PSEUDO_TIMECODE;
    h.clientcode = user.clientcode;
    h.clientname = user.clientname;
    h.machineID = PSEUDO_MACHINE;
    h.clockrate = clockrate;
    h.numberofchannels = static_cast<std::uint16_t>(channels.size());
    h.formatstring = is110 ? "CCCCIRI" : "CCIRI";
    h.cboffset = cboffset;
    h.maxblocksize = static_cast<std::uint32_t>(blocksize);

    std::string fixed = pack_headr(h);
    if (is110) {
        fixed += extra_part(user);
        bytes::put_text(fixed, "", 32); // xguid
        bytes::put_u32le(fixed, static_cast<std::uint32_t>(CHANFMT_OFFSET_110));
        bytes::put_u32le(fixed, 0); // summaryoffset
    }
    for (std::size_t c = 0; c < slots; ++c) {
        CHANFMT slot;
        if (c < channels.size()) {
            slot.subset = 1;
            slot.ID = PSEUDO_DEVICE_ID;
            slot.scalefactor =
                scalefactors && c < scalefactors->size() ? (*scalefactors)[c] : DUMMYSCALEFACTOR;
            slot.dboffset = static_cast<std::uint32_t>(cboffset + cb.size() + c * blocksize);
        }
        fixed += pack_chanfmt(slot);
    }
    if (!is110)
        fixed += extra_part(user);
    out << fixed << cb;
    const std::optional<double> factor =
        scalefactors ? std::nullopt : std::optional<double>(DUMMYSCALEFACTOR);
    for (auto& channel : channels) {
        channel.resize(n, 0.0);
        out << _reformat(factor, channel);
    }
    return out ? PSEUDO_WRITTEN : PSEUDO_NOT_WRITTEN;
}

} // namespace rawfile

#include "rawfile/headerfield.hpp"

#include "platform/trace.hpp"
#include "rawfile/layout.hpp"

#include <algorithm>
#include <charconv>
#include <iostream>

namespace rawfile {

const std::array<FieldLocation, 19> HEADERFIELDCOND{{
    {0, 4, 0, 0},  // FILETYPE
    {1, 2, 1, 0},  // VERSION
    {1, 4, 2, 0},  // DATECODE
    {1, 4, 3, 0},  // TIMECODE
    {0, 32, 4, 0}, // CLIENTCODE
    {0, 64, 5, 0}, // CLIENTNAME
    {1, 4, 6, 0},  // MACHINEID
    {1, 2, 7, 0},  // CLOCKRATE
    {1, 2, 8, 0},  // NUMBERCHANNELS
    {0, 16, 9, 0}, // FORMATSTRING
    {1, 0, 0, 1},  // LCODE
    {1, 0, 1, 1},  // SUBSET
    {1, 0, 2, 1},  // BSEX
    {0, 17, 3, 1}, // FILLER
    {1, 0, 4, 1},  // JDOB
    {0, 32, 5, 1}, // XGUID
    {1, 1, 0, 1},  // DEVICETYPE
    {1, 1, 4, 1},  // ID
    {1, 0, 7, 2},  // SUMMARYOFFSET
}};

std::string cstring(std::string_view text, std::size_t maxlen) {
    const std::size_t looked = maxlen != 0 ? maxlen : 999;
    const std::string_view window = text.substr(0, looked);
    const std::size_t nul = window.find('\0');
    if (nul != std::string_view::npos)
        return std::string(window.substr(0, nul));
    return std::string(maxlen != 0 ? window : text);
}

std::string extra110_trace(const HXTRA110& x) {
    const HXTRA& e = x.extra;
    return std::to_string(e.lcode) + ' ' + std::to_string(e.subset) + ' ' + std::to_string(e.bsex) +
           ' ' + cstring(e.filler) + ' ' + std::to_string(e.birthdate) + ' ' + cstring(e.xguid) +
           ' ' + std::to_string(e.spare) + ' ' + std::to_string(x.summaryoffset);
}

std::optional<std::uint32_t> field_number(const std::optional<FieldValue>& value) {
    if (!value)
        return std::nullopt;
    if (const auto* number = std::get_if<std::uint32_t>(&*value))
        return *number;
    return std::nullopt;
}

std::optional<std::string> field_text(const std::optional<FieldValue>& value) {
    if (!value)
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*value))
        return *text;
    return std::nullopt;
}

namespace {

std::optional<std::uint32_t> main_number(const HEADR& h, int index) {
    switch (index) {
    case 1:
        return h.formatcode;
    case 2:
        return h.datecode;
    case 3:
        return h.timecode;
    case 6:
        return h.machineID;
    case 7:
        return h.clockrate;
    case 8:
        return h.numberofchannels;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> main_text(const HEADR& h, int index) {
    switch (index) {
    case 0:
        return h.filetype;
    case 4:
        return h.clientcode;
    case 5:
        return h.clientname;
    case 9:
        return h.formatstring;
    default:
        return std::nullopt;
    }
}

std::optional<std::uint32_t> extra_number(const ExtraPart& x, int index) {
    switch (index) {
    case 0:
        return x.extra.lcode;
    case 1:
        return x.extra.subset;
    case 2:
        return x.extra.bsex;
    case 4:
        return x.extra.birthdate;
    case 7:
        return x.summaryoffset;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> extra_text(const ExtraPart& x, int index) {
    switch (index) {
    case 3:
        return x.extra.filler;
    case 5:
        return x.extra.xguid;
    default:
        return std::nullopt;
    }
}

std::optional<std::uint32_t> slot_number(const CHANFMT& c, int index) {
    switch (index) {
    case 0:
        return c.typecode;
    case 4:
        return c.ID;
    default:
        return std::nullopt;
    }
}

using platform::say;

// Format 110: the extra header follows the main header, then the first slot.
void decode_extra_110(std::string_view bytes, DecodedHeader& header) {
    if (bytes.size() < HEADR_SIZE + HXTRA110_SIZE + CHANFMT_SIZE) {
        header.extra_failure = "seek error to extras";
        return;
    }
    const HXTRA110 extra = *unpack_hxtra110(bytes.substr(HEADR_SIZE, HXTRA110_SIZE));
    ExtraPart part;
    part.extra = extra.extra;
    part.summaryoffset = extra.summaryoffset;
    part.slot = *unpack_chanfmt(bytes.substr(CHANFMT_OFFSET_110, CHANFMT_SIZE));
    header.extra = part;
}

// Older formats: the 15 slots follow the main header, then the extra header.
void decode_extra_old(std::string_view bytes, DecodedHeader& header) {
    if (bytes.size() < OLD_EXTRA_OFFSET) {
        header.extra_failure = "error reading chds";
        return;
    }
    if (bytes.size() < OLD_EXTRA_OFFSET + HXTRA_SIZE) {
        header.extra_failure = "extra header struct error";
        return;
    }
    ExtraPart part;
    part.slot = *unpack_chanfmt(bytes.substr(HEADR_SIZE, CHANFMT_SIZE));
    part.extra = *unpack_hxtra(bytes.substr(OLD_EXTRA_OFFSET, HXTRA_SIZE));
    header.extra = part;
}

// A text field cut at its first NUL within its width.
std::optional<FieldValue> as_text(const std::optional<std::string>& text, int width) {
    if (!text)
        return std::nullopt;
    return cstring(*text, static_cast<std::size_t>(width));
}

std::optional<int> field_index(std::string_view name) {
    const auto found = std::find(HEADERFIELDNAMES.begin(), HEADERFIELDNAMES.end(), name);
    if (found != HEADERFIELDNAMES.end())
        return static_cast<int>(found - HEADERFIELDNAMES.begin());
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error != std::errc() || end != name.data() + name.size() || name.empty())
        return std::nullopt;
    return number;
}

std::optional<FieldValue> field_value(const DecodedHeader& header, int number, bool prt) {
    if (number < 0 || number >= static_cast<int>(HEADERFIELDNAMES.size()))
        return std::nullopt;
    const HEADR& h = *header.main;
    const FieldLocation& row = HEADERFIELDCOND[static_cast<std::size_t>(number)];
    if (row.extra == 0) {
        if (row.kind == 0)
            return as_text(main_text(h, row.index), row.width);
        return main_number(h, row.index);
    }
    if (h.formatcode != 110 && row.extra == 2)
        return std::nullopt;
    if (!header.extra) {
        say(prt, header.extra_failure);
        return std::nullopt;
    }
    const ExtraPart& part = *header.extra;
    if (row.kind == 0)
        return as_text(extra_text(part, row.index), row.width);
    if (row.width != 0)
        return slot_number(part.slot, row.index);
    return extra_number(part, row.index);
}

// Where a stream read of the field leaves the file: after the main header, or after the extra
// part of the file's format.
std::uint64_t end_of_field(const DecodedHeader& header, int number) {
    const bool main = number < 0 || number >= static_cast<int>(HEADERFIELDNAMES.size()) ||
                      HEADERFIELDCOND[static_cast<std::size_t>(number)].extra == 0;
    if (main)
        return HEADR_SIZE;
    if (header.main->formatcode == 110)
        return CHANFMT_OFFSET_110 + CHANFMT_SIZE;
    return OLD_EXTRA_OFFSET + HXTRA_SIZE;
}

// A field of the file at `in`, by number, read from the fixed part's bytes in one read.
std::optional<FieldValue> stream_field(std::istream& in, std::optional<int> number,
                                       std::string_view name, bool prt) {
    if (!seek(in, 0))
        return std::nullopt;
    const DecodedHeader header = decode_header(read_upto(in, FIXED_PART_SIZE));
    const auto value = header_field(header, number, name, prt);
    if (value)
        seek(in, end_of_field(header, number.value_or(-1)));
    return value;
}

} // namespace

DecodedHeader decode_header(std::string_view bytes) {
    DecodedHeader header;
    header.main = unpack_headr(bytes.substr(0, std::min(bytes.size(), HEADR_SIZE)));
    if (!header.main || !valid_format(header.main->formatcode))
        return header;
    if (header.main->formatcode == 110)
        decode_extra_110(bytes, header);
    else
        decode_extra_old(bytes, header);
    return header;
}

std::optional<FieldValue> header_field(const DecodedHeader& header, std::optional<int> number,
                                       std::string_view name, bool prt) {
    if (!header.main) {
        say(prt, "header struct error");
        return std::nullopt;
    }
    if (!valid_format(header.main->formatcode))
        return std::nullopt;
    if (name == "ALL")
        return std::vector<std::string>(HEADERFIELDNAMES.begin(), HEADERFIELDNAMES.end());
    if (!number) {
        if (prt)
            std::cout << name << "  not in list\n";
        return std::nullopt;
    }
    return field_value(header, *number, prt);
}

std::optional<FieldValue> header_field(const DecodedHeader& header, std::string_view name,
                                       bool prt) {
    return header_field(header, field_index(name), name, prt);
}

std::optional<FieldValue> rawheaderfield(std::istream& in, std::string_view name, bool prt) {
    return stream_field(in, field_index(name), name, prt);
}

std::optional<FieldValue> rawheaderfield(std::istream& in, int number, bool prt) {
    return stream_field(in, number, {}, prt);
}

} // namespace rawfile

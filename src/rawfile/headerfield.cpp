#include "rawfile/headerfield.hpp"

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

// The extra part as one record, whichever format it came from.
struct ExtraPart {
    HXTRA extra;
    std::uint32_t summaryoffset = 0; // format 110 only
    CHANFMT slot;                    // first descriptor slot
};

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

void say(bool prt, std::string_view line) {
    if (prt)
        std::cout << line << '\n';
}

// Format 110: the extra header follows the main header, then the first slot.
std::optional<ExtraPart> read_extra_110(std::istream& in, bool prt) {
    const auto xbuf = read_exact(in, HXTRA110_SIZE);
    const auto sbuf = xbuf ? read_exact(in, CHANFMT_SIZE) : std::nullopt;
    if (!sbuf) {
        say(prt, "seek error to extras");
        return std::nullopt;
    }
    const HXTRA110 x = *unpack_hxtra110(*xbuf);
    ExtraPart part;
    part.extra = *unpack_hxtra(xbuf->substr(0, HXTRA_SIZE));
    part.summaryoffset = x.summaryoffset;
    part.slot = *unpack_chanfmt(*sbuf);
    return part;
}

// Older formats: the 15 slots follow the main header, then the extra header.
std::optional<ExtraPart> read_extra_old(std::istream& in, bool prt) {
    ExtraPart part;
    for (std::size_t i = 0; i < OLD_SLOTS; ++i) {
        const auto sbuf = read_exact(in, CHANFMT_SIZE);
        if (!sbuf) {
            say(prt, "error reading chds");
            return std::nullopt;
        }
        if (i == 0)
            part.slot = *unpack_chanfmt(*sbuf);
    }
    const auto xbuf = read_exact(in, HXTRA_SIZE);
    if (!xbuf) {
        say(prt, "extra header struct error");
        return std::nullopt;
    }
    part.extra = *unpack_hxtra(*xbuf);
    return part;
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

std::optional<FieldValue> field_value(std::istream& in, const HEADR& h, int number, bool prt) {
    if (number < 0 || number >= static_cast<int>(HEADERFIELDNAMES.size()))
        return std::nullopt;
    const FieldLocation& row = HEADERFIELDCOND[static_cast<std::size_t>(number)];
    if (row.extra == 0) {
        if (row.kind == 0)
            return as_text(main_text(h, row.index), row.width);
        return main_number(h, row.index);
    }
    std::optional<ExtraPart> part;
    if (h.formatcode == 110) {
        part = read_extra_110(in, prt);
    } else {
        if (row.extra == 2)
            return std::nullopt;
        part = read_extra_old(in, prt);
    }
    if (!part)
        return std::nullopt;
    if (row.kind == 0)
        return as_text(extra_text(*part, row.index), row.width);
    if (row.width != 0)
        return slot_number(part->slot, row.index);
    return extra_number(*part, row.index);
}

std::optional<HEADR> checked_header(std::istream& in, bool prt) {
    const auto h = read_headr(in);
    if (!h) {
        say(prt, "header struct error");
        return std::nullopt;
    }
    if (!valid_format(h->formatcode))
        return std::nullopt;
    return h;
}

} // namespace

std::optional<FieldValue> rawheaderfield(std::istream& in, std::string_view name, bool prt) {
    const auto h = checked_header(in, prt);
    if (!h)
        return std::nullopt;
    if (name == "ALL")
        return std::vector<std::string>(HEADERFIELDNAMES.begin(), HEADERFIELDNAMES.end());
    const auto number = field_index(name);
    if (!number) {
        if (prt)
            std::cout << name << "  not in list\n";
        return std::nullopt;
    }
    return field_value(in, *h, *number, prt);
}

std::optional<FieldValue> rawheaderfield(std::istream& in, int number, bool prt) {
    const auto h = checked_header(in, prt);
    if (!h)
        return std::nullopt;
    return field_value(in, *h, number, prt);
}

} // namespace rawfile

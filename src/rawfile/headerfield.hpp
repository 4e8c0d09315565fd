// Named access to single values of the fixed part of a raw recording file. Where a value lives
// (main header, extra header, first descriptor slot) differs between format 110 and the older
// formats; callers only name it.
#pragma once

#include "rawfile/layout.hpp"

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rawfile {

// The 19 field names; a field's number is its position.
constexpr std::array<std::string_view, 19> HEADERFIELDNAMES{
    "FILETYPE",   "VERSION",    "DATECODE",  "TIMECODE",       "CLIENTCODE",
    "CLIENTNAME", "MACHINEID",  "CLOCKRATE", "NUMBERCHANNELS", "FORMATSTRING",
    "LCODE",      "SUBSET",     "BSEX",      "FILLER",         "JDOB",
    "XGUID",      "DEVICETYPE", "ID",        "SUMMARYOFFSET"};

// Where each field lives, at the same position as its name.
struct FieldLocation {
    int kind;  // 0 = text, 1 = number
    int width; // text: most characters returned; main-header number: byte width; extra-part
               // number: 0 = extra header, 1 = first descriptor slot
    int index; // position of the field in its record's field order
    int extra; // 0 = main header; 1 = extra part of every format; 2 = extra part of 110 only
};
extern const std::array<FieldLocation, 19> HEADERFIELDCOND;

// A field's value: a number (the stored unsigned value), a text cut at its first NUL, or, for
// the name "ALL", the list of all field names.
using FieldValue = std::variant<std::uint32_t, std::string, std::vector<std::string>>;

// The bytes from the file's start that hold every field and the first amplitude block's offset.
constexpr std::size_t FIXED_PART_SIZE = AMPL_POINTER_OFFSET + 4;

// The extra part as one record, whichever format it came from.
struct ExtraPart {
    HXTRA extra;
    std::uint32_t summaryoffset = 0; // format 110 only
    CHANFMT slot;                    // first descriptor slot
};

// A file's fixed part decoded once, for any number of field lookups.
struct DecodedHeader {
    std::optional<HEADR> main;      // nothing when the file is shorter than the main header
    std::optional<ExtraPart> extra; // read only for an accepted format
    std::string_view extra_failure; // why the extra part is missing, as the readers say it
};

// Decodes the fixed part from the file's first bytes (up to FIXED_PART_SIZE of them).
DecodedHeader decode_header(std::string_view bytes);

// A field of a decoded header, with the same results and diagnostics as rawheaderfield().
std::optional<FieldValue> header_field(const DecodedHeader& header, std::string_view name,
                                       bool prt = false);
// The same by number; `name` only for the diagnostic of an unknown field.
std::optional<FieldValue> header_field(const DecodedHeader& header, std::optional<int> number,
                                       std::string_view name, bool prt);

// The value of one field of the open file `in`, found by exact name, by "ALL", or by its number
// as decimal text. Nothing when the main header cannot be read, its format is not accepted, the
// name is unknown, or the field's bytes are missing. With `prt` set, a failure writes one line
// to standard output. Leaves the file after the last bytes read (270 for main-header fields,
// 354 for extra-part fields of 110, 630 for those of older formats).
std::optional<FieldValue> rawheaderfield(std::istream& in, std::string_view name, bool prt = false);
// The same by field number.
std::optional<FieldValue> rawheaderfield(std::istream& in, int number, bool prt = false);

// The number or text held in a field value, or nothing when it holds something else.
std::optional<std::uint32_t> field_number(const std::optional<FieldValue>& value);
std::optional<std::string> field_text(const std::optional<FieldValue>& value);

// `text` cut at its first NUL. Only the first `maxlen` characters are looked at (999 when
// `maxlen` is 0); without a NUL among them the result is those `maxlen` characters, or the whole
// text when no `maxlen` was given.
std::string cstring(std::string_view text, std::size_t maxlen = 0);

// The format-110 extra header as the readers' traces print it: its fields in file order, blank
// between them.
std::string extra110_trace(const HXTRA110& x);

} // namespace rawfile

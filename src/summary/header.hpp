// The fixed 292-byte header of a summary file, as stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace summary {

struct HDR {
    std::string ftd;            // magic "SUMD"
    std::uint16_t ffmt = 0;     // format version
    std::string kind;           // protocol code
    std::int8_t streams = 0;    // values per per-second record
    std::int8_t lowpass = 0;    // leading streams that carry a site name
    std::uint32_t datecode = 0; // day number, 1 = 0001-01-01
    std::uint32_t timecode = 0; // seconds after midnight
    std::string fmtstring;      // one letter per stream
    std::string gameid;
    std::int8_t lcode = 0;
    std::string cid;   // client identifier
    std::string cfull; // client full name
};

// Unpacks a header from exactly HEADER_SIZE bytes; text fields keep their NUL padding.
HDR unpack_header(std::string_view raw);

// The calendar texts of a header's day number and seconds after midnight: "2014-06-15",
// "12:00" (seconds dropped) and "15 Jun 14". Nothing for a day outside years 1 to 9999 or a time
// outside one day, which the calendar does not define.
struct SessionDate {
    std::string datestring;
    std::string timestring;
    std::string simpledate;
};
std::optional<SessionDate> session_date(std::uint32_t datecode, std::uint32_t timecode);

// The block header length of a version: 8 bytes (u32 size) from 114, 6 bytes (u16 size) below.
inline std::size_t block_header_length(int version) { return version >= 114 ? 8 : 6; }

} // namespace summary

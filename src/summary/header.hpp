// The fixed parts of a summary file as stored: the 292-byte header and the head of each block.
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

// One block head as stored. Every reader of the blocks (the loader, the size choice, the length
// of a dated file) decodes it here, so the two forms are told apart in one place.
struct BlockHead {
    std::int64_t size = 0; // the whole block's length in bytes, head included; 0 ends the blocks
    int kind = 0;          // segment kind code
    int timestamp = 0;     // second of the payload's first record or of the event
};

// Unpacks a block head from block_header_length(version) bytes: u32 size, u16 kind, u16 second
// from 114; u16 size, u16 kind, u16 second below.
BlockHead unpack_block_head(std::string_view raw, int version);

} // namespace summary

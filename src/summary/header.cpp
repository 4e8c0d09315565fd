// The fixed parts of a summary file: the header, the versions accepted and the block heads.
#include "summary/header.hpp"
#include "summary/sumfile.hpp"

#include "platform/bytes.hpp"

#include <algorithm>

namespace summary {

bool is_valid_version(int version) {
    return std::find(validversions.begin(), validversions.end(), version) != validversions.end();
}

// Reads at fixed offsets up to byte 292 (228 + 64), so raw must hold the whole header; read_header
// checks the count read before calling. Bytes 20 to 147 and byte 195 are skipped.
HDR unpack_header(std::string_view raw) {
    HDR hdr;
    hdr.ftd = std::string(raw.substr(0, 4));
    hdr.ffmt = bytes::u16le_at(raw, 4);
    hdr.kind = std::string(raw.substr(6, 4));
    // The byte is taken as signed: a stored 200 becomes -56, which read_header then rejects with
    // its streams <= 0 test.
    hdr.streams = static_cast<std::int8_t>(bytes::byte_at(raw, 10));
    hdr.lowpass = static_cast<std::int8_t>(bytes::byte_at(raw, 11));
    hdr.datecode = bytes::u32le_at(raw, 12);
    hdr.timecode = bytes::u32le_at(raw, 16);
    hdr.fmtstring = std::string(raw.substr(148, 16));
    hdr.gameid = std::string(raw.substr(164, 30));
    hdr.lcode = static_cast<std::int8_t>(bytes::byte_at(raw, 194));
    hdr.cid = std::string(raw.substr(196, 32));
    hdr.cfull = std::string(raw.substr(228, 64));
    return hdr;
}

BlockHead unpack_block_head(std::string_view raw, int version) {
    // The size is returned as stored. The short form cannot hold more than 65535, so read_blocks
    // replaces a size that may have wrapped.
    if (block_header_length(version) == 8)
        return {bytes::u32le_at(raw, 0), bytes::u16le_at(raw, 4), bytes::u16le_at(raw, 6)};
    return {bytes::u16le_at(raw, 0), bytes::u16le_at(raw, 2), bytes::u16le_at(raw, 4)};
}

} // namespace summary

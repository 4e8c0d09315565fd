// Builds raw recording files (formats 104 to 110) in memory, field by field, for tests and demo
// recordings: channel data block chains, control block chains of any record kinds and, in
// format 110 with subset bit 1, an amplitude stream chain. The offsets of every block come back
// with the bytes, so that a test can cut the file or poke a byte at a known place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace synth {

// One control record. The payload is NUL-padded to an even length of at least 8 bytes; the
// record length written is 8 + that length unless `length` overrides it (0 ends the chain).
struct RawRecord {
    std::uint16_t action = 0;
    std::uint32_t time = 0; // frames
    std::string payload;
    std::optional<std::uint16_t> length;
};

RawRecord text_record(std::uint16_t action, std::uint32_t time, const std::string& text);
RawRecord site_record(unsigned channel, std::uint32_t time, const std::string& site);
RawRecord threshold_record(unsigned stream, std::uint32_t time, double value);
RawRecord key_record(std::uint32_t time, std::uint32_t key, std::uint32_t modifiers);
RawRecord event_record(unsigned kind, std::uint32_t time); // group 15, no payload used

// One descriptor slot and the data blocks of its chain (none: `dboffset` 0).
struct RawChannel {
    std::uint8_t typecode = 0;
    std::uint8_t channel = 0;
    std::uint8_t subset = 1;
    std::uint8_t datatype = 0;
    std::uint32_t ID = 0;
    double scalefactor = 1.0;
    std::vector<std::vector<std::int16_t>> blocks;
};

struct RawContent {
    std::string filetype = "RAWD";
    std::uint16_t formatcode = 110;
    std::uint32_t datecode = 735399; // 2014-06-15
    std::uint32_t timecode = 43200;  // 12:00
    std::string clientcode = "CL0001";
    std::string clientname = "Test Client";
    std::uint32_t machineID = 1;
    std::uint16_t clockrate = 256;
    std::optional<std::uint16_t> numberofchannels; // default: channels.size()
    std::string formatstring = "CCIRIMM";
    std::uint32_t maxblocksize = 0;
    // Extra header: 24 bytes in 106, 56 in 108, 64 in 110, none in 104.
    std::uint8_t lcode = 0;
    std::uint8_t subset = 2;
    std::uint8_t bsex = 'M';
    std::string filler;
    std::uint32_t birthdate = 723181; // 1981-01-01
    std::string xguid;
    std::uint32_t summaryoffset = 0;
    std::vector<RawChannel> channels;                   // at most 15 (16 in 110)
    std::vector<std::vector<RawRecord>> control_blocks; // none: cboffset 0
    std::vector<std::vector<std::int16_t>> streams;     // written in 110 with subset bit 1
};

struct BuiltRaw {
    std::string bytes;
    std::size_t extra_offset = 0;                           // extra header (none in 104)
    std::size_t slot_offset = 0;                            // descriptor table
    std::size_t ampl_pointer_offset = 0;                    // 0 when the file has none
    std::vector<std::uint32_t> control_blocks;              // in chain order
    std::vector<std::vector<std::uint32_t>> channel_blocks; // per channel, in chain order
    std::vector<std::uint32_t> streams;                     // stream 0, 1, ...
};

BuiltRaw build_raw(const RawContent& content);

// Overwrites a little-endian number inside built bytes.
void poke_u8(std::string& bytes, std::size_t offset, std::uint8_t value);
void poke_u16(std::string& bytes, std::size_t offset, std::uint16_t value);
void poke_u32(std::string& bytes, std::size_t offset, std::uint32_t value);

} // namespace synth

// Byte layout of the raw recording file: the fixed records at the start of the file and the
// blocks reached through absolute offsets. All numbers are little-endian and packed; texts are
// fixed-width and NUL-filled. Records are decoded field by field from byte buffers.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace rawfile {

// The format versions every reader accepts (the amplitude reader only asks for 110 or above).
constexpr std::array<std::uint16_t, 4> VALIDFORMATS{104, 106, 108, 110};
bool valid_format(std::uint16_t formatcode);

// Record sizes in bytes. The templates are those of the suite's own record definitions:
// "=" packed little-endian, B u8, H u16, h i16, L u32, d f64, Ns a text of N bytes.
constexpr std::size_t HEADR_SIZE = 270;   // hgfmt    "=4sHLL32s64sLHH16s32LLL"
constexpr std::size_t CHANFMT_SIZE = 20;  // hchanfmt "=BBBBLdL"
constexpr std::size_t DBFMT_SIZE = 14;    // hdbfmt   "=LBBLL"
constexpr std::size_t HXTRA_SIZE = 60;    // hxtra    "=BBB17sL32sL"
constexpr std::size_t HXTRA110_SIZE = 64; // hxtra110 "=BBB17sL32sLL"
constexpr std::size_t HCTL_SIZE = 8;      // hctl     "=LL"
constexpr std::size_t HCB_SIZE = 16;      // hcb      "=HHL8s", or hcbdbl "=HHLd"

// Where the fixed tables lie.
constexpr std::size_t OLD_SLOTS = 15;            // descriptor slots below format 110
constexpr std::size_t SLOTS_110 = 16;            // descriptor slots in format 110
constexpr std::size_t OLD_EXTRA_OFFSET = 570;    // extra header of 106/108, after the 15th slot
constexpr std::size_t CHANFMT_OFFSET_110 = 334;  // descriptor table of 110, after the extra header
constexpr std::size_t AMPL_POINTER_OFFSET = 654; // 110 with subset bit 1: first amplitude block
constexpr std::uint8_t SUBSET_EXTRA_DATA = 2;    // subset bit: the file carries amplitude streams
constexpr std::size_t HXTRA106_SIZE = 24;        // the extra header format 106 writes
constexpr std::size_t HXTRA108_SIZE = 56;        // 108 adds the xguid
constexpr unsigned AMPL_FRAMES_PER_SECOND = 256; // amplitude streams: one value per frame

// The descriptor table's offset and its number of slots in a format.
std::size_t slot_table_offset(std::uint16_t formatcode);
std::size_t slot_count(std::uint16_t formatcode);

// The bytes before the first block in a file laid out as the writers lay it: the main header,
// the extra header (none in 104, 24 bytes in 106, 56 in 108, 64 in 110), the descriptor slots
// and, in 110 with amplitude streams, the pointer to the first of them.
std::size_t fixed_part_size(std::uint16_t formatcode, bool with_streams);

// Main header at offset 0.
struct HEADR {
    std::string filetype; // "RAWD"
    std::uint16_t formatcode = 0;
    std::uint32_t datecode = 0; // day number, 1 = 0001-01-01 (proleptic Gregorian)
    std::uint32_t timecode = 0; // seconds after midnight
    std::string clientcode;     // 32 bytes
    std::string clientname;     // 64 bytes
    std::uint32_t machineID = 0;
    std::uint16_t clockrate = 0; // EEG samples per second
    std::uint16_t numberofchannels = 0;
    std::string formatstring;          // 16 bytes, letter code of the stream layout
    std::array<std::uint32_t, 32> F{}; // not interpreted; writers write 0
    std::uint32_t cboffset = 0;        // first control block, 0 = none
    std::uint32_t maxblocksize = 0;    // largest data block, head included
};

// Channel descriptor slot.
struct CHANFMT {
    std::uint8_t typecode = 0; // device type; 1 plus the filler mark selects the fix-up
    std::uint8_t channel = 0;
    std::uint8_t subset = 0;   // sample-rate divisor (1 = a sample per clock tick)
    std::uint8_t datatype = 0; // non-zero channels do not count for the recording length
    std::uint32_t ID = 0;
    double scalefactor = 0.0;   // stored sample to signal value
    std::uint32_t dboffset = 0; // first data block, 0 = no data
};

// Head of a data block; `length` counts the head, the i16 samples follow it.
struct DBFMT {
    std::uint32_t length = 0;
    std::uint8_t typecode = 0;
    std::uint8_t datacode = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t nextoffset = 0; // 0 = last block of the chain
};

// Extra header as every format is read (60 bytes); `spare` is read but has no meaning.
struct HXTRA {
    std::uint8_t lcode = 0;      // origin: 2 = remotely generated
    std::uint8_t subset = 0;     // bit 1: the file carries amplitude streams
    std::uint8_t bsex = 0;       // character code of the client's sex
    std::string filler;          // 17 bytes; "PB=422p " marks data stored eight times too large
    std::uint32_t birthdate = 0; // day number
    std::string xguid;           // 32 bytes
    std::uint32_t spare = 0;
};

// Extra header of format 110 (64 bytes at offset 270): the 60 bytes every format's extra header
// is read as, then the embedded summary's offset.
struct HXTRA110 {
    HXTRA extra; // extra.spare is the descriptor table's offset (chdoffset); readers take the
                 // table as following directly
    std::uint32_t summaryoffset = 0; // embedded summary file, 0 = none
};

// Control block head and control record head, in file order.
struct ControlBlockHead {
    std::uint32_t length = 0; // these 8 bytes included
    std::uint32_t next = 0;   // 0 = last block
};

struct ControlRecordHead {
    std::uint16_t length = 0; // 8 bytes of length, action and time plus the payload; 0 ends all
    std::uint16_t action = 0;
    std::uint32_t time = 0; // frames from the start of the recording
    std::string data;       // first 8 payload bytes
};

// Decoders: nothing when the buffer is shorter than the record.
std::optional<HEADR> unpack_headr(std::string_view buf);
std::optional<CHANFMT> unpack_chanfmt(std::string_view buf);
std::optional<DBFMT> unpack_dbfmt(std::string_view buf);
std::optional<HXTRA> unpack_hxtra(std::string_view buf);
std::optional<HXTRA110> unpack_hxtra110(std::string_view buf);
std::optional<ControlBlockHead> unpack_hctl(std::string_view buf);
std::optional<ControlRecordHead> unpack_hcb(std::string_view buf);

// Encoders for the writers; texts are cut or NUL-filled to their widths.
std::string pack_headr(const HEADR& h);
std::string pack_chanfmt(const CHANFMT& c);
std::string pack_dbfmt(const DBFMT& d);
std::string pack_hxtra(const HXTRA& x);
std::string pack_hxtra110(const HXTRA110& x);
std::string pack_hctl(const ControlBlockHead& c);

// File access shared by the readers. A failed read leaves the stream usable for the next seek.
// Reads exactly `count` bytes from the current position, or nothing when the file ends first.
// A count beyond the bytes left fails before anything is allocated.
std::optional<std::string> read_exact(std::istream& in, std::size_t count);
// Reads up to `count` bytes, fewer when the file ends.
std::string read_upto(std::istream& in, std::size_t count);
// Moves to an absolute position; false when the stream cannot seek there.
bool seek(std::istream& in, std::uint64_t position);
// The current position, or nothing when the stream has none.
std::optional<std::uint64_t> position(std::istream& in);
// The bytes from the current position to the end of the file, found without reading them.
std::optional<std::uint64_t> bytes_left(std::istream& in);
// Reads and decodes the main header at offset 0.
std::optional<HEADR> read_headr(std::istream& in);

} // namespace rawfile

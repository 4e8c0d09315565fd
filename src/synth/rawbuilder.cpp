/*
 * Builds a raw recording in two passes. The first computes the size of every block and places the
 * blocks after the fixed part; the second writes the header, the slots and the blocks with those
 * offsets filled in. Both passes must agree on sizes and on the order control blocks, channel
 * blocks, streams, or the stored offsets point to the wrong bytes. The record helpers prepare
 * input for the control blocks, and the poke functions change finished bytes in place.
 */
#include "synth/rawbuilder.hpp"

#include "platform/bytes.hpp"

#include <algorithm>

namespace synth {

using bytes::put_f64le;
using bytes::put_i16le;
using bytes::put_text;
using bytes::put_u16le;
using bytes::put_u32le;
using bytes::put_u8;

RawRecord text_record(std::uint16_t action, std::uint32_t time, const std::string& text) {
    return RawRecord{action, time, text, std::nullopt};
}

RawRecord site_record(unsigned channel, std::uint32_t time, const std::string& site) {
    // The channel is added to the base code, so channel 3 gives action 0x4003.
    return text_record(static_cast<std::uint16_t>(0x4000 + channel), time, site);
}

RawRecord threshold_record(unsigned stream, std::uint32_t time, double value) {
    std::string payload;
    put_f64le(payload, value);
    return RawRecord{static_cast<std::uint16_t>(0x0060 + stream), time, payload, std::nullopt};
}

RawRecord key_record(std::uint32_t time, std::uint32_t key, std::uint32_t modifiers) {
    std::string payload;
    put_u32le(payload, key);
    put_u32le(payload, modifiers);
    return RawRecord{0x0010, time, payload, std::nullopt};
}

RawRecord event_record(unsigned kind, std::uint32_t time) {
    // The kind sits above the lowest four bits: kind 3 gives 0xF030.
    return RawRecord{static_cast<std::uint16_t>(0xF000 + (kind << 4)), time, "", std::nullopt};
}

namespace {

std::string record_bytes(const RawRecord& r) {
    // Rounds up to an even size of at least 8. A payload of 11 bytes takes 12 and gives length 20;
    // one of 3 bytes takes 8 and gives length 16.
    const std::size_t padded = std::max<std::size_t>(8, (r.payload.size() + 1) & ~std::size_t{1});
    std::string out;
    // An override changes just this field; the padded payload is written in full all the same.
    put_u16le(out, r.length.value_or(static_cast<std::uint16_t>(8 + padded)));
    put_u16le(out, r.action);
    put_u32le(out, r.time);
    put_text(out, r.payload, padded);
    return out;
}

std::string block_bytes(const std::vector<std::int16_t>& samples, std::uint32_t next) {
    std::string out;
    // The size counts the 14 header bytes written here as well as the samples, so three samples
    // give 20.
    put_u32le(out, static_cast<std::uint32_t>(14 + 2 * samples.size()));
    put_u8(out, 0);
    put_u8(out, 0);
    put_u32le(out, 0);
    put_u32le(out, next);
    for (const std::int16_t s : samples)
        put_i16le(out, s);
    return out;
}

// Must equal what build_raw writes before the first block. The common header is 270 bytes; 15
// slots of 20 bytes bring format 104 to 570. The extra header adds 24 bytes in 106 and 56 in 108.
// Format 110 has 270 + 64 + 16 slots = 654, and 4 more for the stream pointer.
std::size_t fixed_size(const RawContent& content) {
    switch (content.formatcode) {
    case 110:
        return 654 + ((content.subset & 2) != 0 ? 4 : 0);
    case 108:
        return 626;
    case 106:
        return 594;
    default:
        return 570;
    }
}

// Lays out a chain of blocks back to back from `at`; returns their offsets.
std::vector<std::uint32_t> place(const std::vector<std::size_t>& sizes, std::size_t& at) {
    std::vector<std::uint32_t> offsets;
    for (const std::size_t size : sizes) {
        // The caller's position moves on with each block, so successive calls continue where the
        // last one stopped. Sizes 30 and 20 from 654 give offsets 654 and 684 and leave 704.
        offsets.push_back(static_cast<std::uint32_t>(at));
        at += size;
    }
    return offsets;
}

std::uint32_t next_of(const std::vector<std::uint32_t>& offsets, std::size_t i) {
    // The last block of a chain gets 0 as its next offset, which marks the end.
    return i + 1 < offsets.size() ? offsets[i + 1] : 0;
}

std::string extra_header(const RawContent& content) {
    std::string out;
    put_u8(out, content.lcode);
    put_u8(out, content.subset);
    put_u8(out, content.bsex);
    put_text(out, content.filler, 17);
    put_u32le(out, content.birthdate);
    if (content.formatcode >= 108)
        put_text(out, content.xguid, 32);
    if (content.formatcode == 110) {
        // The same number as the offset where the slots begin in this format: 270 bytes of common
        // header plus this 64-byte one.
        put_u32le(out, 334);
        put_u32le(out, content.summaryoffset);
    }
    return out;
}

} // namespace

BuiltRaw build_raw(const RawContent& content) {
    BuiltRaw built;
    std::size_t at = fixed_size(content);

    std::vector<std::string> cbs;
    for (const auto& records : content.control_blocks) {
        std::string body;
        for (const RawRecord& r : records)
            body += record_bytes(r);
        cbs.push_back(body);
    }
    std::vector<std::size_t> sizes;
    for (const std::string& body : cbs)
        sizes.push_back(8 + body.size());
    built.control_blocks = place(sizes, at);

    for (const RawChannel& channel : content.channels) {
        sizes.clear();
        for (const auto& block : channel.blocks)
            sizes.push_back(14 + 2 * block.size());
        // A channel without blocks still adds an empty list, which keeps this vector in step with
        // content.channels.
        built.channel_blocks.push_back(place(sizes, at));
    }
    // Streams given for any other format or subset are left out of both passes.
    const bool has_streams = content.formatcode == 110 && (content.subset & 2) != 0;
    if (has_streams) {
        sizes.clear();
        for (const auto& stream : content.streams)
            sizes.push_back(14 + 2 * stream.size());
        built.streams = place(sizes, at);
    }

    // A reference, so out.size() is at each moment the file offset of the next byte; the offsets
    // reported below rely on that.
    std::string& out = built.bytes;
    put_text(out, content.filetype, 4);
    put_u16le(out, content.formatcode);
    put_u32le(out, content.datecode);
    put_u32le(out, content.timecode);
    put_text(out, content.clientcode, 32);
    put_text(out, content.clientname, 64);
    put_u32le(out, content.machineID);
    put_u16le(out, content.clockrate);
    // An override can make the count differ from the number of slots filled below.
    put_u16le(out, content.numberofchannels.value_or(
                       static_cast<std::uint16_t>(content.channels.size())));
    put_text(out, content.formatstring, 16);
    put_text(out, "", 128);
    put_u32le(out, built.control_blocks.empty() ? 0 : built.control_blocks[0]);
    put_u32le(out, content.maxblocksize);

    // The extra header comes before the slots in 110 but after them in 106 and 108.
    if (content.formatcode == 110) {
        built.extra_offset = out.size();
        out += extra_header(content);
    }
    built.slot_offset = out.size();
    const std::size_t slots = content.formatcode == 110 ? 16 : 15;
    for (std::size_t i = 0; i < slots; ++i) {
        // Unused slots are still written, as 20 zero bytes, because the table has a fixed size.
        if (i >= content.channels.size()) {
            put_text(out, "", 20);
            continue;
        }
        const RawChannel& c = content.channels[i];
        put_u8(out, c.typecode);
        put_u8(out, c.channel);
        put_u8(out, c.subset);
        put_u8(out, c.datatype);
        put_u32le(out, c.ID);
        put_f64le(out, c.scalefactor);
        // The slot holds the offset of the channel's first block; the later ones are reached
        // through the next fields.
        put_u32le(out, built.channel_blocks[i].empty() ? 0 : built.channel_blocks[i][0]);
    }
    if (content.formatcode == 106 || content.formatcode == 108) {
        built.extra_offset = out.size();
        out += extra_header(content);
    }
    if (has_streams) {
        // These are the 4 bytes that fixed_size adds for subset bit 1.
        built.ampl_pointer_offset = out.size();
        put_u32le(out, built.streams.empty() ? 0 : built.streams[0]);
    }

    // From here on the bytes must follow in the order in which place was called.
    for (std::size_t i = 0; i < cbs.size(); ++i) {
        put_u32le(out, static_cast<std::uint32_t>(8 + cbs[i].size()));
        put_u32le(out, next_of(built.control_blocks, i));
        out += cbs[i];
    }
    for (std::size_t c = 0; c < content.channels.size(); ++c)
        for (std::size_t b = 0; b < content.channels[c].blocks.size(); ++b)
            out += block_bytes(content.channels[c].blocks[b], next_of(built.channel_blocks[c], b));
    if (has_streams)
        for (std::size_t s = 0; s < content.streams.size(); ++s)
            out += block_bytes(content.streams[s], next_of(built.streams, s));
    return built;
}

// The offset must lie inside the bytes already built, as nothing is appended here.
void poke_u8(std::string& bytes, std::size_t offset, std::uint8_t value) {
    bytes[offset] = static_cast<char>(value);
}

void poke_u16(std::string& bytes, std::size_t offset, std::uint16_t value) {
    poke_u8(bytes, offset, static_cast<std::uint8_t>(value));
    poke_u8(bytes, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

// The low half goes first, so 0x01020304 is stored as 04 03 02 01.
void poke_u32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    poke_u16(bytes, offset, static_cast<std::uint16_t>(value));
    poke_u16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace synth

// Little-endian reads and writes on byte buffers. Every on-disk number in the suite's files goes
// through these; nothing casts a buffer to a struct. Readers return std::nullopt when the value
// would reach past the end of the buffer, so a short file is a failure and never an overrun.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace bytes {

using Buffer = std::string_view;

inline bool fits(Buffer buf, std::size_t offset, std::size_t width) {
    return offset <= buf.size() && width <= buf.size() - offset;
}

inline std::uint8_t byte_at(Buffer buf, std::size_t offset) {
    return static_cast<std::uint8_t>(buf[offset]);
}

// Unchecked forms for loops whose bounds were checked once.
inline std::uint16_t u16le_at(Buffer buf, std::size_t offset) {
    return static_cast<std::uint16_t>(byte_at(buf, offset) | byte_at(buf, offset + 1) << 8);
}

inline std::int16_t i16le_at(Buffer buf, std::size_t offset) {
    return static_cast<std::int16_t>(u16le_at(buf, offset));
}

inline std::uint32_t u32le_at(Buffer buf, std::size_t offset) {
    return static_cast<std::uint32_t>(u16le_at(buf, offset)) |
           static_cast<std::uint32_t>(u16le_at(buf, offset + 2)) << 16;
}

inline std::uint64_t u64le_at(Buffer buf, std::size_t offset) {
    return static_cast<std::uint64_t>(u32le_at(buf, offset)) |
           static_cast<std::uint64_t>(u32le_at(buf, offset + 4)) << 32;
}

// Checked forms.
inline std::optional<std::uint8_t> u8(Buffer buf, std::size_t offset) {
    if (!fits(buf, offset, 1))
        return std::nullopt;
    return byte_at(buf, offset);
}

inline std::optional<std::int8_t> i8(Buffer buf, std::size_t offset) {
    if (!fits(buf, offset, 1))
        return std::nullopt;
    return static_cast<std::int8_t>(byte_at(buf, offset));
}

inline std::optional<std::uint16_t> u16le(Buffer buf, std::size_t offset) {
    if (!fits(buf, offset, 2))
        return std::nullopt;
    return u16le_at(buf, offset);
}

inline std::optional<std::int16_t> i16le(Buffer buf, std::size_t offset) {
    if (!fits(buf, offset, 2))
        return std::nullopt;
    return i16le_at(buf, offset);
}

inline std::optional<std::uint32_t> u32le(Buffer buf, std::size_t offset) {
    if (!fits(buf, offset, 4))
        return std::nullopt;
    return u32le_at(buf, offset);
}

inline std::optional<std::int32_t> i32le(Buffer buf, std::size_t offset) {
    if (!fits(buf, offset, 4))
        return std::nullopt;
    return static_cast<std::int32_t>(u32le_at(buf, offset));
}

inline std::optional<float> f32le(Buffer buf, std::size_t offset) {
    if (!fits(buf, offset, 4))
        return std::nullopt;
    const std::uint32_t bits = u32le_at(buf, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline std::optional<double> f64le(Buffer buf, std::size_t offset) {
    if (!fits(buf, offset, 8))
        return std::nullopt;
    const std::uint64_t bits = u64le_at(buf, offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A fixed-width text field, bytes as they are (NUL padding included).
inline std::optional<std::string> text(Buffer buf, std::size_t offset, std::size_t width) {
    if (!fits(buf, offset, width))
        return std::nullopt;
    return std::string(buf.substr(offset, width));
}

// Appending writers for building records.
inline void put_u8(std::string& out, std::uint8_t value) {
    out.push_back(static_cast<char>(value));
}

inline void put_u16le(std::string& out, std::uint16_t value) {
    put_u8(out, static_cast<std::uint8_t>(value));
    put_u8(out, static_cast<std::uint8_t>(value >> 8));
}

inline void put_i16le(std::string& out, std::int16_t value) {
    put_u16le(out, static_cast<std::uint16_t>(value));
}

inline void put_u32le(std::string& out, std::uint32_t value) {
    put_u16le(out, static_cast<std::uint16_t>(value));
    put_u16le(out, static_cast<std::uint16_t>(value >> 16));
}

inline void put_i32le(std::string& out, std::int32_t value) {
    put_u32le(out, static_cast<std::uint32_t>(value));
}

inline void put_f32le(std::string& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_u32le(out, bits);
}

inline void put_f64le(std::string& out, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_u32le(out, static_cast<std::uint32_t>(bits));
    put_u32le(out, static_cast<std::uint32_t>(bits >> 32));
}

// A text cut or NUL-padded to exactly `width` bytes.
inline void put_text(std::string& out, std::string_view value, std::size_t width) {
    const std::string_view kept = value.substr(0, width);
    out.append(kept);
    out.append(width - kept.size(), '\0');
}

} // namespace bytes

// Header-only operations on summary files: dating and length labels, and the rewrite of a
// header's protocol code and client identity.
#include "summary/header.hpp"
#include "summary/sumfile.hpp"

#include "platform/bytes.hpp"
#include "platform/readfile.hpp"
#include "platform/trace.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace summary {

namespace {

// The last day the calendar texts can show: 9999-12-31.
constexpr std::uint32_t LAST_DAY = 3652059;

using platform::say;

// The header checks shared by the dating operations; prints the failure at `prt`.
std::optional<HDR> checked_header(std::string_view raw, int prt) {
    if (raw.size() < HEADER_SIZE) {
        say(prt, "Error unpacking header");
        return std::nullopt;
    }
    HDR hdr = unpack_header(raw.substr(0, HEADER_SIZE));
    if (hdr.ftd != "SUMD") {
        say(prt, "Not a SUM file");
        return std::nullopt;
    }
    if (!is_valid_version(hdr.ffmt)) {
        say(prt, "incorrect format " + std::to_string(hdr.ffmt));
        return std::nullopt;
    }
    return hdr;
}

std::optional<std::string> header_date_text(const HDR& hdr, int prt) {
    auto text = date_time_text(hdr.datecode, hdr.timecode);
    if (!text)
        say(prt, "Error unpacking header");
    return text;
}

} // namespace

std::optional<SessionDate> session_date(std::uint32_t datecode, std::uint32_t timecode) {
    using namespace std::chrono;
    if (datecode < 1 || datecode > LAST_DAY || timecode >= 86400)
        return std::nullopt;
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const year_month_day day{sys_days{year{1} / January / 1} + days{datecode - 1}};
    const int y = static_cast<int>(day.year());
    const unsigned m = static_cast<unsigned>(day.month());
    const unsigned d = static_cast<unsigned>(day.day());
    char text[32];
    SessionDate out;
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, m, d);
    out.datestring = text;
    std::snprintf(text, sizeof text, "%02u:%02u", timecode / 3600, timecode % 3600 / 60);
    out.timestring = text;
    std::snprintf(text, sizeof text, "%02u %s %02d", d, MONTHS[m - 1], y % 100);
    out.simpledate = text;
    return out;
}

std::optional<std::string> date_time_text(std::uint32_t datecode, std::uint32_t timecode) {
    const auto date = session_date(datecode, timecode);
    if (!date)
        return std::nullopt;
    return date->datestring + " " + date->timestring;
}

std::string _sumlength(std::istream& in, int fmt, int streams) {
    if (fmt >= 118) {
        in.ignore(HEADER118_SIZE);
        if (in.bad())
            return "{err1}";
    }
    const std::size_t header_length = block_header_length(fmt);
    std::string raw(header_length, '\0');
    long long total = 0;
    for (;;) {
        in.read(raw.data(), static_cast<std::streamsize>(header_length));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad() || got == 0)
            break;
        if (got < header_length)
            return "{err2}";
        const BlockHead head = unpack_block_head(raw, fmt);
        if (head.size == 0)
            break;
        // A size inside its own block header would walk backwards: the length is not measurable.
        const long long length = head.size - static_cast<long long>(header_length);
        if (length < 0)
            return "{err2}";
        in.seekg(length, std::ios::cur);
        if (head.kind != SUM_DATA)
            continue;
        if (streams <= 0)
            return "{err1}";
        total += length / 2 / streams;
    }
    if (total > 0)
        total += 2;
    char text[48];
    std::snprintf(text, sizeof text, " {%2lld:%02lld}", total / 60, total % 60);
    return text;
}

std::optional<std::string> sumdate_fd(std::istream& in, int prt) {
    std::string raw(HEADER_SIZE, '\0');
    in.read(raw.data(), HEADER_SIZE);
    if (in.bad()) {
        say(prt, "Error reading file header");
        return std::nullopt;
    }
    raw.resize(static_cast<std::size_t>(in.gcount()));
    const auto hdr = checked_header(raw, prt);
    if (!hdr)
        return std::nullopt;
    auto text = header_date_text(*hdr, prt);
    if (!text)
        return std::nullopt;
    return *text + _sumlength(in, hdr->ffmt, hdr->streams);
}

std::optional<std::string> sumdate(const std::string& pathname, int prt) {
    // Positioned reads: the walk over block heads reads a window, not a buffer per seek.
    platform::FileInput in(pathname);
    if (!in) {
        say(prt, "unable to open " + pathname);
        return std::nullopt;
    }
    return sumdate_fd(in, prt);
}

std::optional<std::string> sumdatefromstring(std::string_view data, int prt) {
    const auto hdr = checked_header(data, prt);
    if (!hdr)
        return std::nullopt;
    return header_date_text(*hdr, prt);
}

HeaderRewrite writeheader(const std::string& filename, std::string_view id,
                          std::string_view fullname, std::string_view proto) {
    namespace fs = std::filesystem;
    std::string content;
    {
        std::fstream file(filename, std::ios::in | std::ios::out | std::ios::binary);
        if (!file)
            return HeaderRewrite::cannot_write;
        std::string raw(HEADER_SIZE, '\0');
        file.read(raw.data(), HEADER_SIZE);
        if (file.bad())
            return HeaderRewrite::read_error;
        if (static_cast<std::size_t>(file.gcount()) < HEADER_SIZE)
            return HeaderRewrite::short_header;
        const HDR hdr = unpack_header(raw);
        if (hdr.ftd != "SUMD")
            return HeaderRewrite::not_sumd;
        if (!is_valid_version(hdr.ffmt))
            return HeaderRewrite::bad_version;
        content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad())
            return HeaderRewrite::read_error;
        std::string header = raw.substr(0, 6);
        bytes::put_text(header, proto, 4);
        header += raw.substr(10, 196 - 10);
        bytes::put_text(header, id, 32);
        bytes::put_text(header, fullname, 64);
        content.insert(0, header);
    }
    // The rewrite goes to a new file that replaces the old one whole, so that a failure part way
    // never leaves a damaged summary.
    const fs::path target = filename;
    fs::path fresh = target;
    fresh += ".hdrnew";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(fresh, ignored);
            return HeaderRewrite::cannot_write;
        }
    }
    std::error_code error;
    fs::rename(fresh, target, error);
    if (error) {
        fs::remove(fresh, error);
        return HeaderRewrite::cannot_write;
    }
    return HeaderRewrite::done;
}

} // namespace summary

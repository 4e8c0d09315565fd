/*
 * Builds summary files in memory. The payload functions each encode the content of one block kind,
 * block puts size, kind and timestamp in front, and SumBuilder collects the blocks and sets the
 * header before them. The session function drives all of this to make a whole file with
 * predictable values. The format version runs through everything: it decides the width of the size
 * field, the optional fields and the kinds of block written, so one version must be used for the
 * header and all blocks.
 */
#include "synth/sumbuilder.hpp"

#include "platform/bytes.hpp"

#include <algorithm>

namespace synth::sum {

using bytes::put_i16le;
using bytes::put_text;
using bytes::put_u16le;
using bytes::put_u32le;
using bytes::put_u8;

std::string header_bytes(const Header& header) {
    std::string out;
    put_text(out, header.magic, 4);
    put_u16le(out, header.version);
    put_text(out, header.kind, 4);
    put_u8(out, static_cast<std::uint8_t>(header.streams));
    put_u8(out, static_cast<std::uint8_t>(header.lowpass));
    put_u32le(out, header.datecode);
    put_u32le(out, header.timecode);
    out.append(128, '\0');
    put_text(out, header.fmtstring, 16);
    put_text(out, header.gameid, 30);
    put_u8(out, static_cast<std::uint8_t>(header.lcode));
    put_u8(out, 0);
    put_text(out, header.cid, 32);
    put_text(out, header.cfull, 64);
    // Older versions end after the first 292 bytes; the peripheral count and multipliers follow
    // from 118 on.
    if (header.version >= 118) {
        put_u8(out, header.number_periph);
        for (const float value : header.multiplier)
            bytes::put_f32le(out, value);
    }
    return out;
}

// The values follow one another without separators or counts, so the number of values per record
// has to be known from elsewhere.
std::string data_payload(const Records& records) {
    std::string out;
    for (const auto& record : records)
        for (const std::int16_t value : record)
            put_i16le(out, value);
    return out;
}

std::string thresh_payload(const std::vector<std::uint16_t>& hundredths) {
    std::string out;
    for (const std::uint16_t value : hundredths)
        put_u16le(out, value);
    return out;
}

std::string freq_payload(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& millihertz) {
    std::string out;
    for (const auto& [low, high] : millihertz) {
        put_u16le(out, low);
        put_u16le(out, high);
    }
    return out;
}

std::string scale_payload(const std::vector<std::int16_t>& hundredths) {
    std::string out;
    for (const std::int16_t value : hundredths)
        put_i16le(out, value);
    return out;
}

std::string site_payload(const std::string& mode, const std::vector<std::string>& sites) {
    std::string out;
    put_text(out, mode, 16);
    for (const auto& site : sites) {
        // Each site takes 12 bytes, a zero byte and 11 of text.
        put_u8(out, 0);
        put_text(out, site, 11);
    }
    return out;
}

std::string mode_payload(const std::string& mode, const std::array<std::int8_t, 16>& directions) {
    std::string out;
    put_u32le(out, 0);
    put_text(out, mode, 16);
    for (const std::int8_t value : directions)
        put_u8(out, static_cast<std::uint8_t>(value));
    return out;
}

std::string mark_payload(const std::string& text) {
    std::string out;
    // The length in front is what bounds the text; no terminating zero is added.
    put_u16le(out, static_cast<std::uint16_t>(text.size()));
    return out + text;
}

std::string zscore_payload(std::int16_t kind, const Records& records) {
    std::string out;
    put_i16le(out, kind);
    return out + data_payload(records);
}

std::string misc_payload(std::uint16_t action, std::uint32_t time, const std::string& data) {
    std::string out;
    put_u16le(out, 0);
    // The 8 covers this field, the action and the time, but not the zero before them: "note" gives
    // 12.
    put_u16le(out, static_cast<std::uint16_t>(data.size() + 8));
    put_u16le(out, action);
    put_u32le(out, time);
    return out + data;
}

std::string period_payload(int version, const Period& period) {
    std::string out;
    put_u16le(out, period.lead);
    put_u16le(out, period.delta_time);
    put_u16le(out, period.delta_score);
    // Before 110 the stream entries follow the three leading numbers directly.
    if (version >= 110) {
        put_u16le(out, period.overall_reward);
        put_text(out, period.gameused, 64);
        for (const std::uint16_t value : period.xdata)
            put_u16le(out, value);
    }
    // Each stream takes 22 bytes, five numbers and a 12-byte site, and there is no count in front.
    for (const PeriodStream& stream : period.streams) {
        put_u16le(out, stream.ampl);
        put_u16le(out, stream.percent);
        put_u16le(out, stream.thresh);
        put_u16le(out, stream.low);
        put_u16le(out, stream.high);
        put_text(out, stream.site, 12);
    }
    return out;
}

// The size is written as given and not compared with the payload, so a caller can make a block
// whose size field disagrees with its content.
std::string block_with_size(int version, std::uint32_t size, int kind, std::uint16_t timestamp,
                            const std::string& payload) {
    std::string out;
    if (version >= 114)
        put_u32le(out, size);
    else
        put_u16le(out, static_cast<std::uint16_t>(size));
    put_u16le(out, static_cast<std::uint16_t>(kind));
    put_u16le(out, timestamp);
    return out + payload;
}

std::string block(int version, int kind, std::uint16_t timestamp, const std::string& payload) {
    // The size includes the block's own head. A 10-byte payload gives 18 from version 114 on and
    // 16 before.
    const std::size_t head = version >= 114 ? 8 : 6;
    return block_with_size(version, static_cast<std::uint32_t>(head + payload.size()), kind,
                           timestamp, payload);
}

SumBuilder& SumBuilder::add(int kind, int timestamp, const std::string& payload) {
    // The version is read at each call, so it has to be set before the first block is added.
    blocks_ += block(header.version, kind, static_cast<std::uint16_t>(timestamp), payload);
    return *this;
}

SumBuilder& SumBuilder::raw(const std::string& bytes) {
    // The bytes go in without a block head, which allows content that block would not produce.
    blocks_ += bytes;
    return *this;
}

// The header is encoded at this call, so header changes made after adding blocks still show; the
// blocks keep the form they were given.
std::string SumBuilder::bytes() const { return header_bytes(header) + blocks_; }

std::int16_t session_value(int second, int stream) {
    // The value depends on nothing but its arguments, so a reader can compute what to expect.
    // Second 2 of stream 1 gives 1000 + 14 + 13 = 1027, and for arguments from 0 up the range is
    // 1000 to 1499.
    return static_cast<std::int16_t>(1000 + (second * 7 + stream * 13) % 500);
}

namespace {

Records session_records(int from, int to, int width) {
    Records records;
    // The end is exclusive, so an empty range gives no records.
    for (int second = from; second < to; ++second) {
        std::vector<std::int16_t> record;
        for (int stream = 0; stream < width; ++stream)
            record.push_back(session_value(second, stream));
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace

std::string session(const SessionSpec& plan) {
    const Header& header = plan.header;
    const int version = header.version;
    const int streams = header.streams;
    SumBuilder sum(header);

    std::vector<std::pair<std::uint16_t, std::uint16_t>> bands;
    std::vector<std::uint16_t> thresholds;
    std::vector<std::int16_t> scales;
    for (int s = 0; s < streams; ++s) {
        // Neighbouring bands overlap: stream 0 gets 4000 to 8000 and stream 1 gets 5000 to 9000.
        bands.emplace_back(static_cast<std::uint16_t>(4000 + 1000 * s),
                           static_cast<std::uint16_t>(8000 + 1000 * s));
        thresholds.push_back(static_cast<std::uint16_t>(6000 + 100 * s));
        scales.push_back(static_cast<std::int16_t>(2000));
    }
    std::vector<std::string> sites;
    for (int s = 0; s < header.lowpass; ++s)
        sites.push_back(s % 2 ? "C4" : "Cz");
    sum.add(4, 0, freq_payload(bands));
    sum.add(1, 0, thresh_payload(thresholds));
    sum.add(5, 0, scale_payload(scales));
    sum.add(6, 0, site_payload("TBR", sites));
    sum.add(8, 1, mode_payload("TBR", {1, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    sum.add(9, 0, mark_payload("Session start"));

    // Before 114 each per-second kind is one block, as the suite writes them, so that the size
    // repair of long sessions finds their true sizes; later versions write 600-second blocks.
    const int chunk = version >= 114 ? 600 : std::max(plan.seconds, 1);
    // From 112 on the kind 3 records carry one value more than there are streams.
    const int percent_width = streams + (version >= 112 ? 1 : 0);
    // From version 114 on, 1500 seconds give blocks at 0, 600 and 1200, the last covering 300
    // seconds. With no seconds no per-second block is written.
    for (int from = 0; from < plan.seconds; from += chunk) {
        const int to = std::min(plan.seconds, from + chunk);
        sum.add(0, from, data_payload(session_records(from, to, streams)));
        sum.add(3, from, data_payload(session_records(from, to, percent_width)));
        sum.add(2, from, data_payload(session_records(from, to, streams)));
        // A peripheral count of 0 still gives a block, with an empty payload.
        if (version >= 114)
            sum.add(10, from, data_payload(session_records(from, to, header.number_periph)));
    }

    const int zscore_width = version >= 118 ? 90 : 76;
    // Three records are written whatever the length of the session.
    sum.add(11, 0, zscore_payload(0, session_records(0, 3, zscore_width)));
    sum.add(256 + 9, 0, misc_payload(3, 0, "note"));

    for (const auto& [start, length] : plan.periods) {
        Period period;
        period.delta_time = static_cast<std::uint16_t>(length);
        period.delta_score = 10;
        period.overall_reward = 55;
        period.gameused = header.gameid;
        // The periods repeat the thresholds and bands of the blocks at the start, so the file
        // agrees with itself. There are as many sites as low-pass channels, and streams beyond
        // them get an empty site.
        for (int s = 0; s < streams; ++s)
            period.streams.push_back({1200, 5000, thresholds[s], bands[s].first, bands[s].second,
                                      s < header.lowpass ? sites[s] : ""});
        // The period's start becomes the block's timestamp, and its length is inside the payload
        // as delta_time.
        sum.add(7, start, period_payload(version, period));
    }
    return sum.bytes();
}

} // namespace synth::sum

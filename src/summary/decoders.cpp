#include "summary/decoders.hpp"

#include "platform/bytes.hpp"
#include "platform/hundredths.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace summary {

namespace {

void need_length(std::string_view payload, std::size_t length, const char* what) {
    if (payload.size() != length)
        throw DecodeError(std::string(what) + " payload of " + std::to_string(payload.size()) +
                          " bytes, expected " + std::to_string(length));
}

std::size_t count_of(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// A site name counts as empty when it starts with a lower-case 'e'.
std::string site_name(std::string_view field) {
    std::string name = nonull(field);
    if (!name.empty() && name[0] == 'e')
        return {};
    return name;
}

std::string band_text(double low, double high, char letter) {
    char text[64];
    if (letter == 'R' || letter == 'M')
        std::snprintf(text, sizeof text, "%6.3f-%6.3f", low, high);
    else
        std::snprintf(text, sizeof text, "  %2.0f-%2.0f", low, high);
    return text;
}

// Values per z-score record for the kind word's layout bits: 1 short, 2 four-channel, 4 newer.
std::size_t zscore_values(int kind, int version) {
    const bool is_short = kind & 1;
    const bool four_channel = kind & 2;
    const bool newer = (kind & 4) || version >= 118;
    if (newer)
        return four_channel ? (is_short ? 180 : 300) : (is_short ? 30 : 90);
    return four_channel ? (is_short ? 144 : 248) : (is_short ? 24 : 76);
}

} // namespace

std::string nonull(std::string_view field) {
    if (!field.empty() && static_cast<unsigned char>(field[0]) > 127)
        return {};
    std::string text(field);
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    return std::string(platform::strip(text));
}

RunExtent data_extent(std::string_view payload, int timestamp, int count) {
    const std::size_t record_bytes = 2 * count_of(count);
    if (record_bytes == 0 || payload.size() % record_bytes != 0)
        throw DecodeError("partial per-second record");
    const std::size_t records = std::min(payload.size() / record_bytes, MAX_RECORDS);
    return {timestamp, timestamp + static_cast<int>(records) - 1, records};
}

DataSeg data_part(std::string_view payload, int timestamp, int count) {
    const RunExtent extent = data_extent(payload, timestamp, count);
    DataSeg run;
    run.start = extent.start;
    run.end = extent.end;
    run.type = SUM_DATA;
    run.width = count;
    run.data.resize(extent.records * count_of(count));
    for (std::size_t i = 0; i < run.data.size(); ++i)
        run.data[i] = bytes::i16le_at(payload, 2 * i);
    return run;
}

EventSeg thresh_part(std::string_view payload, int timestamp, int streams) {
    need_length(payload, 2 * count_of(streams), "threshold");
    EventSeg event(SUM_THRESH);
    event.start = timestamp;
    for (std::size_t i = 0; i < count_of(streams); ++i)
        event.thresh.push_back(platform::summary_hundredths(bytes::u16le_at(payload, 2 * i)));
    return event;
}

EventSeg freq_part(std::string_view payload, int timestamp, int streams) {
    need_length(payload, 4 * count_of(streams), "frequency");
    EventSeg event(SUM_FREQ);
    event.start = timestamp;
    for (std::size_t i = 0; i < count_of(streams); ++i)
        event.freq.emplace_back(bytes::u16le_at(payload, 4 * i) / 1000.0,
                                bytes::u16le_at(payload, 4 * i + 2) / 1000.0);
    return event;
}

EventSeg scale_part(std::string_view payload, int timestamp, int streams) {
    need_length(payload, 2 * count_of(streams), "scale");
    EventSeg event(SUM_SCALE);
    event.start = timestamp;
    // Integer division truncates toward zero: -150 gives -1.
    for (std::size_t i = 0; i < count_of(streams); ++i)
        event.scale.push_back(bytes::i16le_at(payload, 2 * i) / 100);
    return event;
}

SiteParts site_part(std::string_view payload, int timestamp, int lowpass) {
    need_length(payload, 16 + 12 * count_of(lowpass), "site");
    EventSeg mode(SUM_MODE);
    mode.start = timestamp;
    mode.feedbackmode = nonull(payload.substr(0, 16));
    EventSeg site(SUM_SITE);
    site.start = timestamp;
    for (std::size_t i = 0; i < count_of(lowpass); ++i) {
        std::string name = site_name(payload.substr(16 + 12 * i + 1, 11));
        if (!name.empty())
            site.sites.push_back(std::move(name));
    }
    if (site.sites.empty())
        return {std::nullopt, std::move(mode)};
    return {std::move(site), std::move(mode)};
}

EventSeg mode_part(std::string_view payload, int timestamp) {
    need_length(payload, 36, "mode");
    EventSeg event(SUM_MODE);
    event.start = timestamp;
    event.feedbackmode = nonull(payload.substr(4, 16));
    for (std::size_t i = 0; i < 16; ++i)
        event.reward_directions.push_back(
            static_cast<std::int8_t>(bytes::byte_at(payload, 20 + i)));
    return event;
}

EventSeg mark_part(std::string_view payload, int timestamp) {
    const auto length = bytes::u16le(payload, 0);
    if (!length)
        throw DecodeError("mark payload under 2 bytes");
    EventSeg event(SUM_MARK);
    event.start = timestamp;
    if (*length != 0)
        event.markdata = nonull(payload.substr(2).substr(0, *length));
    return event;
}

std::optional<Per> period_part(std::string_view payload, int timestamp, const PeriodContext& ctx) {
    const std::size_t streams = count_of(ctx.streams);
    const bool long_form = ctx.version >= 110;
    const std::size_t entries_at = long_form ? 112 : 6;
    need_length(payload, entries_at + 22 * streams, "period");
    if (ctx.formatstring.size() < streams)
        throw DecodeError("format string shorter than the stream count");
    if (bytes::u16le_at(payload, 0) > 128)
        return std::nullopt;

    Per per;
    per.start = timestamp;
    per.delta_time = bytes::u16le_at(payload, 2);
    per.delta_score = bytes::u16le_at(payload, 4);
    per.end = per.start + per.delta_time - 1;
    if (long_form) {
        per.overall_reward = bytes::u16le_at(payload, 6);
        per.gameused = nonull(payload.substr(8, 64));
        for (std::size_t band = 0; band < 4; ++band) {
            const std::size_t at = 72 + 10 * band;
            per.xdata.push_back({platform::summary_hundredths(bytes::u16le_at(payload, at)),
                                 platform::summary_hundredths(bytes::u16le_at(payload, at + 2)),
                                 platform::summary_hundredths(bytes::u16le_at(payload, at + 4)),
                                 bytes::u16le_at(payload, at + 6) / 1000.0,
                                 bytes::u16le_at(payload, at + 8) / 1000.0});
        }
    }
    const std::size_t named = std::min(count_of(ctx.lowpass), streams);
    for (std::size_t i = 0; i < streams; ++i) {
        const std::size_t at = entries_at + 22 * i;
        per.ampl.push_back(platform::summary_hundredths(bytes::u16le_at(payload, at)));
        per.percent.push_back(platform::summary_hundredths(bytes::u16le_at(payload, at + 2)));
        per.thresh.push_back(platform::summary_hundredths(bytes::u16le_at(payload, at + 4)));
        per.freqtext.push_back(band_text(bytes::u16le_at(payload, at + 6) / 1000.0,
                                         bytes::u16le_at(payload, at + 8) / 1000.0,
                                         ctx.formatstring[i]));
        if (i >= named)
            continue;
        std::string name = site_name(payload.substr(at + 10, 12));
        if (name.empty())
            continue;
        if (per.sitelist.size() == 1 && per.sitelist[0] == "Unknown")
            per.sitelist[0] = name;
        else
            per.sitelist.push_back(name);
        if (ctx.allsitelist)
            ctx.allsitelist->insert(std::move(name));
    }
    return per;
}

ZscoreParts zscore_part(std::string_view payload, int timestamp, int version) {
    const auto kind = bytes::i16le(payload, 0);
    if (!kind)
        throw DecodeError("z-score payload under 2 bytes");
    const std::size_t values = zscore_values(*kind, version);
    const std::string_view records = payload.substr(2);
    if (records.size() % (2 * values) != 0)
        throw DecodeError("partial z-score record");
    const std::size_t positions = std::min(records.size() / (2 * values), MAX_RECORDS);
    const std::size_t tested = std::min<std::size_t>(values, 20);

    DataSeg run;
    run.start = timestamp;
    run.type = SUM_DATA;
    run.width = static_cast<int>(values);
    run.kindcode = *kind;
    for (std::size_t r = 0; r < positions; ++r) {
        const std::size_t at = 2 * values * r;
        int magnitude = 0;
        for (std::size_t v = 0; v < tested; ++v)
            magnitude += std::abs(bytes::i16le_at(records, at + 2 * v));
        if (magnitude == 0)
            continue;
        for (std::size_t v = 0; v < values; ++v)
            run.data.push_back(bytes::i16le_at(records, at + 2 * v));
    }
    if (run.data.empty())
        return {};
    run.end = timestamp + static_cast<int>(run.records()) - 1;
    return {std::move(run), *kind};
}

MiscRecord misc_part(std::string_view payload, int prt) {
    const auto length = bytes::u16le(payload, 2);
    const auto action = bytes::u16le(payload, 4);
    const auto time = bytes::u32le(payload, 6);
    if (!length || !action || !time || *length <= 8 || payload.size() <= 10)
        throw DecodeError("misc record with no data");
    MiscRecord record;
    record.action = *action;
    record.time = *time;
    record.data = std::string(payload.substr(10, *length - 8));
    if (prt && record.data[0] == '{')
        std::cout << "found {\n";
    return record;
}

} // namespace summary

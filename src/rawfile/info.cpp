#include "rawfile/info.hpp"

#include "platform/bytes.hpp"
#include "platform/names.hpp"
#include "platform/readfile.hpp"
#include "rawfile/chain.hpp"
#include "rawfile/controlrecords.hpp"
#include "rawfile/dating.hpp"
#include "rawfile/headerfield.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace rawfile {

namespace {

constexpr std::size_t SITE_PLACES = 16;   // one per stream number
constexpr std::uint32_t EARLY_FRAMES = 3; // a site set this early replaces an earlier one

struct ChainState {
    std::vector<Event> events;
    std::array<std::string, SITE_PLACES> sites;
};

} // namespace

bool takes_site(const std::string& current, std::uint32_t time) {
    return current.empty() || time < EARLY_FRAMES;
}

namespace {

void decode(const ControlRecordHead& head, const std::string& payload, ChainState& state) {
    const Action a = unpack_action(head.action);
    if (a.group == GROUP_SITE) {
        std::string& site = state.sites[a.stream];
        if (takes_site(site, head.time))
            site = cstring(payload);
    } else if (a.group == GROUP_EVENT) {
        Event event{a.action, head.time, std::nullopt, std::nullopt};
        if (a.action == 0 || a.action == 19)
            event.text = cstring(payload);
        state.events.push_back(std::move(event));
    } else if (a.group == GROUP_DC && a.action == ACTION_THRESHOLD) {
        state.events.push_back({ACTION_THRESHOLD, head.time, std::nullopt,
                                Event::Threshold{a.stream, *bytes::f64le(head.data, 0)}});
    }
}

// Decodes one block's records; false ends the walk (`ok` tells whether that was a zero-length
// record or damage).
bool decode_block(std::istream& in, const ChainBlock& block, ChainState& state, bool& ok) {
    const auto decode_record = [&](const RecordAt& record) {
        const auto payload = read_payload(in, record.head);
        if (payload)
            decode(record.head, *payload, state);
        return payload.has_value();
    };
    const RecordsEnd end = walk_records(in, block, decode_record).end;
    if (end == RecordsEnd::cut_short || end == RecordsEnd::stopped)
        ok = false;
    return end == RecordsEnd::block_end;
}

Sites sites_of(const ChainState& state) {
    Sites sites;
    for (std::size_t i = 0; i < sites.names.size(); ++i) {
        sites.names[i] = state.sites[i];
        if (!sites.names[i].empty())
            sites.count = static_cast<int>(i) + 1;
    }
    return sites;
}

} // namespace

std::optional<EventList> _raw_events(std::istream& in, std::uint32_t offset) {
    ChainState state;
    bool ok = true;
    const ChainEnd end = walk_chain(in, offset, ChainKind::control, [&](const ChainBlock& block) {
        return decode_block(in, block, state, ok);
    });
    if (end == ChainEnd::cut_short || end == ChainEnd::loops_back || !ok)
        return std::nullopt;
    return EventList{std::move(state.events), sites_of(state)};
}

namespace {

// A double as the suite's own scripts show it: the shortest text that reads back the same,
// with ".0" on whole numbers.
std::string shortest(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string out(text, end);
    if (out.find_first_of(".en") == std::string::npos)
        out += ".0";
    return out;
}

// A leading threshold as "(stream, value)".
std::string threshold_text(unsigned stream, double value) {
    std::string text = "(";
    text += std::to_string(stream);
    text += ", ";
    text += shortest(value);
    text += ")";
    return text;
}

} // namespace

std::optional<CommonInfo> _comn_info(std::istream& in, const HEADR& header) {
    const auto list = _raw_events(in, header.cboffset);
    if (!list)
        return std::nullopt;
    CommonInfo info;
    for (const std::string& site : list->sites.names)
        info.sites += " " + site;
    for (const Event& event : list->events) {
        if (event.text) {
            info.first = *event.text;
            break;
        }
        if (event.threshold) {
            info.first = threshold_text(event.threshold->stream, event.threshold->value);
            break;
        }
    }
    return info;
}

namespace {

// Sample count of the first channel: its chain's sample bytes / 2; nothing when a head cannot
// be read, is shorter than itself, or the chain loops back.
std::optional<std::uint64_t> first_channel_samples(std::istream& in, std::uint16_t formatcode) {
    if (!seek(in, slot_table_offset(formatcode)))
        return std::nullopt;
    const auto sbuf = read_exact(in, CHANFMT_SIZE);
    if (!sbuf)
        return std::nullopt;
    std::uint64_t sample_bytes = 0;
    const auto add_block = [&](const ChainBlock& block) {
        if (block.length < DBFMT_SIZE)
            return false;
        sample_bytes += block.length - DBFMT_SIZE;
        return true;
    };
    if (walk_chain(in, unpack_chanfmt(*sbuf)->dboffset, ChainKind::data, add_block) !=
        ChainEnd::last_block)
        return std::nullopt;
    return sample_bytes / 2;
}

std::nullopt_t failed(int prt, std::string_view path, std::string_view why) {
    if (prt != 0)
        std::cout << "rawinfo " << path << ": " << why << '\n';
    return std::nullopt;
}

} // namespace

std::optional<RawInfo> rawinfofd(std::istream& in, int prt, std::string_view path) {
    const auto h = read_headr(in);
    if (!h)
        return failed(prt, path, "header cannot be read");
    if (!valid_format(h->formatcode))
        return failed(prt, path, "format " + std::to_string(h->formatcode) + " not accepted");
    const auto samples = first_channel_samples(in, h->formatcode);
    if (!samples)
        return failed(prt, path, "first channel cannot be read");
    auto events = _raw_events(in, h->cboffset);
    if (!events)
        return failed(prt, path, "control blocks cannot be read");
    return RawInfo{*samples, h->clockrate, std::move(*events)};
}

std::optional<RawInfo> rawinfo(std::string_view path) {
    platform::FileInput in(platform::resolve_path(path));
    if (!in)
        return std::nullopt;
    return rawinfofd(in, 0, path);
}

namespace {

std::vector<std::string> protocol_folders(std::string_view folder,
                                          std::optional<std::string_view> protocol) {
    std::vector<std::string> names;
    for (const std::string& name : platform::list_folder(folder)) {
        std::error_code ec;
        const auto path = platform::resolve_path(std::string(folder) + "/" + name);
        if (!std::filesystem::is_directory(path, ec))
            continue;
        if (protocol && !platform::same_name(name, *protocol))
            continue;
        names.push_back(platform::fold_case(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The origin mark: "*" for a remotely made recording (lcode 2), else a blank.
std::optional<std::string> origin_mark(std::istream& in, std::uint16_t formatcode) {
    if (formatcode < 106)
        return " ";
    const std::uint64_t at = formatcode == 110 ? HEADR_SIZE : OLD_EXTRA_OFFSET;
    const auto buf = seek(in, at) ? read_exact(in, HXTRA_SIZE) : std::nullopt;
    if (!buf)
        return std::nullopt;
    return unpack_hxtra(*buf)->lcode == 2 ? "*" : " ";
}

std::optional<std::string> listing_line(std::istream& in, const std::string& protocol,
                                        const std::string& file, bool showpath) {
    const auto h = read_headr(in);
    if (!h || !valid_format(h->formatcode))
        return std::nullopt;
    const auto mark = origin_mark(in, h->formatcode);
    const auto label = date_label(h->datecode, h->timecode);
    if (!mark || !label)
        return std::nullopt;
    const auto common = _comn_info(in, *h);
    if (!common)
        return std::nullopt;
    if (!seek(in, slot_table_offset(h->formatcode)))
        return std::nullopt;
    const std::string length = _rawlength(in, *h, false);
    const std::string tag =
        showpath ? "(" + cstring(h->formatstring) + ":" + file + ")" : std::string();
    std::vector<char> line(64 + protocol.size() + length.size() + common->sites.size() +
                           common->first.size() + tag.size());
    std::snprintf(line.data(), line.size(), "%-4s %-16s%s %s%-16s %s %s", protocol.c_str(),
                  label->c_str(), length.c_str(), mark->c_str(), common->sites.c_str(),
                  common->first.c_str(), tag.c_str());
    return std::string(line.data());
}

} // namespace

Listing rawlist(std::string_view folder, std::optional<std::string_view> protocol, int prt,
                bool showpath) {
    Listing listing;
    for (const std::string& sub : protocol_folders(folder, protocol)) {
        const std::string where = std::string(folder) + "/" + sub;
        for (const std::string& file : platform::list_folder(where, "*.RAW")) {
            std::string path = where + "/" + file;
            platform::FileInput in(platform::resolve_path(path));
            const auto line = in ? listing_line(in, sub, file, showpath) : std::nullopt;
            if (!line) {
                if (prt != 0)
                    std::cout << "rawlist skips " << path << '\n';
                continue;
            }
            std::replace(path.begin(), path.end(), '/', '\\');
            listing.lines.push_back(*line);
            listing.paths.push_back(path);
        }
    }
    return listing;
}

} // namespace rawfile

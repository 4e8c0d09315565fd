#include "rawfile/dating.hpp"

#include "platform/bytes.hpp"
#include "platform/localtime.hpp"
#include "platform/names.hpp"
#include "platform/readfile.hpp"
#include "rawfile/chain.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace rawfile {

namespace chr = std::chrono;

namespace {

constexpr chr::sys_days DAY_ONE = chr::year{1} / chr::January / 1;
constexpr std::uint32_t LAST_DAY =
    static_cast<std::uint32_t>(
        (chr::sys_days{chr::year{9999} / chr::December / 31} - DAY_ONE).count()) +
    1;
constexpr std::uint32_t SECONDS_PER_DAY = 86400;

} // namespace

std::optional<chr::year_month_day> day_of(std::uint32_t datecode) {
    if (datecode < 1 || datecode > LAST_DAY)
        return std::nullopt;
    return chr::year_month_day{DAY_ONE + chr::days{datecode - 1}};
}

std::optional<std::string> date_label(std::uint32_t datecode, std::uint32_t timecode) {
    const auto day = day_of(datecode);
    if (!day || timecode >= SECONDS_PER_DAY)
        return std::nullopt;
    const chr::year_month_day date = *day;
    char label[32];
    std::snprintf(label, sizeof label, "%04d-%02u-%02u %02u:%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  timecode / 3600, timecode % 3600 / 60);
    return std::string(label);
}

namespace {

// Sample count of one channel's chain up to a block of length 0 or the chain's end, whether the
// chain ends as it should or is cut short or loops back: a length counts what could be read.
std::uint64_t chain_samples(std::istream& in, std::uint32_t offset) {
    std::uint64_t samples = 0;
    walk_chain(in, offset, ChainKind::data, [&](const ChainBlock& block) {
        if (block.length == 0)
            return false;
        if (block.length > DBFMT_SIZE)
            samples += (block.length - DBFMT_SIZE) / 2;
        return true;
    });
    return samples;
}

} // namespace

std::string _rawlength(std::istream& in, const HEADR& header, bool adjust) {
    if (adjust && header.formatcode >= 110 && !read_exact(in, HXTRA110_SIZE))
        return "{err}";
    std::vector<CHANFMT> slots;
    for (int i = 0; i < header.numberofchannels; ++i) {
        const auto buf = read_exact(in, CHANFMT_SIZE);
        if (!buf)
            return "{err}";
        slots.push_back(*unpack_chanfmt(*buf));
    }
    if (header.clockrate == 0)
        return "{err}";
    std::uint64_t longest = 0;
    for (const CHANFMT& slot : slots)
        if (slot.dboffset != 0 && slot.datatype == 0)
            longest = std::max(longest, chain_samples(in, slot.dboffset));
    const std::uint64_t seconds = (longest + header.clockrate - 1) / header.clockrate;
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, " {%2llu:%02llu}",
                  static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return suffix;
}

std::optional<std::string> rawdate(std::string_view path) {
    platform::FileInput in(platform::resolve_path(path));
    if (!in)
        return std::nullopt;
    const auto h = read_headr(in);
    if (!h || !valid_format(h->formatcode))
        return std::nullopt;
    const auto label = date_label(h->datecode, h->timecode);
    if (!label)
        return std::nullopt;
    return *label + _rawlength(in, *h, true);
}

std::optional<std::string> rawdatefromstring(std::string_view bytes) {
    const auto h = unpack_headr(bytes);
    if (!h || !valid_format(h->formatcode))
        return std::nullopt;
    return date_label(h->datecode, h->timecode);
}

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

template <typename Number> std::optional<Number> parse(std::string_view text) {
    text = trimmed(text);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The day number of "MM/DD/YYYY", with two-digit years widened.
std::optional<int> day_number(std::string_view text) {
    const auto parts = split(text, '/');
    if (parts.size() != 3)
        return std::nullopt;
    const auto month = parse<int>(parts[0]);
    const auto day = parse<int>(parts[1]);
    auto year = parse<int>(parts[2]);
    if (!month || !day || !year || *month < 1 || *day < 1 || *year > 9999)
        return std::nullopt;
    if (*year < 1900)
        *year += *year < 8 ? 2000 : 1900;
    const chr::year_month_day date{chr::year{*year}, chr::month{static_cast<unsigned>(*month)},
                                   chr::day{static_cast<unsigned>(*day)}};
    if (!date.ok())
        return std::nullopt;
    return static_cast<int>((chr::sys_days{date} - DAY_ONE).count()) + 1;
}

// Day number and seconds after midnight of the present local time.
DayAndTime local_now() {
    const std::time_t now = std::time(nullptr);
    const std::tm local = platform::local_time(now);
    const chr::year_month_day date{chr::year{local.tm_year + 1900},
                                   chr::month{static_cast<unsigned>(local.tm_mon + 1)},
                                   chr::day{static_cast<unsigned>(local.tm_mday)}};
    return {static_cast<int>((chr::sys_days{date} - DAY_ONE).count()) + 1,
            local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec};
}

} // namespace

int rawdateofbirth(std::string_view text) { return day_number(text).value_or(0); }

double rawageofclient(std::string_view text) {
    const auto born = day_number(text);
    if (!born)
        return 0.0;
    const DayAndTime now = local_now();
    return (now.day - *born + now.seconds / SECONDS_PER_DAY) / 365.24;
}

std::optional<DayAndTime> rawdatetime(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (const std::string_view piece : split(text, ' '))
        if (!piece.empty())
            pieces.push_back(piece);
    if (pieces.empty())
        return std::nullopt;
    const auto day = day_number(pieces[0]);
    if (!day)
        return std::nullopt;
    double seconds = 12 * 3600.0;
    if (pieces.size() > 1) {
        const auto hms = split(pieces[1], ':');
        const auto hours = hms.size() == 3 ? parse<int>(hms[0]) : std::nullopt;
        const auto minutes = hms.size() == 3 ? parse<int>(hms[1]) : std::nullopt;
        const auto secs = hms.size() == 3 ? parse<double>(hms[2]) : std::nullopt;
        if (hours && minutes && secs)
            seconds = *hours * 3600.0 + *minutes * 60.0 + *secs;
    }
    return DayAndTime{*day, seconds};
}

} // namespace rawfile

#include "clients/personal.hpp"

#include "platform/names.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace clients {

namespace {

constexpr std::size_t LINE_ID_WIDTH = 32;

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string_view> split_at_slashes(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash - start));
        if (slash == std::string_view::npos)
            return parts;
        start = slash + 1;
    }
}

// A whole number, also a negative one or one with whitespace around it; nothing otherwise.
std::optional<int> number_of(std::string_view text) {
    const std::string_view trimmed = platform::strip(text);
    int value = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The number of a group of `min` to `max` digits, nothing otherwise.
std::optional<int> digits_of(std::string_view group, std::size_t min, std::size_t max) {
    if (group.size() < min || group.size() > max ||
        !std::all_of(group.begin(), group.end(), is_digit))
        return std::nullopt;
    int value = 0;
    for (char c : group)
        value = value * 10 + (c - '0');
    return value;
}

} // namespace

std::string birthday(const std::optional<std::string>& dateofbirth) {
    if (!dateofbirth || dateofbirth->empty())
        return {};
    const auto parts = split_at_slashes(*dateofbirth);
    if (parts.size() < 2)
        return {};
    const auto month = number_of(parts[0]);
    const auto day = number_of(parts[1]);
    if (!month || !day || *month < 0 || *month > 12)
        return {};
    return std::string(months[static_cast<std::size_t>(*month)]) + " " + std::to_string(*day);
}

std::vector<std::string> existing_ids(const std::vector<std::string>& lines) {
    std::vector<std::string> ids;
    ids.reserve(lines.size());
    for (const auto& line : lines) {
        std::string id = platform::fold_case(std::string_view(line).substr(0, LINE_ID_WIDTH));
        std::erase(id, ' ');
        ids.push_back(std::move(id));
    }
    return ids;
}

bool is_clientid_form(std::string_view text) {
    if (text.empty() || text.size() > MAX_CLIENTID || !is_ascii_letter(text.front()))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return is_ascii_letter(c) || is_digit(c) || c == '_' || c == '-';
    });
}

CodenameCheck check_codename(std::string_view text, const std::vector<std::string>& ids) {
    if (!is_clientid_form(text))
        return {};
    if (ids.empty())
        return {true, std::nullopt};
    const std::string wanted = platform::fold_case(text);
    // The ids are sorted, so the first one not before the text is the only one that can equal it.
    const auto found = std::find_if(ids.begin(), ids.end(), [&](const std::string& id) {
        return std::string_view(id).substr(0, wanted.size()) >= wanted;
    });
    if (found == ids.end())
        return {true, ids.size() - 1};
    return {*found != wanted, static_cast<std::size_t>(found - ids.begin())};
}

bool is_dateofbirth(std::string_view text) {
    const auto parts = split_at_slashes(text);
    if (parts.size() != 3)
        return false;
    const auto month = digits_of(parts[0], 1, 2);
    const auto day = digits_of(parts[1], 1, 2);
    auto year = parts[2].size() == 2 ? digits_of(parts[2], 2, 2) : digits_of(parts[2], 4, 4);
    if (!month || !day || !year)
        return false;
    if (parts[2].size() == 2)
        *year += *year >= 69 ? 1900 : 2000;
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    return *year >= 1 && date.ok();
}

} // namespace clients

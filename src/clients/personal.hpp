// A client's personal data as the creation and editing dialogs take it: the codename (client id)
// of a new client, the date of birth, and the short birthday shown beside a client.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clients {

// Month names by month number; 0 stands for an unknown month.
inline constexpr std::array<std::string_view, 13> months = {
    "Unk", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The longest client id a new client may get.
inline constexpr std::size_t MAX_CLIENTID = 31;

// "Feb 3" for the date of birth "2/3/1990": the month name of the first "/"-separated part and
// the number of the second. Empty when the date is absent or empty, has fewer than two parts, a
// part is not a number, or the month is outside 0 to 12.
std::string birthday(const std::optional<std::string>& dateofbirth);

// The ids of the client list lines: each line's first 32 characters without spaces, lower-cased.
std::vector<std::string> existing_ids(const std::vector<std::string>& lines);

// Whether `text` has the form of a new client id: 1 to 31 characters, ASCII letters, digits, "_"
// and "-", the first a letter.
bool is_clientid_form(std::string_view text);

struct CodenameCheck {
    bool valid = false;
    // The list line to show at the top: the first existing id whose first characters, as many as
    // the text has, do not sort before the text lower-cased; the last line when none does.
    // Nothing when the text does not have the form of an id or there are no lines.
    std::optional<std::size_t> scroll_to;
};

// Checks a typed codename against the lower-cased, sorted `ids` of the existing clients: valid
// when it has the form of an id and no existing id equals it without regard to letter case.
CodenameCheck check_codename(std::string_view text, const std::vector<std::string>& ids);

// Whether `text` is a date of birth: month, day and year as three groups of digits separated by
// "/", forming a real calendar date. The month and day have one or two digits, the year four or
// two (69 to 99 read as 19xx, 00 to 68 as 20xx).
bool is_dateofbirth(std::string_view text);

} // namespace clients

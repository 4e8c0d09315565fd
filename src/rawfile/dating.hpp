// Dates and lengths of raw recording files, and the dates that client records hold as text.
// Day numbers count from 1 = 1 January of year 1 in the proleptic Gregorian calendar.
#pragma once

#include "rawfile/layout.hpp"

#include <chrono>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace rawfile {

// "YYYY-MM-DD HH:MM" (16 characters, seconds dropped, no time-zone shift) of a day number and
// seconds after midnight; nothing for a day number outside 0001-01-01 to 9999-12-31 or a time
// of a day or more.
std::optional<std::string> date_label(std::uint32_t datecode, std::uint32_t timecode);

// The calendar day of a day number (1 = 0001-01-01), or nothing outside years 1 to 9999.
std::optional<std::chrono::year_month_day> day_of(std::uint32_t datecode);

// The date label of the file at `path` followed by its length suffix (" {mm:ss}"), or nothing
// when the file cannot be opened, its main header cannot be read, its format is not accepted or
// its date cannot be shown.
std::optional<std::string> rawdate(std::string_view path);

// The date label of a file held in memory (at least its first 270 bytes), without length.
std::optional<std::string> rawdatefromstring(std::string_view bytes);

// The length suffix " {%2d:%02d}" (minutes, seconds, rounded up) of the longest channel of data
// type 0, counting the sample areas of its block chain. `in` stands right after the main header
// when `adjust` is set (a format 110 extra header is then skipped), else on the descriptor
// table. "{err}" when the extra header or a descriptor slot cannot be read or the clock rate
// is 0.
std::string _rawlength(std::istream& in, const HEADR& header, bool adjust);

// Dates of client records, "MM/DD/YYYY"; a year below 1900 has two digits: below 8 it means
// 2000 + year, else 1900 + year.
// The day number, or 0 when there is no text, it does not have three parts, or they do not
// make a date.
int rawdateofbirth(std::string_view text);
// Years from that date at midnight to the present local time (365.24 days a year), or 0.0 as
// rawdateofbirth gives 0.
double rawageofclient(std::string_view text);

struct DayAndTime {
    int day = 0;          // day number
    double seconds = 0.0; // after midnight
};
// "MM/DD/YYYY HH:MM:SS" as day number and seconds; a missing time, or one that is not three
// parts joined by ":", counts as 12:00:00. Nothing when the date is not a date of three parts.
std::optional<DayAndTime> rawdatetime(std::string_view text);

} // namespace rawfile

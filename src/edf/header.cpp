#include "edf/header.hpp"

#include "platform/text.hpp"

#include <algorithm>
#include <cstdio>

namespace edf {

namespace {

constexpr std::size_t IDENTIFICATION = 80; // the patient and the recording field

bool printable(char c) { return c >= 32 && c <= 126; }

// A subfield of the patient or recording field: printable ASCII, the blanks around it dropped
// and those within made "_"; "X" when empty (EDF+'s word for unknown).
std::string subfield(std::string_view text) {
    std::string out;
    for (const char c : platform::strip(text))
        out += printable(c) && c != ' ' ? c : '_';
    return out.empty() ? "X" : out;
}

// Joins `parts` with blanks into at most `width` characters. While the whole is too long, the
// longest of the parts at the `cuttable` positions loses its last character; the fixed parts
// and at least one character of each cuttable part always fit.
std::string fitted(std::vector<std::string> parts, const std::vector<std::size_t>& cuttable,
                   std::size_t width) {
    auto length = [&] {
        std::size_t total = parts.size() - 1;
        for (const auto& part : parts)
            total += part.size();
        return total;
    };
    while (length() > width) {
        std::size_t longest = cuttable.front();
        for (const std::size_t at : cuttable)
            if (parts[at].size() > parts[longest].size())
                longest = at;
        parts[longest].pop_back();
    }
    std::string out = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        out += ' ' + parts[i];
    return out;
}

// Two digits of `value` (0..99).
std::string two_digits(unsigned value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

// The header's "dd.mm.yy" (years 1985..2084) and "hh.mm.ss".
std::string header_date(std::chrono::year_month_day date) {
    return two_digits(unsigned(date.day())) + "." + two_digits(unsigned(date.month())) + "." +
           two_digits(unsigned(int(date.year()) % 100));
}

std::string header_time(std::chrono::seconds time) {
    const auto seconds = static_cast<unsigned>(time.count());
    return two_digits(seconds / 3600) + "." + two_digits(seconds / 60 % 60) + "." +
           two_digits(seconds % 60);
}

} // namespace

std::string field(std::string_view text, std::size_t width) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    std::string out;
    for (const char c : text.substr(0, width))
        out += printable(c) ? c : '_';
    out.resize(width, ' ');
    return out;
}

std::string subfield_date(std::chrono::year_month_day date) {
    static const char* const MONTHS[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    char text[16];
    std::snprintf(text, sizeof text, "%02u-%s-%04d", unsigned(date.day()),
                  MONTHS[unsigned(date.month()) - 1], int(date.year()));
    return text;
}

std::string patient_field(const Patient& patient) {
    const std::string sex =
        patient.sex == 'F' || patient.sex == 'M' ? std::string(1, patient.sex) : "X";
    const std::string birthdate = patient.birthdate ? subfield_date(*patient.birthdate) : "X";
    return fitted({subfield(patient.code), sex, birthdate, subfield(patient.name)}, {0, 3},
                  IDENTIFICATION);
}

std::string recording_field(const Recording& recording) {
    return fitted({"Startdate", subfield_date(recording.startdate), subfield(recording.admincode),
                   subfield(recording.technician), subfield(recording.equipment)},
                  {2, 3, 4}, IDENTIFICATION);
}

std::string header_record(const Patient& patient, const Recording& recording, std::uint64_t records,
                          std::uint32_t seconds, const std::vector<SignalHeader>& signals) {
    const std::size_t count = signals.size();
    std::string out;
    out += field("0", 8); // the version of the format
    out += field(patient_field(patient), IDENTIFICATION);
    out += field(recording_field(recording), IDENTIFICATION);
    out += field(header_date(recording.startdate), 8);
    out += field(header_time(recording.starttime), 8);
    out += field(std::to_string(256 * (count + 1)), 8); // bytes of this header record
    out += field("EDF+C", 44);                          // continuous, with annotations
    out += field(std::to_string(records), 8);
    out += field(std::to_string(seconds), 8); // duration of a data record
    out += field(std::to_string(count), 4);
    // Each of the signals' fields in turn, for every signal.
    auto each = [&](auto text_of, std::size_t width) {
        for (const auto& signal : signals)
            out += field(text_of(signal), width);
    };
    each([](const SignalHeader& s) { return s.label; }, 16);
    each([](const SignalHeader& s) { return s.transducer; }, 80);
    each([](const SignalHeader& s) { return s.dimension; }, 8);
    each([](const SignalHeader& s) { return s.physical_min; }, 8);
    each([](const SignalHeader& s) { return s.physical_max; }, 8);
    each([](const SignalHeader& s) { return s.digital_min; }, 8);
    each([](const SignalHeader& s) { return s.digital_max; }, 8);
    each([](const SignalHeader& s) { return s.prefiltering; }, 80);
    each([](const SignalHeader& s) { return std::to_string(s.samples); }, 8);
    each([](const SignalHeader&) { return std::string(); }, 32); // reserved
    return out;
}

} // namespace edf

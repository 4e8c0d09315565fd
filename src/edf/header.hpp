// The header record of an EDF+ file: fixed-width ASCII fields, 256 bytes for the file and 256 for
// each signal.
#pragma once

#include "edf/edf.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace edf {

// One signal's fields, as the texts written (numbers already formatted).
struct SignalHeader {
    std::string label;        // 16 characters
    std::string transducer;   // 80
    std::string dimension;    // 8
    std::string physical_min; // 8
    std::string physical_max; // 8
    std::string digital_min;  // 8
    std::string digital_max;  // 8
    std::string prefiltering; // 80
    std::uint32_t samples = 0;
};

// `text` in a field of `width` characters: bytes outside ASCII 32..126 made "_", leading blanks
// dropped, cut to the width, left-aligned and padded with blanks.
std::string field(std::string_view text, std::size_t width);

// "02-MAR-2002": the form of dates inside the patient and recording fields.
std::string subfield_date(std::chrono::year_month_day date);

// The 80-character patient field "code sex birthdate name" and the recording field
// "Startdate dd-MMM-yyyy admincode technician equipment". Unknown subfields are "X"; the free
// texts lose their blanks to "_" and, when the field is too long, the longest of them is cut a
// character at a time, so every subfield stays there.
std::string patient_field(const Patient& patient);
std::string recording_field(const Recording& recording);

// The whole header record; `signals` holds every signal, the annotation signal included.
std::string header_record(const Patient& patient, const Recording& recording, std::uint64_t records,
                          std::uint32_t seconds, const std::vector<SignalHeader>& signals);

} // namespace edf

// EDFlib's strict reader (Debian's libedf-dev) as the tests' judge of the EDF+ files we write:
// what it finds in a file, in plain structs. Linux only: the Windows build has no EDFlib.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One ordinary signal as EDFlib reads its header (the annotation signal is not among them).
struct EdflibSignal {
    std::string label;
    std::string dimension;
    std::string transducer;
    std::string prefilter;
    double physical_min = 0;
    double physical_max = 0;
    int digital_min = 0;
    int digital_max = 0;
    int samples_per_record = 0;
    long long samples_in_file = 0;
};

// One annotation as EDFlib reads it.
struct EdflibAnnotation {
    double onset = 0;               // seconds from the start; EDFlib keeps 100 ns steps
    std::optional<double> duration; // seconds, from the TAL's own text; none when absent
    std::string text;               // UTF-8
};

// What EDFlib's reader found. `error` is empty when the file opened as EDF+ without complaint,
// else a word for EDFlib's error code ("format errors", ...) or "not EDF+" for a file it read
// as plain EDF.
struct EdflibFile {
    std::string error;
    // The patient field's subfields and the recording field's, as EDFlib gives them ("_" shown
    // as a blank; the additional ones the rest of the field, its padding included).
    std::string patient_code, sex, birthdate, patient_name, patient_additional;
    std::string admincode, technician, equipment, recording_additional;
    int start_year = 0, start_month = 0, start_day = 0;
    int start_hour = 0, start_minute = 0, start_second = 0;
    double record_duration = 0; // seconds
    long long records = 0;
    std::vector<EdflibSignal> signals;
    std::vector<EdflibAnnotation> annotations; // all of them, in file order
};

// Opens `path` with EDFlib (all annotations read), takes its header and annotations, closes it.
EdflibFile edflib_read(const std::string& path);

// Every sample of ordinary signal `signal` (0-based, as EDFlib counts them), as stored and as
// EDFlib turns them into physical values; nothing when the file does not open or a read fails.
std::optional<std::vector<int>> edflib_digital(const std::string& path, int signal);
std::optional<std::vector<double>> edflib_physical(const std::string& path, int signal);

} // namespace testsupport

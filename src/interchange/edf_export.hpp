// A recording as EDF+ files, for EEG viewers and toolboxes: its EEG channels as they were stored,
// and, in a file of its own (derived data), the amplitude streams the report averages; both
// carry the session's marks as annotations. The recording and its summary are only read.
#pragma once

#include "edf/edf.hpp"
#include "interchange/marks.hpp"

#include <array>
#include <string>
#include <vector>

namespace interchange {

struct EdfOptions {
    int forced = 0;          // the report's -t: the threshold the artifact marks are found with
    bool deidentify = false; // no name, code, birth date or text mark; the start on 1985-01-01
};

// Where the two files go.
struct EdfTargets {
    std::string eeg;        // NAME.edf
    std::string amplitudes; // NAME_amplitudes.edf
};

// NAME.edf and NAME_amplitudes.edf in `outdir` for the recording NAME.RAW.
EdfTargets default_targets(const std::string& rawpath, const std::string& outdir);

// One file written: its path, its signals' labels, its records and the fit of each gain.
struct EdfFile {
    std::string path;
    std::vector<std::string> labels;
    std::uint64_t records = 0;
    std::uint32_t record_seconds = 1;
    std::vector<edf::GainFit> gains;
};

enum class EdfOutcome {
    written,
    unusable,    // the recording cannot be exported: `reason` says what it lacks
    not_written, // a target exists, or cannot be written: `reason` in the system's words
};

// What one export came to. A recording is exported whole or not at all: on any failure neither
// file is left behind.
struct EdfExport {
    EdfOutcome outcome = EdfOutcome::written;
    std::string reason;
    std::vector<EdfFile> files;
    std::array<int, 5> marks{};        // written marks by kind, in MarkKind's order
    std::vector<std::string> warnings; // what was written in spite of damage, in words
};

EdfExport export_edf(const std::string& rawpath, const EdfTargets& targets,
                     const EdfOptions& options);

} // namespace interchange

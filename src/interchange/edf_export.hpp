// A recording as EDF+ files, for EEG viewers and toolboxes: its EEG channels as they were stored,
// and, in a file of its own (derived data), the amplitude streams the report averages; both
// carry the session's marks as annotations. The recording and its summary are only read.
#pragma once

#include "edf/edf.hpp"
#include "interchange/marks.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace interchange {

struct EdfOptions {
    int forced = 0;          // the report's -t: the threshold the artifact marks are found with
    bool deidentify = false; // no name, code, birth date or text mark; the start on 1985-01-01
    // De-identified: the start moved back by this many days instead of to 1985-01-01, so that a
    // course of sessions keeps its spacing under one shift.
    std::optional<std::chrono::days> shift;
    // When the files go to the disk: before export_edf returns, or with the folder tree they are
    // written into (a dataset flushed whole before it is named).
    platform::Flush flush = platform::Flush::now;
};

// What the raw file's header says of the recording and the client, read in one go.
struct RecordingFacts {
    edf::Patient patient; // code, name, sex and birth date
    std::chrono::year_month_day startdate{};
    std::uint32_t starttime = 0; // seconds after midnight, below a day
};

// The facts of the recording at `rawpath`; nothing, with `reason` in words, when it cannot be
// opened or its start is no day and time.
std::optional<RecordingFacts> recording_facts(const std::string& rawpath, std::string& reason);

// Where the two files go.
struct EdfTargets {
    std::string eeg;        // NAME.edf
    std::string amplitudes; // NAME_amplitudes.edf
};

// NAME.edf and NAME_amplitudes.edf in `outdir` for the recording NAME.RAW.
EdfTargets default_targets(const std::string& rawpath, const std::string& outdir);

// One annotation of a file and the kind of mark it is.
struct FileMark {
    MarkKind kind = MarkKind::period;
    edf::Annotation annotation;
};

// One file written: its path, its signals' labels and rates, its records, the fit of each gain
// and the annotations it holds (the padding's "data end" marks among them), in the order written.
struct EdfFile {
    std::string path;
    std::vector<std::string> labels;
    std::vector<edf::Rate> rates;
    std::uint64_t records = 0;
    std::uint32_t record_seconds = 1;
    std::vector<edf::GainFit> gains;
    std::vector<FileMark> marks;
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

    bool ok() const { return outcome == EdfOutcome::written; }
};

EdfExport export_edf(const std::string& rawpath, const EdfTargets& targets,
                     const EdfOptions& options);

} // namespace interchange

// One client's course of sessions as a BIDS dataset (the Brain Imaging Data Structure with its
// EEG extension), the form that archives, journals and analysis pipelines take EEG in: each
// session's EEG as the EDF+ export writes it, with its sidecar, channels, events and scans, and
// the program's own figures (the amplitude streams, the report's per-period figures, the course's
// trend) as a derivative. The recordings are only read. The dataset is written under a temporary
// name beside its folder and named once whole, so no half dataset is ever left under the name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bids {

struct Options {
    std::string subject;               // the label after "sub-", as the user gives it
    std::string task;                  // empty: the protocol folder's name, made a label
    std::optional<int> line_frequency; // 50 or 60 Hz; nothing: not known ("n/a")
    // The subject's dates all moved back by one number of days, the first session to 1985-01-01;
    // no client code, name, GUID, birth date or text mark anywhere in the dataset.
    bool deidentify = true;
    int forced = 0; // the report's -t: 0 uses each session's own thresholds
};

// True for a valid label: one or more ASCII letters and digits, nothing else.
bool is_label(const std::string& text);

// A text made a label: its ASCII letters and digits, in order; empty when it holds none.
std::string label_of(const std::string& text);

// One recording given: the session it became ("ses-01", ...), or why it was left out.
struct SessionResult {
    std::string rawpath;
    std::string session; // empty when not exported
    std::string reason;  // why not exported, in the system's words
    std::vector<std::string> warnings;
};

enum class Outcome {
    written,     // the dataset is there, possibly without some sessions (see `sessions`)
    refused,     // nothing written: the input cannot make one dataset (`reason` says why)
    not_written, // nothing left under the name: the folder could not be written
};

struct Dataset {
    Outcome outcome = Outcome::written;
    std::string reason;
    std::string path;                    // the dataset's folder, when written
    std::vector<SessionResult> sessions; // in the order the recordings were given

    // Written with every session in it.
    bool ok() const;
};

// Told before each recording is exported, for a busy box's status line: its place from 0, the
// number of recordings and its path.
using Progress = std::function<void(std::size_t index, std::size_t count, const std::string&)>;

// Writes the dataset of `rawpaths` (one client's recordings) into `outdir`, which must not exist
// or be an empty folder.
Dataset write_dataset(const std::vector<std::string>& rawpaths, const std::string& outdir,
                      const Options& options, const Progress& progress = {});

} // namespace bids

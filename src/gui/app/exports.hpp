// The report window's exports: the ticked sessions' recordings as EDF+ files, or as a BIDS
// dataset, each into the client's next numbered folder of the export folder (<id>_00_edf,
// <id>_00_bids, ...). The recordings are only read.
#pragma once

#include "app/loop.hpp"
#include "bids/dataset.hpp"
#include <string>
#include <vector>

namespace gui {

// The report's sessions that are raw recordings (a .RAW name, in any letter case), in report
// order: the files the exports take.
std::vector<std::string> raw_paths(const app::ClientReport& result);

// What an export came to.
struct ExportDone {
    app::SaveResult folder;            // the folder written, or the one that was not, and why
    std::vector<std::string> left_out; // each session not exported: "PATH: reason"
};

// Told before each session is exported: its place from 0, the number of sessions and its path.
using ExportProgress = bids::Progress;

// Writes each raw session of the report as `tamrel-avg edf` writes it (NAME.edf,
// NAME_amplitudes.edf, with the report's forced threshold) into a new numbered folder "edf". A
// session that cannot be exported is left out and named; when none could be, the folder is
// removed again and the export fails.
ExportDone export_edf_folder(const app::ClientReport& result, const ExportProgress& progress);

// Writes the report's raw sessions as `tamrel-avg bids` writes them, one BIDS dataset with
// `options` (its forced threshold the report's), into a new numbered folder "bids". A session
// that cannot be exported is left out and named; a dataset that cannot be written at all leaves
// no folder behind.
ExportDone export_bids_folder(const app::ClientReport& result, bids::Options options,
                              const ExportProgress& progress);

} // namespace gui

// The program's own figures as a BIDS derivative: per session the report's per-period figures
// (the columns of `tamrel-avg report --csv`), per subject the course's session means (as
// `tamrel-avg trend --csv`) and the slope of those means with its 95% interval, each table with a
// sidecar that says what its columns mean and in which unit.
#pragma once

#include "averaging/averaging.hpp"
#include "trend/progress.hpp"

#include <string>

namespace bids {

// `file` is the session's EEG file in the dataset, `date` the session's day as the dataset
// dates it.
std::string periods_tsv(const averaging::FileReport& report, const std::string& file,
                        const std::string& date);
std::string periods_json();

// The sessions' means; the reports behind `progress` carry the dataset's paths and dates.
std::string trend_tsv(const trend::Progress& progress);
std::string trend_json();

// One row: the slope of the session means per session and its 95% interval, "n/a" with fewer
// sessions than a slope needs.
std::string slope_tsv(const trend::Progress& progress);
std::string slope_json();

} // namespace bids

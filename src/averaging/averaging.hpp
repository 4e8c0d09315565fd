// The averaging engine: per-period theta and beta averages of one raw recording, with artifact
// frames and the 64 frames after each left out, and the batch run that averages a list of
// recordings into the text report.
//
// What the other subsystems call:
//   do_lst(paths, forced, diag, sink, jobs) -> one FileReport per raw file, in order, averaged
//       on `jobs` threads.
//   report_lines(reports) -> the text report of those files.
//   do_data(path, forced, diag) -> the FileReport of one raw file: its status, its report lines
//       and the figures behind them.
#pragma once

#include "summary/sumcalc.hpp"

#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace averaging {

// Outcome of one file's averaging; the report lines carry the reason in the report's words. 0 to 4
// are the suite's own status codes, 5 to 7 the cases it leaves open, 8 a damaged recording, 9 a
// file the batch run could not average for want of memory.
enum class DataStatus {
    averaged = 0,
    cannot_open = 1,
    no_extra = 2,        // subset bit 1 clear, or no subset value
    not_qelt = 3,        // format string not "CCIRIMM"
    no_sum = 4,          // no summary file beside the raw file
    bad_sum = 5,         // the summary reader turned the file down
    no_threshold = 6,    // no forced threshold and no threshold event in the session
    no_periods = 7,      // no forced threshold and no periods in the session
    damaged_streams = 8, // the amplitude chain leads back to a block it passed
    out_of_memory = 9,   // the batch run: the file's averaging ran out of memory
};

// Frames after an artifact (the artifact frame included) that stay out of the admitted averages.
constexpr int HOLD_OFF = 64;
constexpr int FRAMES_PER_SECOND = 256;

// The session's threshold sets and the seconds they came into force, in time order: the
// per-second threshold list kept as its changes, so that its size is the session's threshold
// events, not its seconds.
using ThreshList = std::vector<summary::ThreshChange>;

// The threshold list of a session, read from its threshold events.
ThreshList _getthresh(const summary::SumFile& fobj);

// Element 0 of the set in force at `second`: the last change at or before it; a second before
// the first change takes the first set. Nothing when the session has no set.
std::optional<double> thresh_at(const ThreshList& list, int second);

// The figures of one period's report line, plus the counts the CSV view shows.
struct PeriodFigures {
    int period_number = 0;
    double T = 0, B = 0, TBR = 0, Raw = 0, sd = 0, TotalT = 0, TotalB = 0, TotalTBR = 0;
    int tcnt = 0, bcnt = 0, samp = 0;
    int admitted = 0;     // frames that passed the artifact test and the hold-off
    int artifacts = 0;    // frames at or over the threshold
    double threshold = 0; // the threshold in force at the period's first frame
};

// One file's averaging: its report lines, and for an averaged file its date and period figures.
struct FileReport {
    DataStatus status = DataStatus::averaged;
    std::string path; // the raw file as given
    std::vector<std::string> lines;
    std::string datestring; // YYYY-MM-DD
    std::string timestring; // HH:MM, the session's start
    bool forced = false;    // the forced threshold applied rather than the session's own
    std::vector<PeriodFigures> periods;
};

// Averages the raw recording at `path` against the summary file of the same base name. The two
// diagnostic lines of a period that reaches past the end of an amplitude list go to `diag`.
FileReport do_data(const std::string& path, int forced, std::ostream& diag = std::cout);

// Where the batch run reports its progress. Before each file it calls newstatus with the file's
// path, the number of files already averaged (`done`) and the number of ticked files (`total`),
// so `done` runs 0 .. total - 1; there is no call after the last file.
class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    virtual void newstatus(const std::string& text, int done, int total) = 0;
};

// The report head line.
inline const std::string REPORT_HEAD =
    "T=theta, B=Beta  Raw is channel A  Total values are the NON-zero suppressed values";

// The batch run: averages the raw files at `paths`, one FileReport each in the order given.
// Diagnostics go to `diag`; `sink`, when given, is told of each file before its result is taken.
// With `jobs` above 1 that many threads average files at once, never more than there are files;
// the reports, the diagnostics (file by file) and the progress calls come in the same order as on
// one thread. When the system starts fewer threads, the files are averaged on those there are (on
// this one when there are none), said once on `diag`. A file whose averaging runs out of memory
// gets the failure line "****out of memory" (DataStatus::out_of_memory) and the run goes on.
std::vector<FileReport> do_lst(const std::vector<std::string>& paths, int forced,
                               std::ostream& diag = std::cout, ProgressSink* sink = nullptr,
                               int jobs = 1);

// The text report of averaged files: the head line and an empty line, then each file's lines
// followed by an empty line.
std::vector<std::string> report_lines(const std::vector<FileReport>& reports);

} // namespace averaging

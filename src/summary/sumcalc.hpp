// Calculations over a loaded summary session: the event timeline, which states for every second
// the settings in force (thresholds, bands, scales, mode, sites, last mark, period), and the
// standard-deviation statistics over training periods.
#pragma once

#include "summary/sumfile.hpp"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace summary {

// The feedback mode text and its reward directions (empty for a mode from a site block).
using ModeValue = std::pair<std::string, std::vector<int>>;

// A setting's value as the timeline holds it: shared by every record made while it was in
// force and never changed, so that a second's record costs no copies. Null is none.
template <typename T> using Setting = std::shared_ptr<const T>;

// Four copies of the label of the last event (THRESH and SCALE overwrite two slots each).
using Labels = std::array<std::string, 4>;

// The running state of a timeline build: the settings as the events met so far left them.
struct RunningState {
    Setting<std::vector<std::pair<double, double>>> eFreq;
    Setting<std::vector<double>> eThresh;
    Setting<std::vector<int>> eScale;
    Setting<ModeValue> eMode;
    Setting<std::vector<int>> eRDirs; // reward directions 0 to 13
    Setting<std::vector<std::string>> eSites;
    Setting<std::string> eMarks;
    int eoverall_reward = 0;
    Labels etypename;         // label list of the last event
    std::optional<int> etype; // kind of the last event; none after a period event's record
    int ePeriod = 0;          // number of the period in progress, 0 outside periods
    int eInFeedback = 0;      // never set
    int eEyes = 0;            // eyes status from the last mode with reward directions

    // Back to the state a build starts from (eInFeedback is left as it is).
    void clean();
};

// One snapshot record of the timeline: the settings in force when it was made. Values the state
// does not hold (none or empty) are null here.
struct Events {
    Events(int newevent, const RunningState& state);

    int newevent;     // 1 when made by a FREQ, THRESH, SCALE, MODE, SITE or MARK event
    Labels type_name; // the label list when the record was made
    std::optional<int> type;
    Setting<std::vector<std::pair<double, double>>> Freq;
    Setting<std::vector<double>> Thresh;
    Setting<std::vector<int>> Scale;
    Setting<ModeValue> Mode;
    Setting<std::vector<int>> RDirs;
    Setting<std::vector<std::string>> Sites;
    Setting<std::string> Marks;
    int Eyes;
    int Period;
    int InFeedback;
    int overall_reward;
    std::optional<std::size_t> period; // first record of a period event's second: position in `per`
};

// A built timeline: the records of each second, and the running state as the last event left
// it (for example `state.eThresh` holds the thresholds of the last threshold event).
struct Timeline {
    std::map<int, std::vector<Events>> seconds;
    RunningState state;
};

// Builds the timeline of a loaded session. Its keys run without a gap from the first event's
// second to the later of the last event's second and number of data records - 1; seconds before
// the first event have no key; a second gets one record per event processed at it, or one filler
// record. Each period's `eyes` is set when its END event is met. No events: an empty timeline.
Timeline make_all_events(SumFile& fobj);

// A threshold set coming into force: from `second` on, until the next change, the session's
// thresholds are `set`, one per summary stream.
struct ThreshChange {
    int second = 0;
    std::vector<double> set;
    bool operator==(const ThreshChange&) const = default;
};

// The seconds at which the set that the timeline gives as in force changes, and the new set, in
// time order: a timeline's per-second threshold sets, kept as their changes. Read from the events
// as loaded (in time order, as the reader leaves them) without building the timeline, so a
// session costs its events, not its seconds.
std::vector<ThreshChange> threshold_changes(const SumFile& fobj);

// Prints the state's values, one "label value" line each, to `out`; with `specific` only the
// named ones ("eFreq", "eThresh", "eScale", "eMode", "eRDirs", "eSites", "eMarks", "etypename",
// "etype", "ePeriod", "eEyes").
void dbg_show(const RunningState& state, std::ostream& out,
              const std::optional<std::set<std::string>>& specific = std::nullopt);

// ---- Statistics over the merged DATA run (values are hundredths: they are divided by 100)

// Whether the merged run gave figures. The values are the counts the suite's (sd, count) pair
// gives for the two failures.
enum class SdOutcome {
    measured = 0,
    not_data = -1,   // the merged run is not a DATA run
    no_records = -2, // the merged run has no records
};

// The figures of one standard deviation; every figure is 0 unless the outcome is `measured`.
struct SdFigures {
    SdOutcome outcome = SdOutcome::measured;
    double sd = 0.0;
    int count = 0;
    double sum = 0.0;
    int start = 0;
    int end = 0;
    double varsum = 0.0;
    double mean = 0.0;
};

// Standard deviation of |value| of stream `chan` over seconds tstart <= i < tend (defaults: the
// period's start and end, so its last second is left out). With `avgval` that is the mean and
// `sum` stays 0. Throws std::out_of_range when the range or `chan` lies outside the data.
SdFigures compute_sd(const SumFile& fobj, const Per& per, int chan,
                     std::optional<double> avgval = std::nullopt,
                     std::optional<int> tstart = std::nullopt,
                     std::optional<int> tend = std::nullopt);

// Pooled standard deviation over per[first .. last] (last inclusive; no or 0 `first` with no or 0
// `last` means every period; a non-zero `first` without `last` runs to the end).
double compute_sd_total(const SumFile& fobj, int chan,
                        std::optional<std::size_t> first = std::nullopt,
                        std::optional<std::size_t> last = std::nullopt);

// The number of the first period with start <= timv <= end, or 0.
int _perss(int timv, const SumFile& fobj);

// The number of the period holding the latest in-period second of startt..endt (inclusive), or 0.
// At `prt` 1 and above the finding is printed on standard output.
int compute_end_period(const SumFile& fobj, int startt, int endt, int prt = 0);

// Like compute_sd over startt <= i < endt, counting only in-period seconds and keeping the sign.
SdFigures compute_sd_group(const SumFile& fobj, int startt, int endt, int chan,
                           std::optional<double> avgval = std::nullopt);

} // namespace summary

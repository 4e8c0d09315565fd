/*
 * Lays out figures computed elsewhere as text: three tab-separated tables, and for each a JSON
 * sidecar describing its columns. The table functions fill a Tsv from a report or a progress
 * value; the sidecar functions take no input and build a fixed object. They share no state and
 * return strings, leaving the writing of files to the caller. A table and its sidecar are tied
 * only by column names typed out in both, so a column changed in one has to change in the other.
 */
#include "bids/derivative.hpp"
#include "bids/tables.hpp"
#include "platform/text.hpp"

namespace bids {

namespace {

using platform::csv_number;

// Without a unit the Units key is left out rather than written empty, so a ratio such as TBR gets
// a Description alone.
Json column(const std::string& description, const std::string& units = "") {
    Json described = {{"Description", description}};
    if (!units.empty())
        described["Units"] = units;
    return described;
}

// Tests whether there is a value, not what it is: a figure of 0 is written as a number, and only a
// missing one becomes n/a.
std::string optional_number(const std::optional<double>& value) {
    return value ? csv_number(*value) : NA;
}

} // namespace

std::string periods_tsv(const averaging::FileReport& report, const std::string& file,
                        const std::string& date) {
    // Cells meet these names by position alone. Tsv pads a short row at its end and cuts a long
    // one without an error, so a cell dropped from the middle of the row below would put the later
    // figures under the wrong names.
    Tsv table({"file", "date", "threshold_source", "threshold", "period", "T", "B", "TBR", "Raw",
               "sd", "TotalT", "TotalB", "TotalTBR", "tcnt", "bcnt", "samp", "admitted",
               "artifacts"});
    // One word for the whole report, while the threshold beside it is read from each period.
    const std::string source = report.forced ? "forced" : "session";
    for (const averaging::PeriodFigures& p : report.periods)
        table.add({file, date, source, csv_number(p.threshold), std::to_string(p.period_number),
                   csv_number(p.T), csv_number(p.B), csv_number(p.TBR), csv_number(p.Raw),
                   csv_number(p.sd), csv_number(p.TotalT), csv_number(p.TotalB),
                   csv_number(p.TotalTBR), std::to_string(p.tcnt), std::to_string(p.bcnt),
                   std::to_string(p.samp), std::to_string(p.admitted),
                   std::to_string(p.artifacts)});
    return table.text();
}

std::string periods_json() {
    // Json is the ordered kind, so the keys come out as typed here, in the table's column order.
    const Json sidecar = {
        {"file", column("The session's EEG file in the dataset")},
        {"date", column("The session's day (shifted with every other date when de-identified)")},
        {"threshold_source",
         column("forced: one artifact threshold given for every session; session: the "
                "session's own thresholds")},
        {"threshold", column("The artifact threshold in force at the period's first frame, peak "
                             "to peak",
                             "uV")},
        {"period", column("The period's number in the session")},
        {"T", column("Mean theta amplitude over the admitted frames with a theta value", "uV")},
        {"B", column("Mean beta amplitude over the admitted frames with a beta value", "uV")},
        {"TBR", column("Theta/beta ratio of the admitted means, (T / B) squared")},
        {"Raw",
         column("Mean channel A amplitude, peak to peak, over all the period's frames", "uV")},
        {"sd",
         column("Standard deviation of the channel A amplitude over the period's frames", "uV")},
        {"TotalT", column("Mean theta amplitude over all the period's frames", "uV")},
        {"TotalB", column("Mean beta amplitude over all the period's frames", "uV")},
        {"TotalTBR", column("Theta/beta ratio of the means over all frames, (TotalT / TotalB) "
                            "squared")},
        {"tcnt", column("Admitted frames with a theta value other than 0", "frames")},
        {"bcnt", column("Admitted frames with a beta value other than 0", "frames")},
        {"samp", column("Frames of the period (256 a second)", "frames")},
        {"admitted", column("Frames that passed the artifact test and the hold-off after an "
                            "artifact",
                            "frames")},
        {"artifacts", column("Frames at or over the artifact threshold", "frames")}};
    return json_text(sidecar);
}

// Nothing is renamed or shifted here: path, date and time are copied as they stand, so any change
// to them has to be made before the call.
std::string trend_tsv(const trend::Progress& progress) {
    Tsv table({"session", "file", "date", "time", "periods", "T", "B", "TBR", "artifact_share"});
    for (const trend::SessionFigures& s : progress.sessions)
        table.add({std::to_string(s.number), s.path, s.date, s.time, std::to_string(s.periods),
                   csv_number(s.T), csv_number(s.B), csv_number(s.TBR),
                   csv_number(s.artifact_share)});
    return table.text();
}

std::string trend_json() {
    const Json sidecar = {
        {"session", column("The session's place in the course, from 1, in date order")},
        {"file", column("The session's EEG file in the dataset")},
        {"date", column("The session's day (shifted with every other date when de-identified)")},
        {"time", column("The session's start, HH:MM")},
        {"periods", column("The periods whose admitted frames held theta and beta values")},
        {"T", column("Mean of those periods' theta amplitudes", "uV")},
        {"B", column("Mean of those periods' beta amplitudes", "uV")},
        {"TBR", column("Mean of those periods' theta/beta ratios")},
        {"artifact_share", column("Artifact frames over all frames of the session's periods, 0 "
                                  "to 1")}};
    return json_text(sidecar);
}

// Fills its row in two parts: the session count with seven slope cells, then three cells comparing
// the first and last sessions. That makes 1 + 7 + 3 = 11 cells, one for each header name, with or
// without a slope.
std::string slope_tsv(const trend::Progress& progress) {
    Tsv table({"sessions", "slope", "standard_error", "degrees_of_freedom", "t_quantile",
               "ci95_low", "ci95_high", "direction", "first_mean", "last_mean", "change_percent"});
    const std::string count = std::to_string(progress.sessions.size());
    // Kept apart from the slope because each of these three can be missing by itself, whatever the
    // slope is.
    const std::vector<std::string> tail = {optional_number(progress.first_mean),
                                           optional_number(progress.last_mean),
                                           optional_number(progress.change_percent)};
    std::vector<std::string> row;
    // The slope's fields can be read only when there is one. Otherwise seven n/a hold their
    // places: two sessions without a slope begin the row with 2, n/a, n/a.
    if (const auto& s = progress.slope)
        row = {count,
               csv_number(s->slope),
               csv_number(s->standard_error),
               std::to_string(s->degrees_of_freedom),
               csv_number(s->t_quantile),
               csv_number(s->low),
               csv_number(s->high),
               trend::direction_name(s->direction)};
    else
        row = {count, NA, NA, NA, NA, NA, NA, NA};
    // Appended after both branches, so these cells land under first_mean, last_mean and
    // change_percent in either case.
    row.insert(row.end(), tail.begin(), tail.end());
    table.add(row);
    return table.text();
}

std::string slope_json() {
    // These texts state rules of the trend calculation, such as the 0.975 quantile and the means
    // over three sessions or half of them. They are plain strings and do not follow a change made
    // there.
    const Json sidecar = {
        {"sessions", column("The sessions with a measured theta/beta ratio")},
        {"slope", column("Least-squares slope of the sessions' mean TBR against the session's "
                         "place, per session")},
        {"standard_error", column("The slope's standard error")},
        {"degrees_of_freedom", column("Sessions less 2")},
        {"t_quantile", column("Student's t at 0.975 for those degrees of freedom")},
        {"ci95_low", column("Lower end of the slope's 95% interval")},
        {"ci95_high", column("Upper end of the slope's 95% interval")},
        {"direction", column("rising or falling when the whole interval lies above or below 0, "
                             "else unclear")},
        {"first_mean", column("Mean TBR of the first three sessions (half the sessions when "
                              "there are fewer than six)")},
        {"last_mean", column("Mean TBR of the last three sessions (half the sessions when there "
                             "are fewer than six)")},
        {"change_percent", column("Change from first_mean to last_mean", "%")}};
    return json_text(sidecar);
}

} // namespace bids

/*
 * Builds the tables and sidecars of a session's EEG in memory, from the labels, rates and marks
 * that its export reports. Rows pass through Tsv, which cleans the cells and keeps the table's
 * width, and sidecars through json_text. The sidecar and the events table both take their rate
 * from sampling_frequency, so an event's sample number counts at the rate the sidecar declares.
 */
#include "bids/tables.hpp"
#include "edf/annotations.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bids {

namespace {

// The labels of the EEG export: "EEG " and the site, e.g. "EEG C3-A1".
constexpr std::string_view EEG_PREFIX = "EEG ";

// The cast comes before the division so that a fraction survives: 25 samples in 2 seconds give
// 12.5.
double rate_of(const edf::Rate& rate) { return static_cast<double>(rate.samples) / rate.seconds; }

Json column(const std::string& description) { return {{"Description", description}}; }

} // namespace

// The header fixes the width of every later row and goes through the same cleaning as the rows.
Tsv::Tsv(std::vector<std::string> columns) : columns_(columns.size()) { line(columns); }

void Tsv::add(const std::vector<std::string>& row) {
    std::vector<std::string> cells = row;
    // A row of three cells in a table of five gains two n/a at its end; cells beyond the width are
    // dropped.
    cells.resize(columns_, NA);
    line(cells);
}

void Tsv::line(const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i != 0)
            text_ += '\t';
        // Cleaned before the test for empty, so a cell left with nothing after cleaning also
        // becomes n/a.
        const std::string cell = edf::annotation_text(cells[i]);
        text_ += cell.empty() ? NA : cell;
    }
    text_ += '\n';
}

// With its default settings dump throws on a string that is not valid UTF-8, so text in another
// encoding has to be converted first.
std::string json_text(const Json& value) { return value.dump(2) + "\n"; }

std::string date_text(std::chrono::year_month_day day) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

std::string acq_time(std::chrono::year_month_day day, std::uint32_t seconds) {
    char text[32];
    // The seconds count from midnight: 45296 gives T12:34:56. The hours do not roll over into the
    // next day, so the value has to stay below 86400.
    std::snprintf(text, sizeof text, "T%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return date_text(day) + text;
}

double sampling_frequency(const interchange::EdfFile& file) {
    double highest = 0;
    for (const edf::Rate& rate : file.rates)
        highest = std::max(highest, rate_of(rate));
    return highest;
}

// Takes what follows the last dash of each label and gives up with n/a at the first label that
// does not fit or disagrees: C3-A1 with C4-A1 gives A1, C3-A1 with C4-A2 gives n/a. No labels at
// all also give n/a.
std::string common_reference(const interchange::EdfFile& file) {
    std::string reference;
    for (const std::string& label : file.labels) {
        const auto dash = label.rfind('-');
        if (label.rfind(EEG_PREFIX, 0) != 0 || dash == std::string::npos ||
            dash + 1 == label.size())
            return NA;
        const std::string site_reference = label.substr(dash + 1);
        if (!reference.empty() && site_reference != reference)
            return NA;
        reference = site_reference;
    }
    return reference.empty() ? NA : reference;
}

std::string eeg_json(const interchange::EdfFile& eeg, const std::string& task,
                     std::optional<int> line_frequency) {
    Json sidecar;
    sidecar["TaskName"] = task;
    sidecar["SamplingFrequency"] = sampling_frequency(eeg);
    // Both branches are wrapped in Json because a number and a string have no common type for the
    // conditional.
    sidecar["PowerLineFrequency"] = line_frequency ? Json(*line_frequency) : Json(NA);
    sidecar["EEGReference"] = common_reference(eeg);
    sidecar["SoftwareFilters"] = NA;
    sidecar["EEGChannelCount"] = eeg.labels.size();
    // Counts whole data records, so padding at the end of the last one is included.
    sidecar["RecordingDuration"] = static_cast<double>(eeg.records * eeg.record_seconds);
    sidecar["RecordingType"] = "continuous";
    return json_text(sidecar);
}

std::string channels_tsv(const interchange::EdfFile& eeg) {
    Tsv table({"name", "type", "units", "sampling_frequency", "status"});
    // One index walks both lists, so rates must hold an entry for every label.
    for (std::size_t c = 0; c < eeg.labels.size(); ++c)
        table.add(
            {eeg.labels[c], "EEG", "uV", platform::csv_number(rate_of(eeg.rates[c])), "good"});
    return table.text();
}

std::string events_tsv(const interchange::EdfFile& eeg) {
    std::vector<interchange::FileMark> marks = eeg.marks;
    // A stable sort keeps marks with the same onset in the order the export listed them.
    std::stable_sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) {
        return a.annotation.onset < b.annotation.onset;
    });
    const double rate = sampling_frequency(eeg);
    Tsv table({"onset", "duration", "sample", "trial_type", "value"});
    for (const interchange::FileMark& mark : marks) {
        const edf::Annotation& a = mark.annotation;
        // Rounded to the nearest sample, since a product just under a whole number would otherwise
        // lose one: 1.5 s at 256 a second is sample 384.
        const auto sample = static_cast<long long>(std::llround(a.onset * rate));
        table.add({edf::seconds_text(a.onset), a.duration ? edf::seconds_text(*a.duration) : NA,
                   std::to_string(sample), interchange::kind_name(mark.kind), a.text});
    }
    return table.text();
}

std::string events_json() {
    Json trial_type = column("The kind of mark");
    // These keys have to match the words kind_name puts in the trial_type column; a new kind of
    // mark needs its entry here.
    trial_type["Levels"] = {
        {"period", "A training period, over exactly the frames its report line averages"},
        {"threshold", "The artifact threshold in force from here on, as the report tests frames "
                      "against it"},
        {"event", "A control record the recording logged: feedback start, pause, reward, key, "
                  "text mark"},
        {"artifact", "Frames at or over the artifact threshold and their hold-off, which the "
                     "report leaves out"},
        {"data_end", "Padding after the end of a signal's data, up to the end of the last data "
                     "record"}};
    Json onset = column("Start of the mark from the beginning of the recording");
    onset["Units"] = "s";
    Json duration = column("Length of the mark; n/a for an instant");
    duration["Units"] = "s";
    const Json sidecar = {
        {"onset", onset},
        {"duration", duration},
        {"sample", column("The sample of the onset at the recording's SamplingFrequency, from 0")},
        {"trial_type", trial_type},
        {"value", column("The mark's text, as the EEG file's annotation holds it")}};
    return json_text(sidecar);
}

} // namespace bids

// The text files of a BIDS dataset: tab-separated tables and JSON sidecars, and the files of one
// session's EEG recording (sidecar, channels, events) made from what its EDF+ export wrote.
#pragma once

#include "interchange/edf_export.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bids {

using Json = nlohmann::ordered_json;

// BIDS's word for a cell without a value.
inline const std::string NA = "n/a";

// A tab-separated table as BIDS reads one: a header line, then one line per row, each ended by a
// line feed whatever the system, UTF-8. Cells lose tabs and line ends (and the other control
// bytes), which would break the table.
class Tsv {
  public:
    explicit Tsv(std::vector<std::string> columns);
    void add(const std::vector<std::string>& row);
    const std::string& text() const { return text_; }

  private:
    void line(const std::vector<std::string>& cells);
    std::size_t columns_;
    std::string text_;
};

// A JSON file's text: two spaces a level, a final line feed.
std::string json_text(const Json& value);

// "YYYY-MM-DD".
std::string date_text(std::chrono::year_month_day day);

// "YYYY-MM-DDThh:mm:ss", BIDS's acq_time.
std::string acq_time(std::chrono::year_month_day day, std::uint32_t seconds);

// The highest rate of the file's signals, in samples a second: the recording's SamplingFrequency.
double sampling_frequency(const interchange::EdfFile& file);

// The reference every channel names ("A1" when each site is "X-A1"), or "n/a".
std::string common_reference(const interchange::EdfFile& file);

// The recording's sidecar: the keys BIDS requires and knows for EEG, and no other.
std::string eeg_json(const interchange::EdfFile& eeg, const std::string& task,
                     std::optional<int> line_frequency);

// One row per EEG channel: name, type, units, sampling_frequency, status.
std::string channels_tsv(const interchange::EdfFile& eeg);

// One row per annotation of the EEG file, in onset order: onset and duration as the file holds
// them, the sample at the recording's SamplingFrequency, the mark's kind and its text.
std::string events_tsv(const interchange::EdfFile& eeg);

// What the events table's columns and trial types mean.
std::string events_json();

} // namespace bids

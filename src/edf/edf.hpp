// EDF+ files (European Data Format, the "plus" form with annotations), written for EEG viewers
// and toolboxes. Only what a continuous recording needs: an EDF+C file of 16-bit signals, each at
// its own rate, and one "EDF Annotations" signal. The writer knows nothing of where the samples
// come from; the file is written under a temporary name beside the target and named only once
// whole and flushed, never over an existing file.
#pragma once

#include "platform/newfile.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace edf {

class AnnotationRecords;

// The patient identification field's subfields. An empty text, no sex or no birth date is
// written as "X", EDF+'s word for unknown.
struct Patient {
    std::string code;
    char sex = 0; // 'F', 'M', or 0 for unknown
    std::optional<std::chrono::year_month_day> birthdate;
    std::string name;
};

// The recording identification field's subfields, and the start of the recording. The start
// date must lie within 1985..2084, the years EDF's two-digit date field can hold.
struct Recording {
    std::chrono::year_month_day startdate{};
    std::chrono::seconds starttime{0}; // after midnight, below 24 hours
    std::string admincode;             // hospital administration code
    std::string technician;
    std::string equipment;
};

// A rate as a fraction: `samples` per `seconds` (256 Hz is 256/1; a third of it 256/3).
struct Rate {
    std::uint32_t samples = 0;
    std::uint32_t seconds = 1;
};

// One ordinary signal. Its stored values are the digital values (-32768..32767); the physical
// value of a stored value d is d x `gain`, in `dimension`.
struct Signal {
    std::string label;      // 16 characters at most, e.g. "EEG C3-A1"
    std::string transducer; // e.g. "AgAgCl electrode"
    std::string dimension;  // e.g. "uV"
    double gain = 1.0;      // physical units per digital step; never 0
    std::string prefiltering;
    Rate rate;
};

// A time-stamped note. `onset` and `duration` are in seconds from the start of the recording;
// the text may be UTF-8.
struct Annotation {
    double onset = 0;
    std::optional<double> duration;
    std::string text;
};

// How the signals fill data records: the duration of one record in whole seconds (1 where every
// signal has a whole number of samples a second, else the shortest that gives every signal a
// whole number) and each signal's samples per record.
struct RecordPlan {
    std::uint32_t seconds = 1;
    std::vector<std::uint32_t> samples; // one per signal, in order
};

// The plan of `rates`; nothing when a rate is 0, no duration of at most 99999999 seconds gives
// every signal a whole number of samples, or a signal would have more than 99999999 samples a
// record (the header's field for them has 8 digits).
std::optional<RecordPlan> plan_records(const std::vector<Rate>& rates);

// The physical minimum and maximum texts (8 characters each) written for a gain, with digital
// minimum -32768 and maximum 32767. `exact` when a reader's gain from the two texts is the gain
// itself (0.1, 0.05 and 0.01 are so); otherwise `max_error` is the largest distance, in physical
// units, between a stored value's physical value as a reader computes it from the texts and
// d x gain, never above half a step.
struct GainFit {
    std::string physical_min;
    std::string physical_max;
    bool exact = false;
    double max_error = 0;
};

// The fit of `gain`; nothing when it is 0, not finite, or no 8-character texts keep every stored
// value within half a step.
std::optional<GainFit> fit_gain(double gain);

// What the whole file holds, known before the first record is written: EDF's header comes first
// and counts the records.
struct FileSpec {
    Patient patient;
    Recording recording;
    std::vector<Signal> signals;
    std::vector<Annotation> annotations; // any order; each goes into the record that covers its
                                         // onset (past the last record: the last)
    std::uint64_t records = 0;           // data records to be written
};

// An EDF+ file being written, record by record. Header texts keep only ASCII 32..126 (other
// bytes become "_") and are cut to their field's width, subfields have their blanks made "_",
// annotation texts lose the bytes EDF+ reserves (0, 20 and 21) and other control bytes.
class Writer {
  public:
    // Checks `contents`, plans its records and writes the header to a temporary file beside
    // `target`; nothing, with `reason` saying why, when the contents cannot be written (a start
    // date outside 1985..2084, a start date, birth date or start time that is no day or time,
    // no ordinary signal, a gain without a fit, a rate without a plan, no data record, a count
    // too large for its header field, an annotation whose onset or duration is no finite
    // number of seconds or whose duration is negative), the target exists or the temporary
    // file cannot be made. `flush` says when the file goes to the disk (platform::PendingFile).
    static std::unique_ptr<Writer> create(const std::string& target, const FileSpec& contents,
                                          std::string& reason,
                                          platform::Flush flush = platform::Flush::now);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The plan the file is written to.
    const RecordPlan& plan() const { return plan_; }
    // The fit of each ordinary signal's gain, in order.
    const std::vector<GainFit>& gains() const { return gains_; }

    // Adds the next data record: one span per ordinary signal, each of exactly plan().samples
    // values. false when the spans do not match the plan, every record has been written already,
    // or a write failed; reason() tells which.
    bool write_record(const std::vector<std::span<const std::int16_t>>& samples);

    // Once every record is written: flushes the file and gives it the target's name (never over
    // an existing file). false, with reason(), when records are missing or a step failed; the
    // temporary file is then removed, as it is when the writer is dropped unfinished.
    bool finish();

    const std::string& reason() const { return reason_; }

  private:
    Writer() = default;

    // False, with reason() saying so, once the file is given up or finished.
    bool open();

    std::unique_ptr<platform::PendingFile> file_; // none once given up or finished
    RecordPlan plan_;
    std::vector<GainFit> gains_;
    std::unique_ptr<AnnotationRecords> annotations_;
    std::size_t annotation_bytes_ = 0; // of the annotation signal in every record
    std::string record_;               // the record being written; its buffer serves them all
    std::uint64_t records_ = 0, written_ = 0;
    std::string reason_;
};

} // namespace edf

/*
 * Writes an EDF file one data record at a time. The header goes out first and already states the
 * record count, the record length and the samples of every signal, so create() checks the
 * description, plans the records, fits the gains and sizes the annotation signal before it makes a
 * file. After that write_record() is due once per promised record, in time order, then finish().
 * Once file_ is gone, further calls fail and reason_ tells why.
 */
#include "edf/edf.hpp"

#include "edf/annotations.hpp"
#include "edf/header.hpp"
#include "platform/newfile.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <system_error>

namespace edf {

namespace {

// The largest number an 8-character header field holds (record count, record duration, samples
// a record), and the largest signal count of its 4-character field.
constexpr std::uint64_t EIGHT_DIGITS = 99999999;
constexpr std::size_t FOUR_DIGITS = 9999;

constexpr int FIRST_YEAR = 1985; // the years "yy" of EDF's start date can stand for
constexpr int LAST_YEAR = 2084;

// Prints the raw fields, so a date that is no calendar day can still be shown in a reason: 30
// February 2021 gives "2021-02-30".
std::string date_text(std::chrono::year_month_day date) {
    char text[32];
    std::snprintf(text, sizeof text, "%d-%02u-%02u", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()));
    return text;
}

std::string gain_text(double gain) {
    char text[400];
    return std::string(text, std::to_chars(text, text + sizeof text, gain).ptr);
}

// "signal 2 (EEG C3)": how a reason names an ordinary signal.
std::string signal_name(const FileSpec& contents, std::size_t index) {
    return "signal " + std::to_string(index + 1) + " (" + contents.signals[index].label + ")";
}

// Why the dates, counts and annotations of `contents` cannot be written, or nothing.
std::string refusal(const FileSpec& contents) {
    const auto start = contents.recording.startdate;
    if (!start.ok())
        return "the start date " + date_text(start) + " is not a day of the calendar";
    // The range spans exactly 100 years, so two digits mean one year: 85 is 1985 and 84 is 2084. A
    // year outside it would read back as another one.
    if (int(start.year()) < FIRST_YEAR || int(start.year()) > LAST_YEAR)
        return "the start date " + date_text(start) + " lies outside " +
               std::to_string(FIRST_YEAR) + ".." + std::to_string(LAST_YEAR) +
               ", the years EDF's date field holds";
    const auto time = contents.recording.starttime.count();
    if (time < 0 || time >= 24 * 3600)
        return "the start time " + std::to_string(time) + " s after midnight is not within a day";
    const auto& birth = contents.patient.birthdate;
    if (birth && (!birth->ok() || int(birth->year()) < 0 || int(birth->year()) > 9999))
        return "the birth date " + date_text(*birth) + " is not a day of the calendar";
    if (contents.signals.empty())
        return "no ordinary signal";
    if (contents.signals.size() + 1 > FOUR_DIGITS)
        return std::to_string(contents.signals.size()) + " signals: the header counts at most " +
               std::to_string(FOUR_DIGITS - 1) + " besides the annotations";
    // AnnotationRecords computes records - 1 for the last record, which would wrap around at zero.
    if (contents.records == 0)
        return "no data record";
    if (contents.records > EIGHT_DIGITS)
        return std::to_string(contents.records) + " data records: the header counts at most " +
               std::to_string(EIGHT_DIGITS);
    for (std::size_t i = 0; i < contents.annotations.size(); ++i) {
        const Annotation& annotation = contents.annotations[i];
        const auto& duration = annotation.duration;
        // A NaN onset would also break the ordering that AnnotationRecords sorts by. A negative
        // onset passes and lands in the first record.
        if (!std::isfinite(annotation.onset) ||
            (duration && (!std::isfinite(*duration) || *duration < 0)))
            return "annotation " + std::to_string(i + 1) + " (" + annotation.text +
                   "): its onset or duration is no time";
    }
    return {};
}

// The plan of the signals' rates, or why there is none.
std::optional<RecordPlan> plan_of(const FileSpec& contents, std::string& reason) {
    std::vector<Rate> rates;
    for (std::size_t i = 0; i < contents.signals.size(); ++i) {
        const Rate rate = contents.signals[i].rate;
        // plan_records() refuses a zero rate too, but cannot say which signal has it. Caught here,
        // it leaves only the size limits as the reason for a missing plan below.
        if (rate.samples == 0 || rate.seconds == 0) {
            reason = signal_name(contents, i) + ": a rate of " + std::to_string(rate.samples) +
                     " samples in " + std::to_string(rate.seconds) + " s";
            return std::nullopt;
        }
        rates.push_back(rate);
    }
    auto plan = plan_records(rates);
    if (!plan)
        reason = "no record of at most " + std::to_string(EIGHT_DIGITS) +
                 " seconds gives every signal a whole number of samples, at most " +
                 std::to_string(EIGHT_DIGITS) + " of them";
    return plan;
}

// The header fields of the ordinary signals and of the annotation signal, last.
std::vector<SignalHeader> signal_headers(const FileSpec& contents, const RecordPlan& plan,
                                         const std::vector<GainFit>& gains,
                                         std::uint32_t annotation_samples) {
    // gains and plan.samples run parallel to contents.signals. The annotation signal must stay
    // last, because write_record() puts its bytes after the ordinary samples.
    std::vector<SignalHeader> headers;
    for (std::size_t i = 0; i < contents.signals.size(); ++i) {
        const Signal& signal = contents.signals[i];
        headers.push_back({signal.label, signal.transducer, signal.dimension, gains[i].physical_min,
                           gains[i].physical_max, "-32768", "32767", signal.prefiltering,
                           plan.samples[i]});
    }
    headers.push_back(
        {"EDF Annotations", "", "", "-1", "1", "-32768", "32767", "", annotation_samples});
    return headers;
}

} // namespace

std::optional<RecordPlan> plan_records(const std::vector<Rate>& rates) {
    // Each signal's own shortest record is its seconds over what they share with its samples
    // (3 s for 256 samples in 3 s, 1 s for 512 in 2 s); the plan's is the least common multiple.
    std::uint64_t seconds = 1;
    for (const Rate& rate : rates) {
        if (rate.samples == 0 || rate.seconds == 0)
            return std::nullopt;
        const std::uint64_t own = rate.seconds / std::gcd(rate.samples, rate.seconds);
        seconds = std::lcm(seconds, own);
        if (seconds > EIGHT_DIGITS)
            return std::nullopt;
    }
    RecordPlan plan;
    plan.seconds = static_cast<std::uint32_t>(seconds);
    for (const Rate& rate : rates) {
        // Multiplying first keeps the division exact, since seconds is a multiple of the signal's
        // own shortest record. For 256 samples in 3 s and 512 in 2 s the record lasts 3 s and
        // holds 3 * 256 / 3 = 256 and 3 * 512 / 2 = 768 samples; taking 256 / 3 first would lose
        // the fraction.
        const std::uint64_t samples = seconds * rate.samples / rate.seconds;
        if (samples > EIGHT_DIGITS)
            return std::nullopt;
        plan.samples.push_back(static_cast<std::uint32_t>(samples));
    }
    return plan;
}

std::unique_ptr<Writer> Writer::create(const std::string& target, const FileSpec& contents,
                                       std::string& reason, platform::Flush flush) {
    reason = refusal(contents);
    if (!reason.empty())
        return nullptr;
    auto plan = plan_of(contents, reason);
    if (!plan)
        return nullptr;
    std::vector<GainFit> gains;
    for (std::size_t i = 0; i < contents.signals.size(); ++i) {
        auto fit = fit_gain(contents.signals[i].gain);
        if (!fit) {
            reason = signal_name(contents, i) + ": the gain " +
                     gain_text(contents.signals[i].gain) +
                     " has no physical minimum and maximum of 8 characters that keep every "
                     "stored value within half a step";
            return nullptr;
        }
        gains.push_back(*fit);
    }
    auto annotations =
        std::make_unique<AnnotationRecords>(contents.annotations, contents.records, plan->seconds);
    // Two bytes a sample: the annotation signal takes the fullest record's TALs, rounded up.
    const std::uint64_t annotation_samples = (annotations->fullest() + 1) / 2;
    if (annotation_samples > EIGHT_DIGITS) {
        reason = "the annotations of one record need " + std::to_string(annotation_samples) +
                 " samples: the header counts at most " + std::to_string(EIGHT_DIGITS);
        return nullptr;
    }

    // The final rename never replaces a file either; this only says so before any writing.
    std::error_code ignored;
    // symlink_status does not follow a link, so a link whose target is gone counts as existing
    // too. A status that cannot be read counts as absent, and creating the file then decides.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ignored))) {
        reason = std::generic_category().message(EEXIST);
        return nullptr;
    }
    auto file = platform::PendingFile::create(target, reason, flush);
    if (!file)
        return nullptr;
    const auto headers =
        signal_headers(contents, *plan, gains, static_cast<std::uint32_t>(annotation_samples));
    if (!file->append(header_record(contents.patient, contents.recording, contents.records,
                                    plan->seconds, headers))) {
        reason = file->reason();
        return nullptr;
    }

    std::unique_ptr<Writer> writer(new Writer());
    writer->file_ = std::move(file);
    writer->plan_ = std::move(*plan);
    writer->gains_ = std::move(gains);
    writer->annotations_ = std::move(annotations);
    // An even number, so it may exceed the fullest record by one byte: 11 bytes of TALs take 6
    // samples, which are 12 bytes. As it is never below the fullest, append_record() pads with
    // NULs and never cuts a TAL.
    writer->annotation_bytes_ = static_cast<std::size_t>(annotation_samples * 2);
    writer->records_ = contents.records;
    return writer;
}

Writer::~Writer() = default;

// Whether the pending file is still held. A failure that dropped it left its words in reason_, and
// those are kept; an empty reason means that finish() succeeded.
bool Writer::open() {
    if (file_)
        return true;
    if (reason_.empty())
        reason_ = "the file is finished already";
    return false;
}

// The argument checks come before anything is written or counted, so a refused call leaves the
// file open and the same record can be given again with the right samples.
bool Writer::write_record(const std::vector<std::span<const std::int16_t>>& samples) {
    if (!open())
        return false;
    if (written_ == records_) {
        reason_ = "all " + std::to_string(records_) + " data records are written already";
        return false;
    }
    if (samples.size() != plan_.samples.size()) {
        reason_ = std::to_string(samples.size()) + " signals given for a record of " +
                  std::to_string(plan_.samples.size());
        return false;
    }
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i].size() != plan_.samples[i]) {
            reason_ = "signal " + std::to_string(i + 1) + ": " + std::to_string(samples[i].size()) +
                      " samples given for a record of " + std::to_string(plan_.samples[i]);
            return false;
        }
    // The values as 16-bit little-endian integers, into a buffer sized once for them all: the
    // bulk of the file, so no append per byte.
    std::size_t values = 0;
    for (const auto& signal : samples)
        values += signal.size();
    // From the second record on this also cuts off the previous record's annotation bytes, so that
    // append_record() starts right behind the new samples.
    record_.resize(2 * values);
    std::size_t at = 0;
    for (const auto& signal : samples)
        for (const std::int16_t value : signal) {
            // Unsigned, so that the shift gives the plain high byte: -2 becomes 0xfffe and is
            // stored as fe, then ff.
            const auto bits = static_cast<std::uint16_t>(value);
            record_[at++] = static_cast<char>(bits & 0xff);
            record_[at++] = static_cast<char>(bits >> 8);
        }
    annotations_->append_record(record_, written_, annotation_bytes_);
    // A failed append cannot be repeated, because append_record() has already moved past this
    // record's annotations. Dropping the file makes later calls fail with the same reason.
    if (!file_->append(record_)) {
        reason_ = file_->reason();
        file_.reset();
        return false;
    }
    ++written_;
    return true;
}

bool Writer::finish() {
    if (!open())
        return false;
    // The header already promises records_ records, so a shorter file would contradict it and is
    // given up without its final name.
    if (written_ < records_) {
        reason_ = "only " + std::to_string(written_) + " of " + std::to_string(records_) +
                  " data records written";
        file_.reset();
        return false;
    }
    const bool named = file_->finish();
    // Read before the file is dropped. On success the empty text also wipes the reason of an
    // earlier refused write_record(), so that open() answers later calls with "finished already".
    reason_ = named ? std::string() : file_->reason();
    file_.reset();
    return named;
}

} // namespace edf

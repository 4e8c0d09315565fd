// A recording as two EDF+ files: the EEG channels, and the amplitude streams the report averages.
#include "interchange/edf_export.hpp"
#include "averaging/frames.hpp"
#include "platform/bytes.hpp"
#include "platform/names.hpp"
#include "platform/readfile.hpp"
#include "rawfile/chain.hpp"
#include "rawfile/dating.hpp"
#include "rawfile/rawfile.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace interchange {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t FRAMES = averaging::FRAMES_PER_SECOND;
constexpr std::uint32_t SECONDS_PER_DAY = 86400;
constexpr std::size_t SITES = 16;
// The date EDF+ gives a de-identified recording.
constexpr std::chrono::year_month_day ANONYMOUS_START{std::chrono::year{1985}, std::chrono::January,
                                                      std::chrono::day{1}};

// Starts from a fresh result, so warnings the caller has gathered in its own result do not travel
// with a failure.
EdfExport unusable(std::string reason) {
    EdfExport result;
    result.outcome = EdfOutcome::unusable;
    result.reason = std::move(reason);
    return result;
}

EdfExport not_written(std::string reason) {
    EdfExport result;
    result.outcome = EdfOutcome::not_written;
    result.reason = std::move(reason);
    return result;
}

// Why the report could not average the file, in words for the export's message.
std::string check_failure(const averaging::CheckedSession& checked, const std::string& path) {
    switch (checked.status) {
    case averaging::DataStatus::cannot_open:
        return "cannot be opened: " + platform::why_unreadable(platform::resolve_path(path));
    case averaging::DataStatus::no_extra:
        return "has no amplitude streams (no extra data)";
    case averaging::DataStatus::not_qelt:
        return "is not in the QELT format";
    case averaging::DataStatus::damaged_streams:
        return "has damaged amplitude streams (" +
               rawfile::fault_words(rawfile::BlockFault::loops_back) + ")";
    case averaging::DataStatus::no_sum:
        return "has no summary file (" + checked.sumpath + ")";
    case averaging::DataStatus::bad_sum:
        return "has a summary file that the reader turns down (" + checked.sumpath + ")";
    // The statuses not worded above rely on the message that the check itself left.
    default:
        return checked.message;
    }
}

// The header's facts and what the EEG channels' signals need of it.
struct Identity {
    edf::Patient patient;
    std::optional<std::chrono::year_month_day> startdate;
    std::uint32_t starttime = 0;
    std::uint16_t clockrate = 0;
    int channels = 0;
};

// A field that is absent or holds no number reads as 0. Callers depend on this: a birth date of 0
// is left out, and a clock rate or a channel count of 0 is refused later.
std::uint32_t number_field(const rawfile::RawFile& raw, std::string_view name) {
    return rawfile::field_number(raw.field(name)).value_or(0);
}

// Looks at the low byte alone, in either case: 102 is 'f' and gives 'F'. Whatever is neither F nor
// M gives 0. The cast to unsigned char keeps the argument within the range toupper accepts.
char sex_of(std::uint32_t bsex) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(bsex)));
    return c == 'F' || c == 'M' ? c : 0;
}

// Gathers the facts without judging them. The start is tested by start_fault, the clock rate and
// channel count by eeg_channels, and the patient's details are left out of the files by common_of
// when the export is de-identified.
Identity identity_of(const rawfile::RawFile& raw) {
    Identity id;
    id.patient.code = rawfile::field_text(raw.field("CLIENTCODE")).value_or("");
    id.patient.name = rawfile::field_text(raw.field("CLIENTNAME")).value_or("");
    id.patient.sex = sex_of(number_field(raw, "BSEX"));
    const std::uint32_t birth = number_field(raw, "JDOB");
    if (birth != 0)
        id.patient.birthdate = rawfile::day_of(birth);
    id.startdate = rawfile::day_of(number_field(raw, "DATECODE"));
    id.starttime = number_field(raw, "TIMECODE");
    id.clockrate = static_cast<std::uint16_t>(number_field(raw, "CLOCKRATE"));
    id.channels = static_cast<int>(number_field(raw, "NUMBERCHANNELS"));
    return id;
}

// Why the start cannot be dated, or nothing when it is a day and a time of day.
std::optional<std::string> start_fault(const Identity& id) {
    // Callers dereference `startdate` once this function has found no fault, so this test has to
    // stay ahead of such use.
    if (!id.startdate)
        return "has a date that is no calendar day";
    // Seconds since midnight: 86399 is 23:59:59 and passes, 86400 is refused.
    if (id.starttime >= SECONDS_PER_DAY)
        return "has a start time that is no time of day";
    return std::nullopt;
}

// A channel's samples as stored, read from its blocks in chain order through one window of the
// file, so that blocks lying near each other (a second of each channel after the other) cost one
// read for many; past its end, its last sample again.
class ChannelReader {
  public:
    ChannelReader(const platform::ReadOnlyFile& file, rawfile::ChannelArea area)
        : file_(&file), area_(std::move(area)) {}

    // Delivers exactly `count` samples, however many blocks they span. With 6 wanted and 4 bytes
    // left in the block, the first round takes 2 samples, the next moves to the following block,
    // and the third takes up to 4 there. Position and last sample carry over between calls, so
    // successive calls continue the channel; a channel without a single sample gives zeros.
    void take(std::size_t count, std::int16_t* into) {
        std::size_t i = 0;
        while (i < count) {
            if (left_ < 2) { // a block without a whole sample holds nothing to take
                if (!next_block())
                    break;
                continue;
            }
            const std::string_view piece = window_at(count - i);
            if (piece.empty()) {
                // The position stays where it is, so later calls meet the same end and pad again.
                // The caller learns of it from cut(), not from the samples.
                cut_ = true;
                break;
            }
            // `last_` takes the value after the shift, so padding goes on at the same scale as the
            // data: with the fix-up a stored 800 becomes 100, and 100 is what is repeated. The
            // shift keeps the sign, so -800 becomes -100.
            for (std::size_t b = 0; b < piece.size(); b += 2) {
                const std::int16_t value = bytes::i16le_at(piece, b);
                // Device data stored eight times too large, as the channel readers fix it up.
                into[i++] = last_ = area_.fixup ? static_cast<std::int16_t>(value >> 3) : value;
            }
            here_ += piece.size();
            left_ -= piece.size();
        }
        std::fill(into + i, into + count, last_);
    }

    // True when the file ended inside a block: it shrank while it was read.
    bool cut() const { return cut_; }

  private:
    // In bytes: 262144, which is 131072 samples. Each reader has a window of its own, so 16
    // channels hold 4 MiB.
    static constexpr std::size_t WINDOW = 1 << 18;

    // Moves to the next block's whole samples; false past the last block.
    bool next_block() {
        if (block_ == area_.stretches.size())
            return false;
        const auto& stretch = area_.stretches[block_++];
        here_ = stretch.offset;
        // An odd last byte is no sample and is dropped: 513 bytes count as 512. This keeps `left_`
        // even, as the steps of 2 in take() need.
        left_ = stretch.bytes / 2 * 2;
        return true;
    }

    // Up to `samples` whole samples from the current position, read into the window when it
    // does not hold them; empty when the file ends first.
    std::string_view window_at(std::size_t samples) {
        // Reads again when the position lies before the window, as a chain may lead backwards in
        // the file, or when less than one whole sample is left in it. The second resize trims the
        // window to what the file really gave, so its size can be trusted as the end of the data.
        if (here_ < start_ || here_ + 2 > start_ + window_.size()) {
            window_.resize(WINDOW);
            window_.resize(file_->read_at(here_, window_.data(), WINDOW));
            start_ = here_;
        }
        const std::size_t held = static_cast<std::size_t>(start_ + window_.size() - here_);
        // The view is limited by the request, the block and the window, then cut to whole samples.
        // With 3 samples wanted, 10 bytes left in the block and 5 held, it covers 4 bytes, and
        // take() comes back for the third sample. A file that gives fewer than 2 bytes yields an
        // empty view, which take() treats as the cut. The view holds until the window is next
        // filled.
        const std::size_t bytes = std::min<std::uint64_t>(2 * std::uint64_t{samples}, left_);
        return std::string_view(window_).substr(static_cast<std::size_t>(here_ - start_),
                                                std::min(bytes, held) / 2 * 2);
    }

    // Not owned: the file has to outlive the reader.
    const platform::ReadOnlyFile* file_;
    rawfile::ChannelArea area_;
    std::size_t block_ = 0;   // the next block to read
    std::uint64_t here_ = 0;  // the file position of the next sample
    std::uint64_t left_ = 0;  // the bytes of whole samples left in the block being read
    std::uint64_t start_ = 0; // the file position of the window's first byte
    std::string window_;
    std::int16_t last_ = 0;
    bool cut_ = false;
};

// Rounds up, so a started record counts as a whole one: 257 samples at 256 per record need (257 +
// 255) / 256 = 2 records. No samples still need 1 record.
std::uint64_t records_for(std::uint64_t samples, std::uint32_t per_record) {
    return std::max<std::uint64_t>(1, (samples + per_record - 1) / per_record);
}

// Turns frame counts into seconds from the start of the recording; the cast comes before the
// division so that fractions of a second survive. A mark of no length gets no duration at all,
// rather than a duration of 0.
edf::Annotation annotation_of(const Mark& mark) {
    edf::Annotation a;
    a.onset = static_cast<double>(mark.frame) / FRAMES;
    if (mark.frames != 0)
        a.duration = static_cast<double>(mark.frames) / FRAMES;
    a.text = mark.text;
    return a;
}

// What both files share: the header's identification and the session's marks.
struct Common {
    // Stays empty when the export is de-identified.
    edf::Patient patient;
    edf::Recording recording;
    std::vector<edf::Annotation> annotations;
    // Runs parallel to `annotations`, index by index. marks_of takes whatever lies beyond its end
    // for padding, so the two lists have to grow together.
    std::vector<MarkKind> kinds; // of each annotation
    // Counts indexed by the value of a MarkKind, which therefore has to stay below 5.
    std::array<int, 5> marks{};
    platform::Flush flush = platform::Flush::now;
};

// The two lists run parallel: index c is the same channel in both. write_eeg moves the areas out,
// so they cannot be used again after it.
struct EegChannels {
    std::vector<edf::Signal> signals;
    std::vector<rawfile::ChannelArea> areas;
};

// `channel` counts from 0 and the label from 1: channel 2 without a site becomes "EEG ch3".
// Channels past the 16 named sites get such a number too.
std::string channel_label(const std::array<std::string, SITES>& sites, int channel) {
    const auto c = static_cast<std::size_t>(channel);
    if (c < SITES && !sites[c].empty())
        return "EEG " + sites[c];
    return "EEG ch" + std::to_string(channel + 1);
}

// The channels' signals and where their samples lie, or why they cannot be exported.
std::optional<EegChannels> eeg_channels(rawfile::RawFile& raw, const Identity& id,
                                        const std::array<std::string, SITES>& sites,
                                        std::string& reason) {
    if (id.channels <= 0) {
        reason = "has no EEG channel";
        return std::nullopt;
    }
    // A rate of 0 would later be a divisor when add_data_end turns samples into seconds.
    if (id.clockrate == 0) {
        reason = "has a clock rate of 0";
        return std::nullopt;
    }
    EegChannels eeg;
    for (int c = 0; c < id.channels; ++c) {
        rawfile::ChannelArea area = rawfile::channel_area(raw.in(), c);
        const std::string label = channel_label(sites, c);
        if (!area.ok()) {
            reason = "channel " + std::to_string(c + 1) + " cannot be read: " + area.reason;
            return std::nullopt;
        }
        // Asked here, before a file is begun, so that the refusal can name the channel and its
        // factor.
        if (!edf::fit_gain(area.scalefactor)) {
            reason = "channel " + std::to_string(c + 1) + " has a scale factor (" +
                     std::to_string(area.scalefactor) + ") that EDF+ cannot hold";
            return std::nullopt;
        }
        edf::Signal signal;
        signal.label = label;
        signal.dimension = "uV";
        signal.gain = area.scalefactor;
        // The rate is a pair, samples in so many seconds, so that slow channels stay exact: a
        // clock rate of 256 with a divisor of 3 is 256 samples in 3 seconds, not a rounded 85.33
        // per second. A divisor of 0 counts as 1.
        signal.rate = {id.clockrate, area.divisor == 0 ? 1u : area.divisor};
        eeg.signals.push_back(std::move(signal));
        eeg.areas.push_back(std::move(area));
    }
    return eeg;
}

// A signal that ends before its file's last record is padded; the annotation says from where.
// Answers the number of annotations added.
int add_data_end(std::uint64_t samples, std::uint64_t padded, const edf::Rate& rate,
                 const std::string& text, std::vector<edf::Annotation>& into) {
    if (samples >= padded)
        return 0;
    // Example: 1000 samples at 256 per second, padded to 1024, give an annotation at 1000 / 256 =
    // 3.90625 s that lasts 24 / 256 = 0.09375 s.
    const double per_second = static_cast<double>(rate.samples) / rate.seconds;
    into.push_back({static_cast<double>(samples) / per_second,
                    static_cast<double>(padded - samples) / per_second, text});
    return 1;
}

// The file's annotations with their kinds: those of `kinds` first, then the padding's.
std::vector<FileMark> marks_of(const std::vector<edf::Annotation>& annotations,
                               const std::vector<MarkKind>& kinds) {
    std::vector<FileMark> marks;
    marks.reserve(annotations.size());
    for (std::size_t i = 0; i < annotations.size(); ++i)
        marks.push_back({i < kinds.size() ? kinds[i] : MarkKind::data_end, annotations[i]});
    return marks;
}

EdfFile file_of(const std::string& path, const edf::Writer& writer, const edf::FileSpec& contents,
                const std::vector<MarkKind>& kinds) {
    // Describes the file from `contents` rather than from the shared facts, so the padding
    // annotations of this one file are included. The record length and gains are those the writer
    // settled on.
    EdfFile file;
    file.path = path;
    for (const edf::Signal& s : contents.signals) {
        file.labels.push_back(s.label);
        file.rates.push_back(s.rate);
    }
    file.records = contents.records;
    file.record_seconds = writer.plan().seconds;
    file.gains = writer.gains();
    file.marks = marks_of(contents.annotations, kinds);
    return file;
}

// A file written record by record, not yet named, and its padding annotations.
struct Pending {
    // Kept open until export_edf finishes it, which happens after both files have all their
    // records.
    std::unique_ptr<edf::Writer> writer;
    EdfFile file;
    int data_ends = 0;
};

// Why a file was not written: the recording's fault (unusable) or the target's (not_written).
struct Failure {
    // Preset to the target's fault, so where the writer fails, filling in the reason is enough; a
    // fault of the recording has to set both members.
    EdfOutcome outcome = EdfOutcome::not_written;
    std::string reason;
};

// A recording whose file shrank while it was exported gives no file.
constexpr std::string_view CHANGED = "changed while it was read";

std::optional<Pending> write_eeg(rawfile::RawFile& raw, EegChannels& eeg, const Common& common,
                                 const std::string& target, Failure& failure) {
    std::vector<edf::Rate> rates;
    for (const edf::Signal& s : eeg.signals)
        rates.push_back(s.rate);
    // All channels share one record duration, and the plan says how many samples of each go into a
    // record. Were it 2 seconds, a channel at 256 per second would take 512 and one at 128 per
    // second 256.
    const auto plan = edf::plan_records(rates);
    if (!plan) {
        failure = {EdfOutcome::unusable, "has a sample rate that no EDF+ record duration holds"};
        return std::nullopt;
    }
    // The channel that needs the most records sets the count for all. At 256 samples per record,
    // channels of 1000 and 600 samples need 4 and 3, so 4 are written and the second channel is
    // padded by 1024 - 600 = 424 samples.
    std::uint64_t records = 1;
    for (std::size_t c = 0; c < eeg.signals.size(); ++c)
        records = std::max(records, records_for(eeg.areas[c].count, plan->samples[c]));

    // Takes a copy of the shared annotations: the padding annotations added below belong to this
    // file and must not reach the amplitude file, which starts from the same `common`.
    edf::FileSpec contents{common.patient, common.recording, eeg.signals, common.annotations,
                           records};
    int data_ends = 0;
    for (std::size_t c = 0; c < eeg.signals.size(); ++c) {
        const std::string text =
            eeg.signals.size() == 1 ? "EEG data end" : "EEG data end " + eeg.signals[c].label;
        data_ends += add_data_end(eeg.areas[c].count, records * plan->samples[c],
                                  eeg.signals[c].rate, text, contents.annotations);
    }
    // The annotations have to be complete by here, as the writer is handed the contents at its
    // creation.
    auto writer = edf::Writer::create(target, contents, failure.reason, common.flush);
    if (!writer)
        return std::nullopt;

    std::vector<ChannelReader> readers;
    std::vector<std::vector<std::int16_t>> buffers;
    for (std::size_t c = 0; c < eeg.areas.size(); ++c) {
        readers.emplace_back(raw.file(), std::move(eeg.areas[c])); // the areas' last use
        buffers.emplace_back(plan->samples[c]);
    }
    // The spans point into the buffers, so they are made once all buffers exist, and no buffer may
    // be resized from here on. Each record refills the same memory.
    std::vector<std::span<const std::int16_t>> spans(buffers.begin(), buffers.end());
    // The readers go forward from where the last record ended, so records are filled strictly in
    // order.
    for (std::uint64_t r = 0; r < records; ++r) {
        for (std::size_t c = 0; c < readers.size(); ++c)
            readers[c].take(buffers[c].size(), buffers[c].data());
        if (!writer->write_record(spans)) {
            failure.reason = writer->reason();
            return std::nullopt;
        }
    }
    // Asked after the loop, because a reader that met the end of the file goes on delivering
    // padding and the records still look complete. Returning here drops the writer unfinished.
    for (const ChannelReader& reader : readers)
        if (reader.cut()) {
            failure = {EdfOutcome::unusable, std::string(CHANGED)};
            return std::nullopt;
        }
    EdfFile file = file_of(target, *writer, contents, common.kinds);
    return Pending{std::move(writer), std::move(file), data_ends};
}

// The gain turns stored values into microvolts: a stored 1234 stands for 12.34 uV.
edf::Signal amplitude_signal(const std::string& label, const std::string& what) {
    edf::Signal signal;
    signal.label = label;
    signal.transducer = what;
    signal.dimension = "uV";
    signal.gain = 0.01; // the streams are stored in hundredths of a microvolt
    signal.rate = {FRAMES, 1};
    return signal;
}

// Copies the stored values of frames [frame, frame + count) of a stream into `into`; past the
// stream's end its last value again (0 for a stream without frames).
void copy_frames(averaging::Stream& stream, std::size_t frame, std::size_t count,
                 std::int16_t* into) {
    // Keeps no position between calls, unlike ChannelReader. For a stream of 10 frames, frames [8,
    // 12) give frames 8 and 9 and then frame 9 twice; frames [12, 16) copy nothing and fetch frame
    // 9 anew to fill all four.
    std::size_t i = 0;
    if (frame < stream.length) {
        const std::size_t have = std::min(count, stream.length - frame);
        const std::string_view stored = stream.span(frame, have);
        for (; i < have; ++i)
            into[i] = bytes::i16le_at(stored, 2 * i);
    }
    const std::int16_t last =
        i > 0 ? into[i - 1]
              : (stream.length == 0 ? std::int16_t{0}
                                    : bytes::i16le_at(stream.span(stream.length - 1, 1), 0));
    std::fill(into + i, into + count, last);
}

std::optional<Pending> write_amplitudes(averaging::Streams& streams, const Common& common,
                                        const std::string& target, Failure& failure) {
    const std::vector<edf::Signal> signals{
        amplitude_signal("Raw amplitude", "stream 0: channel A amplitude, peak-to-peak"),
        amplitude_signal("Theta amplitude", "stream 2: theta band amplitude"),
        amplitude_signal("Beta amplitude", "stream 3: beta band amplitude")};
    // In the order of `signals` above; the loops below pair the two lists, and the buffers, by
    // index.
    averaging::Stream* sources[] = {&streams.raw, &streams.theta, &streams.beta};
    // The longest stream sets the length, so no stream loses frames; the shorter ones are padded
    // to it.
    std::size_t frames = 0;
    for (const averaging::Stream* s : sources)
        frames = std::max(frames, s->length);
    const std::uint64_t records = records_for(frames, FRAMES);

    edf::FileSpec contents{common.patient, common.recording, signals, common.annotations, records};
    int data_ends = 0;
    for (std::size_t i = 0; i < 3; ++i)
        data_ends += add_data_end(sources[i]->length, records * FRAMES, signals[i].rate,
                                  "Amplitude data end " + signals[i].label, contents.annotations);
    auto writer = edf::Writer::create(target, contents, failure.reason, common.flush);
    if (!writer)
        return std::nullopt;

    // One second of each stream. All three signals have the rate of FRAMES samples in 1 second,
    // which is why a fixed buffer size and the step of `r * FRAMES` serve them all.
    std::vector<std::vector<std::int16_t>> buffers(3, std::vector<std::int16_t>(FRAMES));
    std::vector<std::span<const std::int16_t>> spans(buffers.begin(), buffers.end());
    for (std::uint64_t r = 0; r < records; ++r) {
        for (std::size_t i = 0; i < 3; ++i)
            copy_frames(*sources[i], static_cast<std::size_t>(r * FRAMES), FRAMES,
                        buffers[i].data());
        if (!writer->write_record(spans)) {
            failure.reason = writer->reason();
            return std::nullopt;
        }
    }
    // A stream that the file no longer holds in full shows itself here, after the copying, and
    // turns the failure into one of the recording instead of the target.
    for (const averaging::Stream* s : sources)
        if (s->cut()) {
            failure = {EdfOutcome::unusable, std::string(CHANGED)};
            return std::nullopt;
        }
    EdfFile file = file_of(target, *writer, contents, common.kinds);
    return Pending{std::move(writer), std::move(file), data_ends};
}

// The start a file is dated with: the recording's own, or de-identified 1985-01-01 or the start
// moved back by the shift.
std::chrono::year_month_day start_of(std::chrono::year_month_day recorded,
                                     const EdfOptions& options) {
    if (!options.deidentify)
        return recorded;
    if (!options.shift)
        return ANONYMOUS_START;
    // Counting in days takes care of month lengths and leap years: 2003-05-10 moved back by 100
    // days is 2003-01-30.
    return std::chrono::year_month_day{std::chrono::sys_days{recorded} - *options.shift};
}

// The session's marks and the header's identification, as both files carry them.
std::optional<Common> common_of(const Identity& id, const std::vector<Mark>& marks,
                                const EdfOptions& options, std::string& reason) {
    Common common;
    common.flush = options.flush;
    // Must come before the start date is dereferenced below.
    if (const auto fault = start_fault(id)) {
        reason = *fault;
        return std::nullopt;
    }
    const std::chrono::year_month_day start = start_of(*id.startdate, options);
    const int year = static_cast<int>(start.year());
    // The header has two digits for the year, which EDF reads as 1985 to 2084. The test applies to
    // the date the file will carry, not the recorded one: a recording of 1980 is refused as it
    // stands, passes when de-identified to 1985-01-01, and a shift can push a valid year out of
    // the range.
    if (year < 1985 || year > 2084) {
        if (!options.deidentify)
            reason = "was recorded in " + std::to_string(year) +
                     ", outside the years 1985 to 2084 that EDF+ can date (--deidentify dates it "
                     "1985-01-01)";
        else
            reason = "would be dated in " + std::to_string(year) +
                     " once its dates are shifted, outside the years 1985 to 2084 that EDF+ can "
                     "date";
        return std::nullopt;
    }
    common.recording.startdate = start;
    // The time of day is kept as recorded, also when the export is de-identified or its date
    // shifted.
    common.recording.starttime = std::chrono::seconds{id.starttime};
    if (!options.deidentify)
        common.patient = id.patient;
    // Annotation and kind are added in the same step, which keeps the two lists parallel for
    // marks_of.
    for (const Mark& mark : marks) {
        common.annotations.push_back(annotation_of(mark));
        common.kinds.push_back(mark.kind);
        ++common.marks[static_cast<std::size_t>(mark.kind)];
    }
    return common;
}

bool taken(const std::string& path) {
    std::error_code ec;
    // The link itself is asked about, not what it points to, so a dangling link also counts as
    // taken. A path whose status cannot be found out counts as free, and the attempt to write
    // there has to settle it.
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

EdfTargets default_targets(const std::string& rawpath, const std::string& outdir) {
    // Drops the last extension alone: a recording resolved to "a.01.raw" gives "a.01.edf" and
    // "a.01_amplitudes.edf".
    const std::string name = fs::path(platform::resolve_path(rawpath)).stem().string();
    return {(fs::path(outdir) / (name + ".edf")).string(),
            (fs::path(outdir) / (name + "_amplitudes.edf")).string()};
}

// Reads the header without the checks of the streams and the summary, so it can answer for a
// recording that export_edf turns down. The patient's details come back as recorded, with no
// de-identification.
std::optional<RecordingFacts> recording_facts(const std::string& rawpath, std::string& reason) {
    const std::string path = platform::resolve_path(rawpath).string();
    std::error_code ec;
    // A folder or another path that is no regular file is not opened at all and ends in the same
    // message as a failed open.
    auto raw = fs::is_regular_file(path, ec) ? rawfile::RawFile::open(path) : nullptr;
    if (!raw) {
        reason = "cannot be opened: " + platform::why_unreadable(path);
        return std::nullopt;
    }
    const Identity id = identity_of(*raw);
    if (const auto fault = start_fault(id)) {
        reason = *fault;
        return std::nullopt;
    }
    return RecordingFacts{id.patient, *id.startdate, id.starttime};
}

EdfExport export_edf(const std::string& rawpath, const EdfTargets& targets,
                     const EdfOptions& options) {
    // Both names are tested before anything is read, so an existing second file stops the export
    // before the first is begun.
    for (const std::string& target : {targets.eeg, targets.amplitudes})
        if (taken(target))
            return not_written(target + " exists; an export never replaces a file");

    averaging::CheckedSession checked = averaging::check_session(rawpath);
    if (!checked.raw)
        return unusable(check_failure(checked, rawpath));
    // Both references point into `checked`, which has to stay in place until the export is done.
    rawfile::RawFile& raw = *checked.raw;
    const summary::SumFile& sum = *checked.sum;
    const averaging::ThreshList list = averaging::_getthresh(sum);
    // A forced threshold, any value but 0, lifts both demands on the summary: that it has periods
    // and that a threshold is set at the start.
    if (options.forced == 0 && sum.per.empty())
        return unusable("has no periods in its summary (and no threshold was forced)");
    if (options.forced == 0 && !averaging::thresh_at(list, 0))
        return unusable("has no threshold in its summary (force one with -t N)");

    EdfExport result;
    averaging::Streams streams = averaging::open_streams(raw);
    // Each time drop_cut_streams reports a change, the periods worked out before it no longer fit
    // the streams and are worked out again; the loop ends with the first round that drops nothing.
    auto periods = averaging::period_frames(streams, sum, list, options.forced);
    while (averaging::drop_cut_streams(streams))
        periods = averaging::period_frames(streams, sum, list, options.forced);
    if (averaging::common_frames(streams) == 0)
        return unusable("has no amplitude streams with frames");

    // Damage here does not stop the export: the records read before it still supply marks and
    // channel sites, and the warning tells how many there are.
    const rawfile::RawCb cb = rawfile::rawcb(raw.in());
    if (!cb.ok())
        result.warnings.push_back("its control records are damaged (" + cb.reason + "); the " +
                                  std::to_string(cb.records.size()) +
                                  " records before the damage are exported");
    // The marks are joined source by source, periods, thresholds, then control records, and are
    // not sorted by time here.
    std::vector<Mark> marks = period_marks(periods);
    for (std::vector<Mark> more :
         {threshold_marks(list, options.forced), control_marks(cb.records, options.deidentify)})
        marks.insert(marks.end(), more.begin(), more.end());

    const Identity id = identity_of(raw);
    std::string reason;
    // Each step runs if the one before it succeeded, so `reason` holds the words of the first
    // failure, and testing `eeg` covers both.
    auto common = common_of(id, marks, options, reason);
    auto eeg = common ? eeg_channels(raw, id, channel_sites(cb.records), reason) : std::nullopt;
    if (!eeg)
        return unusable(reason);
    Failure failure;
    // All records of both files are written before either is finished, so a failure in the
    // amplitudes comes while the EEG file is still pending.
    auto eeg_file = write_eeg(raw, *eeg, *common, targets.eeg, failure);
    auto amplitude_file =
        eeg_file ? write_amplitudes(streams, *common, targets.amplitudes, failure) : std::nullopt;
    // Covers the EEG file too, since without it the amplitudes are not attempted.
    if (!amplitude_file)
        return failure.outcome == EdfOutcome::unusable ? unusable(failure.reason)
                                                       : not_written(failure.reason);

    if (!eeg_file->writer->finish())
        return not_written(eeg_file->writer->reason());
    if (!amplitude_file->writer->finish()) {
        // One file of the two is no export: the one named already goes again.
        std::error_code ec;
        // A failed removal is passed over, so the answer keeps the reason that ended the export.
        fs::remove(targets.eeg, ec);
        return not_written(amplitude_file->writer->reason());
    }
    result.files = {eeg_file->file, amplitude_file->file};
    // The session's marks are counted once although both files carry them. The padding slot is set
    // to the sum over both files: two padded EEG channels and one padded amplitude give 3.
    result.marks = common->marks;
    result.marks[static_cast<std::size_t>(MarkKind::data_end)] =
        eeg_file->data_ends + amplitude_file->data_ends;
    return result;
}

} // namespace interchange

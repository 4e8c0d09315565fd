// Loading a summary: the header checks, the walk over the blocks with each payload handed to its
// decoder, and the session built from what they gave.
#include "summary/header.hpp"
#include "summary/sizechoice.hpp"
#include "summary/sumfile.hpp"

#include "platform/bytes.hpp"
#include "platform/readfile.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>

namespace summary {

namespace {

std::string hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// What the decoders need from the file being read. It lives for one load only.
struct LoadContext {
    int version = 0;
    std::size_t block_header = 6; // block head length
    std::string formatstring;
    std::set<std::string> allsitelist;
    std::uint64_t minutes = 0; // file-minutes estimate for the size repair
};

// A failed load: its reason, the message and whether it is printed at a non-zero print level.
struct Failure {
    SumFailure reason;
    std::string message;
    bool printed = true;
};

// What one load reads and keeps.
struct LoadOptions {
    bool keep_averages = true; // decode the AVERAGE blocks; else they are skipped
    bool keep_records = true;  // keep the per-second records; else they are checked and counted
                               // as they are read, and let go
    int print_level = 0;       // as load_sum_file() prints
    std::uint64_t base = 0;    // where the summary starts in the stream
};

// How one pass sizes the blocks whose 16-bit size may have wrapped.
enum class WrappedSizes {
    repaired,     // by the repair alone (repaired_size)
    looked_ahead, // by where each candidate size leads (SizeChooser)
};

class Loader {
  public:
    Loader(std::istream& in, const std::string& filename, LoadOptions options,
           WrappedSizes wrapped_sizes)
        : in_(in), filename_(filename), options_(options), wrapped_sizes_(wrapped_sizes) {}

    SumLoad run();

    // After a run() with the repaired sizes: a block's size may have wrapped and the walk with
    // those sizes did not end cleanly, so looking ahead may choose other sizes.
    bool sizes_need_checking() const { return wrapped_seen_ && !walk_clean_; }

  private:
    std::optional<Failure> read_header();
    std::optional<Failure> check_header(const HDR& hdr, const std::string& unpacking) const;
    void fill_header(const HDR& hdr, std::string_view extension);
    std::optional<Failure> read_blocks();
    std::optional<Failure> finish();
    void dispatch(int kind, int timestamp, std::string_view payload, std::uint64_t block_at);
    void accept_period(Per per);
    RunExtent take_run(std::vector<DataSeg>& runs, int kind, std::string_view payload,
                       int timestamp, int width);
    void trace(const std::string& line) const {
        if (options_.print_level)
            std::cout << line << '\n';
    }

    std::istream& in_;
    std::string filename_;
    const LoadOptions options_;
    const WrappedSizes wrapped_sizes_;
    bool wrapped_seen_ = false; // a block whose size may have wrapped was met
    bool walk_clean_ = false;   // the blocks ended at the end of the file or a zero size, and
                                // each was of a known kind
    std::uint64_t file_size_ = 0;
    std::uint64_t position_ = 0; // of the next byte to read
    LoadContext ctx_;
    SumFile fobj_;
    std::vector<DataSeg> data_runs_, pct_runs_, avg_runs_, periph_runs_;
    std::vector<RunExtent> data_extents_; // the DATA runs, whether their records are kept or not
    std::vector<EventSeg> events_;        // in file order, before collapsing
};

SumLoad Loader::run() {
    std::optional<Failure> failure = read_header();
    if (!failure)
        failure = read_blocks();
    if (!failure)
        failure = finish();
    if (!failure)
        return {std::move(fobj_), {}};
    if (options_.print_level && failure->printed)
        std::cout << failure->message << '\n';
    return {std::nullopt, failure->message, failure->reason};
}

// Reads the header and, from version 118, its extension; fills in the session's header fields
// once the header has passed its checks.
std::optional<Failure> Loader::read_header() {
    const std::streamoff start = in_.tellg();
    const std::string start_text = std::to_string(start);
    in_.seekg(0, std::ios::end);
    const std::streamoff size = in_.tellg();
    in_.seekg(static_cast<std::streamoff>(options_.base));
    if (start < 0 || size < 0 || !in_)
        return Failure{SumFailure::header_unreadable,
                       "*****Error reading file header " + filename_ + " " + start_text};
    file_size_ = static_cast<std::uint64_t>(size);

    std::string raw(HEADER_SIZE, '\0');
    in_.read(raw.data(), HEADER_SIZE);
    if (in_.bad())
        return Failure{SumFailure::header_unreadable,
                       "*****Error reading file header " + filename_ + " " + start_text};
    const std::string unpacking = "*****Error unpacking header " + filename_ + " " + start_text;
    if (static_cast<std::size_t>(in_.gcount()) < HEADER_SIZE)
        return Failure{SumFailure::short_header, unpacking};
    const HDR hdr = unpack_header(raw);
    if (auto failure = check_header(hdr, unpacking))
        return failure;

    std::string extension;
    if (hdr.ffmt >= 118) {
        extension.resize(HEADER118_SIZE);
        in_.read(extension.data(), HEADER118_SIZE);
        if (in_.bad())
            return Failure{SumFailure::extension_unreadable,
                           "*****Error reading xtra file header " + filename_ + " " + start_text};
        if (static_cast<std::size_t>(in_.gcount()) < HEADER118_SIZE)
            return Failure{SumFailure::short_extension,
                           "*****Error unpacking xtra header " + filename_ + " " + start_text};
    }
    fill_header(hdr, extension);
    return std::nullopt;
}

// The header's checks, in the order their failures are told. `unpacking` is the message of a
// header that was read but describes no session.
std::optional<Failure> Loader::check_header(const HDR& hdr, const std::string& unpacking) const {
    if (hdr.ftd != "SUMD")
        return Failure{SumFailure::not_sumd, "*****Not a SUM file " + filename_};
    if (!is_valid_version(hdr.ffmt))
        return Failure{SumFailure::bad_version, "*****incorrect format " + filename_};
    trace("version " + std::to_string(hdr.ffmt));

    // A header without streams, with fewer format letters than streams or with a date the
    // calendar does not hold describes no session that can be read.
    if (hdr.streams <= 0)
        return Failure{SumFailure::no_streams, unpacking};
    if (nonull(hdr.fmtstring).size() < static_cast<std::size_t>(hdr.streams))
        return Failure{SumFailure::short_format_string, unpacking};
    if (!session_date(hdr.datecode, hdr.timecode))
        return Failure{SumFailure::bad_date, unpacking};
    return std::nullopt;
}

// The session's header fields and what the decoders need to know of the file, from a header
// that passed check_header() and its extension (empty below version 118).
void Loader::fill_header(const HDR& hdr, std::string_view extension) {
    ctx_.version = hdr.ffmt;
    ctx_.block_header = block_header_length(hdr.ffmt);
    ctx_.formatstring = nonull(hdr.fmtstring);
    ctx_.minutes = file_size_ / (static_cast<std::uint64_t>(hdr.streams) * 360);
    ctx_.allsitelist.clear();
    position_ = options_.base + HEADER_SIZE + extension.size();

    fobj_.number_periph = 1;
    if (!extension.empty()) {
        fobj_.number_periph = bytes::byte_at(extension, 0);
        for (std::size_t i = 0; i < fobj_.multiplier.size(); ++i)
            fobj_.multiplier[i] = *bytes::f32le(extension, 1 + 4 * i);
    }
    const SessionDate date = session_date(hdr.datecode, hdr.timecode).value();
    fobj_.fname = filename_;
    fobj_.version = hdr.ffmt;
    fobj_.uname = nonull(hdr.cfull);
    fobj_.ucode = nonull(hdr.cid);
    fobj_.datecode = hdr.datecode;
    fobj_.timecode = hdr.timecode;
    fobj_.datestring = date.datestring;
    fobj_.timestring = date.timestring;
    fobj_.simpledate = date.simpledate;
    fobj_.formatstring = ctx_.formatstring;
    fobj_.number_streams = hdr.streams;
    fobj_.number_lowpass = hdr.lowpass;
    fobj_.has_total_in_percent = hdr.ffmt >= 112 ? 1 : 0;
    fobj_.lcode = hdr.lcode;
    fobj_.gameid = nonull(hdr.gameid);
    trace("fname " + fobj_.fname + " uname " + fobj_.uname + " ucode " + fobj_.ucode + " date " +
          fobj_.datestring + " " + fobj_.timestring + " streams " +
          std::to_string(fobj_.number_streams) + " lowpass " +
          std::to_string(fobj_.number_lowpass) + " format " + fobj_.formatstring + " periph " +
          std::to_string(fobj_.number_periph));
    trace("minutes estimate " + std::to_string(ctx_.minutes));
}

std::optional<Failure> Loader::read_blocks() {
    const std::size_t header_length = ctx_.block_header;
    std::string head(header_length, '\0');
    std::string payload;
    std::optional<SizeChooser> sizes;
    if (wrapped_sizes_ == WrappedSizes::looked_ahead)
        sizes.emplace(in_, file_size_, ctx_.version, ctx_.minutes);
    bool known_kinds = true;
    for (;;) {
        const std::uint64_t block_at = position_;
        in_.read(head.data(), static_cast<std::streamsize>(header_length));
        if (in_.bad())
            return Failure{SumFailure::block_head_unreadable,
                           "*****Error reading a sub block header " + std::to_string(block_at)};
        const auto got = static_cast<std::size_t>(in_.gcount());
        if (got == 0) {
            walk_clean_ = known_kinds;
            return std::nullopt;
        }
        if (got < header_length)
            return Failure{SumFailure::short_block_head, "*****Partial block header " + filename_ +
                                                             " " + std::to_string(block_at)};
        position_ += header_length;
        const BlockHead stored = unpack_block_head(head, ctx_.version);
        std::int64_t size = stored.size;
        const int kind = stored.kind;
        const int timestamp = stored.timestamp;
        if (size == 0) {
            walk_clean_ = known_kinds;
            return std::nullopt;
        }
        known_kinds &= is_segment_kind(kind);
        if (has_wrapped_size(kind, ctx_.version)) {
            wrapped_seen_ = true;
            size = sizes ? sizes->size_of(block_at, size, kind)
                         : repaired_size(size, kind, ctx_.version, ctx_.minutes);
        }
        trace("block " + std::to_string(size) + " " + std::to_string(kind) + " " + hex(block_at));

        // The size is bounded by the bytes really there before anything is allocated.
        const std::int64_t length = size - static_cast<std::int64_t>(header_length);
        if (length < 0 ||
            static_cast<std::uint64_t>(length) > file_size_ - std::min(file_size_, position_))
            return Failure{SumFailure::incomplete_block,
                           "*****Incomplete block read " + filename_ + " " + hex(block_at)};
        payload.resize(static_cast<std::size_t>(length));
        in_.read(payload.data(), length);
        if (in_.bad())
            return Failure{SumFailure::block_unreadable,
                           "*****Block read error " + filename_ + " " + hex(block_at)};
        if (in_.gcount() < length)
            return Failure{SumFailure::incomplete_block,
                           "*****Incomplete block read " + filename_ + " " + hex(block_at)};
        position_ += static_cast<std::uint64_t>(length);
        if (options_.print_level >= 3)
            trace("read block kind " + std::to_string(kind) + " at second " +
                  std::to_string(timestamp) + " payload " + std::to_string(length));

        try {
            dispatch(kind, timestamp, payload, block_at);
        } catch (const DecodeError&) {
            const std::string message = "******* error processing segment " + filename_ + " " +
                                        std::to_string(block_at) + " " + std::to_string(kind);
            if (options_.print_level >= 3) {
                std::cout << message << '\n';
                throw;
            }
            return Failure{SumFailure::undecodable_block, message};
        }
    }
}

void Loader::dispatch(int kind, int timestamp, std::string_view payload, std::uint64_t block_at) {
    const int streams = fobj_.number_streams;
    switch (kind) {
    case SUM_DATA:
        data_extents_.push_back(take_run(data_runs_, SUM_DATA, payload, timestamp, streams));
        return;
    case SUM_THRESH:
        events_.push_back(thresh_part(payload, timestamp, streams));
        return;
    case SUM_AVERAGE:
        if (options_.keep_averages)
            take_run(avg_runs_, SUM_AVERAGE, payload, timestamp, streams);
        return;
    case SUM_PERCENT:
        take_run(pct_runs_, SUM_PERCENT, payload, timestamp, streams + fobj_.has_total_in_percent);
        return;
    case SUM_FREQ:
        events_.push_back(freq_part(payload, timestamp, streams));
        return;
    case SUM_SCALE:
        events_.push_back(scale_part(payload, timestamp, streams));
        return;
    case SUM_MODE:
        events_.push_back(mode_part(payload, timestamp));
        return;
    case SUM_MARK:
        events_.push_back(mark_part(payload, timestamp));
        return;
    case SUM_SITE: {
        SiteParts parts = site_part(payload, timestamp, fobj_.number_lowpass);
        if (parts.site)
            events_.push_back(std::move(*parts.site));
        events_.push_back(std::move(parts.mode));
        return;
    }
    case SUM_PERIOD: {
        const PeriodContext period_ctx{streams, fobj_.number_lowpass, ctx_.version,
                                       ctx_.formatstring, &ctx_.allsitelist};
        if (auto per = period_part(payload, timestamp, period_ctx))
            accept_period(std::move(*per));
        return;
    }
    case SUM_PERIPH:
        if (fobj_.number_periph != 0)
            take_run(periph_runs_, SUM_PERIPH, payload, timestamp, fobj_.number_periph);
        return;
    case SUM_ZSCORE: {
        ZscoreParts parts = zscore_part(payload, timestamp, ctx_.version);
        if (parts.run) {
            trace("zscore kind " + std::to_string(parts.kind) + " values " +
                  std::to_string(parts.run->width));
            parts.run->type = SUM_ZSCORE;
            if (options_.keep_records)
                fobj_.zscore.push_back(std::move(*parts.run));
            fobj_.zscore_kind = parts.kind;
        }
        return;
    }
    case SUM_MISC:
        fobj_.misc.push_back(misc_part(payload, options_.print_level));
        return;
    default:
        trace("*****Invalid format code " + filename_ + " " + std::to_string(block_at) + " " +
              std::to_string(kind));
    }
}

// A block of per-second records of `width` values: with the records kept, decoded and added to
// `runs` as `kind`; else only checked as decoding would check it. Either way, where it lies.
RunExtent Loader::take_run(std::vector<DataSeg>& runs, int kind, std::string_view payload,
                           int timestamp, int width) {
    if (!options_.keep_records)
        return data_extent(payload, timestamp, width);
    DataSeg& run = runs.emplace_back(data_part(payload, timestamp, width));
    run.type = kind;
    return {run.start, run.end, run.records()};
}

void Loader::accept_period(Per per) {
    if (fobj_.per.size() >= static_cast<std::size_t>(MAX_PERIODS))
        return;
    if (!fobj_.per.empty() && fobj_.per.back().start == per.start)
        return;
    per.period_number = static_cast<int>(fobj_.per.size()) + 1;
    if (per.end > PERIOD_END_MAX) {
        trace("Readjust pe.end " + std::to_string(per.period_number) + " " +
              std::to_string(per.end));
        per.end = PERIOD_END_MAX;
    }
    if (per.start > PERIOD_START_MAX) {
        trace("Readjust pe.start " + std::to_string(per.period_number) + " " +
              std::to_string(per.start));
        per.start = PERIOD_START_MAX;
    }
    fobj_.per.push_back(std::move(per));
    const Per& accepted = fobj_.per.back();
    EventSeg begin(SUM_PERIOD);
    begin.start = accepted.start;
    begin.type_name = "BEGIN";
    begin.period = fobj_.per.size() - 1;
    EventSeg end(SUM_PERIOD);
    end.start = accepted.end;
    end.type_name = "END";
    end.period = fobj_.per.size() - 1;
    end.overall_reward = accepted.overall_reward;
    events_.push_back(std::move(begin));
    events_.push_back(std::move(end));
}

std::optional<Failure> Loader::finish() {
    if (data_extents_.empty())
        return Failure{SumFailure::no_data, "data length = 0"};
    const std::size_t seconds = merged_records(data_extents_);
    if (options_.keep_records)
        fobj_.seg = combine_possible_segments(data_runs_);
    if (seconds < static_cast<std::size_t>(MIN_SECONDS))
        return Failure{SumFailure::too_short, "*****data length below 3", false};
    if (!pct_runs_.empty())
        fobj_.pct = combine_possible_segments(pct_runs_);
    if (!avg_runs_.empty())
        fobj_.avg = combine_possible_segments(avg_runs_);
    if (!periph_runs_.empty())
        fobj_.periph = combine_possible_segments(periph_runs_);
    fobj_.events = collapse_events(events_);
    fobj_.number_periods = static_cast<int>(fobj_.per.size());
    fobj_.number_seconds = static_cast<int>(seconds);
    if (!ctx_.allsitelist.empty())
        fobj_.sitelist.assign(ctx_.allsitelist.begin(), ctx_.allsitelist.end());
    return std::nullopt;
}

SumLoad load(std::istream& in, const std::string& filename, LoadOptions options) {
    // With the repaired sizes most files walk cleanly, and then those sizes are the ones the look
    // ahead would choose: it is needed only when that walk did not end cleanly, in a second pass.
    // With a print level one pass looks ahead, so that nothing is printed twice.
    if (options.print_level != 0)
        return Loader(in, filename, options, WrappedSizes::looked_ahead).run();
    const std::streampos start = in.tellg();
    Loader repaired(in, filename, options, WrappedSizes::repaired);
    SumLoad loaded = repaired.run();
    if (!repaired.sizes_need_checking())
        return loaded;
    in.clear();
    in.seekg(start);
    return Loader(in, filename, options, WrappedSizes::looked_ahead).run();
}

} // namespace

SumLoad load_sum_file(std::istream& in, bool details, int prt, const std::string& filename,
                      std::uint64_t baseposition) {
    return load(
        in, filename,
        {.keep_averages = details, .keep_records = true, .print_level = prt, .base = baseposition});
}

SumLoad load_sum_outline(std::istream& in, const std::string& filename) {
    return load(in, filename,
                {.keep_averages = false, .keep_records = false, .print_level = 0, .base = 0});
}

std::optional<SumFile> get_sum_file_fd(std::istream& in, bool details, int prt,
                                       const std::string& filename, std::uint64_t baseposition) {
    return load_sum_file(in, details, prt, filename, baseposition).session;
}

SumLoad load_sum_file(const std::string& filename, bool details, int prt) {
    // Positioned reads through a window keep the walk at one read call per 64 KiB, and only a
    // regular file is opened: a FIFO or device named like a summary is "unable to open".
    platform::FileInput in(filename);
    if (!in.is_open()) {
        const std::string message = "*****unable to open " + filename;
        if (prt)
            std::cout << message << '\n';
        return {std::nullopt, message, SumFailure::cannot_open};
    }
    return load_sum_file(in, details, prt, filename, 0);
}

std::optional<SumFile> get_sum_file(const std::string& filename, bool details, int prt) {
    return load_sum_file(filename, details, prt).session;
}

} // namespace summary

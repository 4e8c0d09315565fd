#include "edf/annotations.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace edf {

namespace {

// The bytes a TAL gives their meaning: 20 ends an onset or a text, 21 starts a duration, 0 ends
// the TAL.
constexpr char TEXT_END = '\x14';
constexpr char DURATION_START = '\x15';
constexpr char TAL_END = '\0';

// "+onset[\x15duration]\x14text\x14\x00"
std::string tal(const Annotation& annotation) {
    std::string out(1, annotation.onset < 0 ? '-' : '+');
    out += seconds_text(annotation.onset);
    if (annotation.duration) {
        out += DURATION_START;
        out += seconds_text(*annotation.duration);
    }
    out += TEXT_END;
    out += annotation_text(annotation.text);
    out += TEXT_END;
    out += TAL_END;
    return out;
}

// A record's first TAL, which says when the record starts: "+start\x14\x14\x00".
std::string timekeeping_tal(std::uint64_t start) {
    std::string out = "+";
    out += std::to_string(start);
    out += TEXT_END;
    out += TEXT_END;
    out += TAL_END;
    return out;
}

// The record that covers `onset`: [r x seconds, (r + 1) x seconds), kept within the file.
std::uint64_t record_of(double onset, std::uint64_t records, std::uint32_t seconds) {
    if (!(onset > 0))
        return 0;
    const double estimate = std::floor(onset / seconds);
    if (estimate >= static_cast<double>(records))
        return records - 1;
    // The division may round onto the next record's start: the starts themselves decide.
    auto record = static_cast<std::uint64_t>(estimate);
    if (static_cast<double>(record) * seconds > onset)
        --record;
    else if (static_cast<double>(record + 1) * seconds <= onset)
        ++record;
    return std::min(record, records - 1);
}

} // namespace

std::string annotation_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127)
            out += c;
    }
    return out;
}

std::string seconds_text(double seconds) {
    char text[400]; // any double in fixed form with 8 decimals fits
    const auto written =
        std::to_chars(text, text + sizeof text, std::fabs(seconds), std::chars_format::fixed, 8);
    std::string out(text, written.ptr);
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.')
        out.pop_back();
    return out;
}

AnnotationRecords::AnnotationRecords(const std::vector<Annotation>& annotations,
                                     std::uint64_t records, std::uint32_t seconds)
    : seconds_(seconds) {
    std::vector<const Annotation*> by_onset;
    for (const auto& annotation : annotations)
        by_onset.push_back(&annotation);
    std::stable_sort(by_onset.begin(), by_onset.end(),
                     [](const Annotation* a, const Annotation* b) { return a->onset < b->onset; });
    // The record of an onset never falls as the onset grows, so these are in record order too.
    for (const Annotation* annotation : by_onset)
        placed_.push_back({record_of(annotation->onset, records, seconds), tal(*annotation)});

    // The last record's time-keeping entry is the longest of the records without annotations.
    fullest_ = timekeeping_tal((records - 1) * seconds).size();
    for (std::size_t i = 0; i < placed_.size();) {
        const std::uint64_t record = placed_[i].record;
        std::size_t bytes = timekeeping_tal(record * seconds).size();
        for (; i < placed_.size() && placed_[i].record == record; ++i)
            bytes += placed_[i].tal.size();
        fullest_ = std::max(fullest_, bytes);
    }
}

void AnnotationRecords::append_record(std::string& out, std::uint64_t record, std::size_t size) {
    const std::size_t start = out.size();
    out += timekeeping_tal(record * seconds_);
    for (; next_ < placed_.size() && placed_[next_].record == record; ++next_)
        out += placed_[next_].tal;
    out.resize(start + size, TAL_END);
}

} // namespace edf

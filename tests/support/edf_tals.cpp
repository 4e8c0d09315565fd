/*
 * Walks an EDF+ file's bytes directly to pull out the annotation lists (TALs) of each data record.
 * record_tals loads the whole file, reads the signal and record counts, then adds up the signals'
 * sizes to learn how long a record is and where the annotation bytes sit in it. Each record's
 * slice goes to parse_tals, which moves one shared position forward through text_until. Any
 * failure along the way gives nothing for the whole file, so a caller does not get a partial list.
 */
#include "edf_tals.hpp"

#include "tempfolder.hpp"

#include <charconv>

namespace testsupport {

namespace {

// The header's fields: 256 bytes for the file, then each signal field for all ns signals.
constexpr std::size_t RECORDS_AT = 236;
constexpr std::size_t SIGNALS_AT = 252;
constexpr std::size_t FILE_HEADER = 256;
// These widths add up to 216 bytes per signal. With 2 signals the sample counts start at 256 + 2 *
// 216 = 688, the second one 8 bytes later.
constexpr std::size_t BEFORE_SAMPLES = 16 + 80 + 8 + 8 + 8 + 8 + 8 + 80; // label .. prefiltering

// The whole number in the blank-padded field at `offset`.
std::optional<long long> number_at(const std::string& bytes, std::size_t offset,
                                   std::size_t width) {
    if (offset + width > bytes.size())
        return std::nullopt;
    const char* first = bytes.data() + offset;
    const char* last = first + width;
    // Only trailing blanks are dropped. A field of blanks alone becomes an empty range, which
    // from_chars refuses, so it gives nothing rather than 0.
    while (last != first && last[-1] == ' ')
        --last;
    long long value = 0;
    const auto parsed = std::from_chars(first, last, value);
    if (parsed.ec != std::errc() || parsed.ptr != last)
        return std::nullopt;
    return value;
}

// The text from `at` to the next byte `end` or `other`, `at` then on that byte.
std::string text_until(std::string_view area, std::size_t& at, char end, char other) {
    const std::size_t start = at;
    while (at < area.size() && area[at] != end && area[at] != other)
        ++at;
    return std::string(area.substr(start, at - start));
}

// The TALs of one record's annotation bytes.
std::optional<std::vector<RecordTal>> parse_tals(std::string_view area) {
    std::vector<RecordTal> tals;
    std::size_t at = 0;
    while (at < area.size() && area[at] != '\0') {
        RecordTal tal;
        tal.onset = text_until(area, at, '\x14', '\x15');
        if (at < area.size() && area[at] == '\x15') {
            ++at;
            tal.duration = text_until(area, at, '\x14', '\x14');
        }
        if (at == area.size())
            return std::nullopt;
        ++at; // the 20 after the onset
        // The body runs at least once, so a TAL with an empty text still gets one entry: "+0", 20,
        // 20, 0 gives onset "+0" and a single empty text.
        do {
            tal.texts.push_back(text_until(area, at, '\x14', '\x14'));
            if (at == area.size())
                return std::nullopt;
            ++at;
        } while (at < area.size() && area[at] != '\0');
        if (at == area.size())
            return std::nullopt;
        ++at; // the TAL's closing 0
        tals.push_back(std::move(tal));
    }
    return tals;
}

} // namespace

std::optional<std::vector<std::vector<RecordTal>>> record_tals(const std::string& path) {
    const auto bytes = read_file(path);
    if (!bytes)
        return std::nullopt;
    const auto signals = number_at(*bytes, SIGNALS_AT, 4);
    const auto records = number_at(*bytes, RECORDS_AT, 8);
    if (!signals || !records || *signals <= 0 || *records < 0)
        return std::nullopt;
    const auto ns = static_cast<std::size_t>(*signals);
    const std::size_t header = FILE_HEADER * (ns + 1);
    std::size_t record_size = 0, annotation_at = 0, annotation_size = 0;
    bool found = false;
    for (std::size_t i = 0; i < ns; ++i) {
        const auto samples = number_at(*bytes, FILE_HEADER + ns * BEFORE_SAMPLES + 8 * i, 8);
        if (!samples || *samples < 0 || FILE_HEADER + 16 * (i + 1) > bytes->size())
            return std::nullopt;
        const auto size = static_cast<std::size_t>(*samples) * 2;
        if (!found && bytes->compare(FILE_HEADER + 16 * i, 16, "EDF Annotations ") == 0) {
            found = true;
            // The sizes summed so far are the offset of this signal within a record. After one
            // signal of 256 samples, at 2 bytes each, it is 512. Only the first annotation signal
            // is taken.
            annotation_at = record_size;
            annotation_size = size;
        }
        record_size += size;
    }
    const auto count = static_cast<std::size_t>(*records);
    // The size must match exactly, so that every record slice below lies inside the file. A
    // cut-off file or one with extra bytes gives nothing.
    if (!found || header + count * record_size != bytes->size())
        return std::nullopt;
    std::vector<std::vector<RecordTal>> out;
    for (std::size_t r = 0; r < count; ++r) {
        const std::string_view area(bytes->data() + header + r * record_size + annotation_at,
                                    annotation_size);
        auto tals = parse_tals(area);
        if (!tals)
            return std::nullopt;
        out.push_back(std::move(*tals));
    }
    return out;
}

} // namespace testsupport

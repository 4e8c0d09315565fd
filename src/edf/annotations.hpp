// The "EDF Annotations" signal: in every data record a list of TALs (time-stamped annotation
// lists), the first the record's time-keeping entry, then the annotations whose onset the record
// covers, the rest of the signal NUL bytes.
#pragma once

#include "edf/edf.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace edf {

// Seconds as a TAL writes them: up to 8 decimals, trailing zeros dropped, a whole number
// without a point ("3", "12.5", "0.00390625"). Multiples of 1/256 s come out exactly.
std::string seconds_text(double seconds);

// An annotation's text as the file holds it: without the bytes a TAL reserves (0, 20, 21) and
// the other control bytes.
std::string annotation_text(const std::string& text);

// The annotations of a file, each placed in its record and kept as its TAL, in onset order.
// Each record's bytes are made only when it is written, so memory holds the annotations and
// never a padded copy per record.
class AnnotationRecords {
  public:
    // `annotations` have finite onsets and durations that are finite and not negative. Each goes
    // into the record that covers its onset: one before the first record into the first, one
    // past the last into the last.
    AnnotationRecords(const std::vector<Annotation>& annotations, std::uint64_t records,
                      std::uint32_t seconds);

    // The bytes of the fullest record's TALs, its time-keeping entry included.
    std::size_t fullest() const { return fullest_; }

    // Appends the TALs of record `record`, then NUL bytes up to `size` in all. Records are asked
    // for in order, each once.
    void append_record(std::string& out, std::uint64_t record, std::size_t size);

  private:
    struct Placed {
        std::uint64_t record;
        std::string tal;
    };
    std::vector<Placed> placed_; // by record, then onset
    std::size_t next_ = 0;       // the first not yet written
    std::uint32_t seconds_;
    std::size_t fullest_ = 0;
};

} // namespace edf

// The size of a block whose 16-bit size may have wrapped (versions below 114): the repair by the
// file-minutes estimate, and the choice among the sizes S + k x 65536 by where each one leads.
// Used by the loader only.
#pragma once

#include "summary/header.hpp"

#include <cstdint>
#include <istream>
#include <optional>
#include <unordered_map>
#include <vector>

namespace summary {

// Whether a block of `kind` in a file of `version` may carry a size that lost its 65536 steps:
// DATA, AVERAGE and PERCENT blocks below 114.
bool has_wrapped_size(int kind, int version);

// Whether `kind` is a segment kind the loader knows.
bool is_segment_kind(int kind);

// The block size repair of versions below 114: candidates S, S + 65536, ... are tried against
// `minutes`, the file-minutes estimate. Below 108 the answer is one step below the first
// candidate that implies more minutes than the file holds; 108 to 112 repair PERCENT blocks only
// and keep that candidate.
std::int64_t repaired_size(std::int64_t size, int kind, int version, std::uint64_t minutes);

// Chooses the size of a block whose 16-bit size may have wrapped by looking where each candidate
// size leads. The minutes estimate alone can be wrong both ways: a long session whose sizes did
// not wrap gets 65536 added past the end of the file, and below 108 a size that alone implies
// more minutes than the estimate is taken one step below the header's length. After a wrong size
// the walk reads payload bytes as block heads. So: of the sizes S + k x 65536 that keep the block
// in the file, the repaired one is kept when the rest of the file walks cleanly from its end,
// else the smallest one from which it does; when none does, the repaired one, as before.
//
// The rest walks cleanly from an offset that is the end of the file, that holds a head of size 0,
// or that holds a head of a known kind whose size (chosen by the same rule where it may have
// wrapped) keeps it in the file and ends where the rest walks cleanly again. Answers are kept per
// offset, so each block head is read once; the walk uses a stack of its own, never recursion, as a
// file may hold any number of blocks.
class SizeChooser {
  public:
    // `end`: the offset where the file ends; `minutes`: its file-minutes estimate.
    SizeChooser(std::istream& in, std::uint64_t end, int version, std::uint64_t minutes)
        : in_(in), end_(end), version_(version), minutes_(minutes) {}

    // The size of the block at `at` whose head stores `stored`; the stream is left where it was.
    std::int64_t size_of(std::uint64_t at, std::int64_t stored, int kind);

  private:
    // A block waiting for the answer of where its sizes lead: the next size to try.
    struct Pending {
        std::uint64_t at;
        std::vector<std::int64_t> sizes;
        std::size_t next = 0;
    };

    std::vector<std::int64_t> candidates(std::uint64_t at, std::int64_t stored, int kind) const;
    std::optional<BlockHead> head_at(std::uint64_t at);
    std::optional<bool> settled(std::uint64_t at, std::vector<Pending>& open);
    bool walks_cleanly(std::uint64_t from);

    std::istream& in_;
    std::uint64_t end_;
    int version_;
    std::uint64_t minutes_;
    std::unordered_map<std::uint64_t, bool> clean_;
};

} // namespace summary

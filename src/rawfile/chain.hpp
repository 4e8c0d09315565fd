// Block chains: the data blocks of a channel, the amplitude streams and the control blocks of a
// raw file are each a chain of blocks linked by absolute offsets. One walker follows them all, so
// the rule on a damaged chain lives in one place: a head that cannot be read cuts the chain short,
// an offset already passed makes it loop back, and either ends the walk. Each caller decides what
// it gives back for a chain that ended so.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string_view>

namespace rawfile {

// The head a chain's blocks start with: a data block head (DBFMT, 14 bytes; channel data and
// amplitude streams) or a control block head (8 bytes).
enum class ChainKind { data, control };

// One block as the walker found it.
struct ChainBlock {
    std::uint32_t offset = 0; // where the block's head starts
    std::uint32_t length = 0; // as stored: the block's length, head included
    std::uint32_t next = 0;   // the next block's offset, 0 for the last block
    std::string_view head;    // the head's bytes, for callers that decode more of it
};

// How a walk ended.
enum class ChainEnd {
    last_block, // a block whose next offset is 0 (or no first block at all)
    stopped,    // the visitor ended the walk
    cut_short,  // a head could not be read: its offset lies past the file's end, or the file ends
                // inside it
    loops_back, // a next offset leads back to a block the walk has passed
};

// Called with each block, the file standing just after its head; false ends the walk.
using ChainVisitor = std::function<bool(const ChainBlock& block)>;

// Follows the chain from `first`, handing each block to `visit` in chain order. Every offset
// passed is remembered, so a walk ends on any file, however its offsets are laid.
ChainEnd walk_chain(std::istream& in, std::uint32_t first, ChainKind kind,
                    const ChainVisitor& visit);

} // namespace rawfile

// Block chains: the data blocks of a channel, the amplitude streams and the control blocks of a
// raw file are each a chain of blocks linked by absolute offsets. One walker follows them all, so
// the rule on a damaged chain lives in one place: a head that cannot be read cuts the chain short,
// an offset already passed makes it loop back, and either ends the walk. Each caller decides what
// it gives back for a chain that ended so. A second walker goes through the records of one
// control block, with the same division of work.
#pragma once

#include "rawfile/layout.hpp"

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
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

// One record of a control block as the record walker found it.
struct RecordAt {
    std::uint64_t offset = 0; // where its 16-byte head starts
    std::uint64_t end = 0;    // where the next record starts: past the head, or past the whole
                              // record when it is longer than its head
    ControlRecordHead head;
};

// How a walk over the records of one control block ended.
enum class RecordsEnd {
    block_end,   // the records' lengths added up to the block's length (or past it)
    zero_length, // a record of length 0: it ends the whole chain, not only its block
    stopped,     // the visitor ended the walk
    cut_short,   // a record head could not be read
};

struct RecordsWalk {
    RecordsEnd end = RecordsEnd::block_end;
    // block_end: where the record after the last one would start; otherwise the offset of the
    // record the walk ended on (the zero-length one, the unread one, the one the visitor stopped).
    std::uint64_t at = 0;
};

// Called with each record, the file standing just after its head; false ends the walk.
using RecordVisitor = std::function<bool(const RecordAt& record)>;

// Walks the records of the control block `block` (as walk_chain hands it over) back to back from
// just after the block's 8-byte head. Each record counts its stored length towards the block's
// and takes at least its 16-byte head in the file, so a record shorter than its head still moves
// the walk on; the walk goes on while the counted lengths stay below the block's length, so the
// last record may reach past the block's end. Each record's head is read at its own offset,
// whatever the visitor read.
RecordsWalk walk_records(std::istream& in, const ChainBlock& block, const RecordVisitor& visit);

// A record's payload, the file standing just after its head: the head's 8 data bytes and the
// `length - 16` bytes that follow the head; nothing when the file ends first.
std::optional<std::string> read_payload(std::istream& in, const ControlRecordHead& head);

// What is wrong with a block of a data chain (channel data or an amplitude stream), judged
// against the file it lies in.
enum class BlockFault {
    none,
    cut_short,  // its head could not be read
    loops_back, // it is a block the walk had passed
    empty,      // its length is 0
    too_short,  // its length is below the 14 bytes of its head
    past_end,   // its sample area reaches past the end of the file
};

// The fault of `block` in a file of `file_size` bytes: none, empty, too_short or past_end.
BlockFault data_block_fault(const ChainBlock& block, std::uint64_t file_size);

// The fault a walk that ended so has met: cut_short, loops_back, or none.
BlockFault fault_of(ChainEnd end);

// A fault in the words a failure message gives it, after the name of the chain: "a block head
// lies past the end of the file", ...; empty for none.
std::string fault_words(BlockFault fault);

// What a data chain holds, every block checked: the values of all its blocks ((length - 14) / 2
// each), or the first fault and the position in the chain of the block that has it.
struct DataChain {
    std::uint64_t values = 0;
    BlockFault fault = BlockFault::none;
    std::size_t faulty_block = 0; // 0 = the first block
};

// Walks the data chain from `first` (0: no blocks) through its last block, reading block heads
// only.
DataChain check_data_chain(std::istream& in, std::uint32_t first, std::uint64_t file_size);

// Hands `take` the stretches of the file (offset, bytes) that hold values `from` to
// `from + count - 1` of the data chain at `first`, in chain order, one stretch per block, the
// file left where `take` leaves it; stops once they are handed over or `take` answers false.
// Returns the number of values handed over: fewer when the chain ends first.
using StretchTaker = std::function<bool(std::uint64_t offset, std::uint64_t bytes)>;
std::uint64_t take_values(std::istream& in, std::uint32_t first, std::uint64_t from,
                          std::uint64_t count, const StretchTaker& take);

} // namespace rawfile

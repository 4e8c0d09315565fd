#include "rawfile/chain.hpp"

#include "rawfile/layout.hpp"

#include <algorithm>
#include <set>

namespace rawfile {

namespace {

// The length and next offset of a head of `kind`, decoded from its bytes.
void decode_head(ChainKind kind, ChainBlock& block) {
    if (kind == ChainKind::data) {
        const DBFMT head = *unpack_dbfmt(block.head);
        block.length = head.length;
        block.next = head.nextoffset;
    } else {
        const ControlBlockHead head = *unpack_hctl(block.head);
        block.length = head.length;
        block.next = head.next;
    }
}

} // namespace

ChainEnd walk_chain(std::istream& in, std::uint32_t first, ChainKind kind,
                    const ChainVisitor& visit) {
    const std::size_t head_size = kind == ChainKind::data ? DBFMT_SIZE : HCTL_SIZE;
    std::set<std::uint32_t> passed;
    for (std::uint32_t offset = first; offset != 0;) {
        if (!passed.insert(offset).second)
            return ChainEnd::loops_back;
        const auto head = seek(in, offset) ? read_exact(in, head_size) : std::nullopt;
        if (!head)
            return ChainEnd::cut_short;
        ChainBlock block;
        block.offset = offset;
        block.head = *head;
        decode_head(kind, block);
        if (!visit(block))
            return ChainEnd::stopped;
        offset = block.next;
    }
    return ChainEnd::last_block;
}

RecordsWalk walk_records(std::istream& in, const ChainBlock& block, const RecordVisitor& visit) {
    std::uint64_t at = std::uint64_t{block.offset} + HCTL_SIZE;
    for (std::uint64_t counted = HCTL_SIZE; counted < block.length;) {
        const auto buf = seek(in, at) ? read_exact(in, HCB_SIZE) : std::nullopt;
        if (!buf)
            return {RecordsEnd::cut_short, at};
        RecordAt record;
        record.offset = at;
        record.head = *unpack_hcb(*buf);
        if (record.head.length == 0)
            return {RecordsEnd::zero_length, at};
        record.end = at + std::max<std::uint64_t>(HCB_SIZE, record.head.length);
        if (!visit(record))
            return {RecordsEnd::stopped, at};
        at = record.end;
        counted += record.head.length;
    }
    return {RecordsEnd::block_end, at};
}

std::optional<std::string> read_payload(std::istream& in, const ControlRecordHead& head) {
    std::string payload = head.data;
    if (head.length > HCB_SIZE) {
        const auto rest = read_exact(in, head.length - HCB_SIZE);
        if (!rest)
            return std::nullopt;
        payload += *rest;
    }
    return payload;
}

BlockFault data_block_fault(const ChainBlock& block, std::uint64_t file_size) {
    if (block.length == 0)
        return BlockFault::empty;
    if (block.length < DBFMT_SIZE)
        return BlockFault::too_short;
    if (std::uint64_t{block.offset} + block.length > file_size)
        return BlockFault::past_end;
    return BlockFault::none;
}

BlockFault fault_of(ChainEnd end) {
    if (end == ChainEnd::cut_short)
        return BlockFault::cut_short;
    if (end == ChainEnd::loops_back)
        return BlockFault::loops_back;
    return BlockFault::none;
}

std::string fault_words(BlockFault fault) {
    switch (fault) {
    case BlockFault::cut_short:
        return "a block head lies past the end of the file";
    case BlockFault::loops_back:
        return "the chain leads back to a block it passed";
    case BlockFault::empty:
    case BlockFault::too_short:
        return "a block is shorter than its 14-byte head";
    case BlockFault::past_end:
        return "a block reaches past the end of the file";
    case BlockFault::none:
        break;
    }
    return {};
}

DataChain check_data_chain(std::istream& in, std::uint32_t first, std::uint64_t file_size) {
    DataChain chain;
    std::size_t blocks = 0;
    const ChainEnd end = walk_chain(in, first, ChainKind::data, [&](const ChainBlock& block) {
        chain.fault = data_block_fault(block, file_size);
        if (chain.fault != BlockFault::none)
            return false;
        chain.values += (block.length - DBFMT_SIZE) / 2;
        ++blocks;
        return true;
    });
    if (fault_of(end) != BlockFault::none)
        chain.fault = fault_of(end);
    chain.faulty_block = blocks;
    return chain;
}

std::uint64_t take_values(std::istream& in, std::uint32_t first, std::uint64_t from,
                          std::uint64_t count, const StretchTaker& take) {
    const std::uint64_t end = from + count;
    std::uint64_t passed = 0; // values of the blocks before this one
    std::uint64_t taken = 0;
    walk_chain(in, first, ChainKind::data, [&](const ChainBlock& block) {
        if (taken == count || block.length < DBFMT_SIZE)
            return false;
        const std::uint64_t values = (block.length - DBFMT_SIZE) / 2;
        const std::uint64_t start = std::max(from, passed);
        const std::uint64_t stop = std::min(end, passed + values);
        if (start < stop) {
            const std::uint64_t area = std::uint64_t{block.offset} + DBFMT_SIZE;
            if (!take(area + 2 * (start - passed), 2 * (stop - start)))
                return false;
            taken += stop - start;
        }
        passed += values;
        return taken < count;
    });
    return taken;
}

} // namespace rawfile

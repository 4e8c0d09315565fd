#include "rawfile/chain.hpp"

#include "rawfile/layout.hpp"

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

} // namespace rawfile

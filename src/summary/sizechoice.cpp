// Block sizes of versions below 114: the repair by the minutes estimate and the look ahead.
#include "summary/sizechoice.hpp"
#include "summary/records.hpp"

#include <algorithm>
#include <string>

namespace summary {

// Works out how far a block reaches when its stored size may have lost multiples of 65536. size_of
// tries the candidates in order and asks walks_cleanly whether the blocks behind each one lead to
// a good end. That walk has settled judge one offset at a time, which either answers or stacks the
// block as open. Answers stay in clean_ across calls, so a chooser serves one file only.
bool has_wrapped_size(int kind, int version) {
    return version < 114 && (kind == SUM_DATA || kind == SUM_AVERAGE || kind == SUM_PERCENT);
}

bool is_segment_kind(int kind) {
    return (kind >= SUM_DATA && kind <= SUM_ZSCORE) || kind == SUM_MISC;
}

std::int64_t repaired_size(std::int64_t size, int kind, int version, std::uint64_t minutes) {
    const auto held = static_cast<std::int64_t>(minutes);
    const bool repair = (held > 45 && version < 108) || (held > 95 && kind == SUM_PERCENT);
    if (!repair)
        return size;
    // With version 106 and 120 minutes, a stored 10000 implies 16 minutes and grows to 75536,
    // which implies 125 and ends the loop; the step back then returns 10000. A PERCENT block of
    // version 110 keeps 75536.
    while (held >= (size - 6) / 600)
        size += 65536;
    if (version < 108)
        size -= 65536;
    return size;
}

std::int64_t SizeChooser::size_of(std::uint64_t at, std::int64_t stored, int kind) {
    const std::streampos resume = in_.tellg();
    std::int64_t chosen = repaired_size(stored, kind, version_, minutes_);
    for (const std::int64_t size : candidates(at, stored, kind))
        if (walks_cleanly(at + static_cast<std::uint64_t>(size))) {
            chosen = size;
            break;
        }
    // seekg fails while a fail bit is set, and a short read in the walk may have left one.
    in_.clear();
    in_.seekg(resume);
    return chosen;
}

// The sizes a block at `at` may have, the repaired one first, then ascending.
std::vector<std::int64_t> SizeChooser::candidates(std::uint64_t at, std::int64_t stored,
                                                  int kind) const {
    const auto header_length = static_cast<std::int64_t>(block_header_length(version_));
    const auto room = static_cast<std::int64_t>(end_ - std::min(end_, at));
    // The lower bound makes the walk move forward at every step, so it cannot circle; the upper
    // one keeps the next offset within the file.
    auto fits = [&](std::int64_t size) { return size >= header_length && size <= room; };
    std::vector<std::int64_t> sizes;
    if (!has_wrapped_size(kind, version_)) {
        if (fits(stored))
            sizes.push_back(stored);
        return sizes;
    }
    const std::int64_t repaired = repaired_size(stored, kind, version_, minutes_);
    if (fits(repaired))
        sizes.push_back(repaired);
    for (std::int64_t size = stored; size <= room; size += 65536)
        if (size != repaired && fits(size))
            sizes.push_back(size);
    return sizes;
}

std::optional<BlockHead> SizeChooser::head_at(std::uint64_t at) {
    const std::size_t length = block_header_length(version_);
    // Testing at > end_ first keeps the unsigned subtraction from wrapping.
    if (at > end_ || end_ - at < length)
        return std::nullopt;
    std::string raw(length, '\0');
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(at));
    in_.read(raw.data(), static_cast<std::streamsize>(length));
    if (static_cast<std::size_t>(in_.gcount()) < length)
        return std::nullopt;
    return unpack_block_head(raw, version_);
}

// The answer at `at` when it needs no look further on; else the block there, still open.
std::optional<bool> SizeChooser::settled(std::uint64_t at, std::vector<Pending>& open) {
    if (const auto known = clean_.find(at); known != clean_.end())
        return known->second;
    std::optional<bool> answer;
    const std::optional<BlockHead> head = at == end_ ? std::nullopt : head_at(at);
    if (at == end_)
        answer = true;
    else if (!head || !is_segment_kind(head->kind))
        answer = head && head->size == 0;
    else if (head->size == 0)
        answer = true;
    if (answer) {
        clean_[at] = *answer;
        return answer;
    }
    open.push_back({at, candidates(at, head->size, head->kind)});
    return std::nullopt;
}

bool SizeChooser::walks_cleanly(std::uint64_t from) {
    std::vector<Pending> open;
    if (const auto answer = settled(from, open))
        return *answer;
    while (!open.empty()) {
        Pending& block = open.back();
        // The block below keeps its `next`, so it tries the same size again, finds false in clean_
        // and then moves on. A block without a fitting size comes here on its first turn.
        if (block.next == block.sizes.size()) {
            clean_[block.at] = false; // no size of this block leads on cleanly
            open.pop_back();
            continue;
        }
        const std::uint64_t to = block.at + static_cast<std::uint64_t>(block.sizes[block.next]);
        // settled may grow `open` and so invalidate `block`. That happens only when it gives no
        // answer, and the loop then fetches the top afresh; after an answer `block` is still good.
        const std::optional<bool> answer = settled(to, open);
        if (!answer)
            continue; // the block at `to` is open now, on top
        if (*answer) {
            // Each open block's current size leads to the one above it: all walk cleanly.
            for (const Pending& waiting : open)
                clean_[waiting.at] = true;
            break;
        }
        ++block.next;
    }
    return clean_.at(from);
}

} // namespace summary

// Decoding the client index takes memory in proportion to the file: at most four bytes per byte
// of input and a megabyte beyond the index it returns, whatever the bytes are. Hostile files made
// of one code repeated once cost dozens of bytes per byte. This program counts every allocation
// made through operator new, so it runs alone.
#include "clients/indexform.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> live{0}, peak{0};

} // namespace

// Every allocation carries its size in front of it, so that delete can count it off.
void* operator new(std::size_t size) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block)
        throw std::bad_alloc();
    *block = size;
    const std::size_t now = live += size;
    for (std::size_t seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void operator delete(void* pointer) noexcept {
    if (!pointer)
        return;
    auto* block =
        reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
    live -= *block;
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace {

using clients::ClientIndex;
using clients::IndexEntry;

struct Measured {
    bool decoded = false;
    std::size_t peak = 0;   // the most held at once during decoding, beyond what was held before
    std::size_t result = 0; // what the returned index holds
};

Measured measure(const std::string& bytes) {
    const std::size_t before = live;
    peak = before;
    auto decoded = clients::decode_index(bytes);
    Measured m;
    m.decoded = decoded.index.has_value();
    m.peak = peak - before;
    m.result = live - before;
    return m;
}

std::string repeated(const std::string& head, const std::string& unit, std::size_t size) {
    std::string out = head;
    out.reserve(size);
    while (out.size() + unit.size() <= size)
        out += unit;
    return out;
}

ClientIndex many_clients(int count) {
    ClientIndex index;
    const char* codes[] = {"SMR", "AT", "EXP"};
    for (int i = 0; i < count; ++i) {
        const std::string id = "C" + std::to_string(100000 + i);
        index[id] = IndexEntry{
            id, "Client " + std::to_string(i), "18DJQFAEBVM7P34V1QFJLESCBL", {codes[i % 3]}};
    }
    return index;
}

} // namespace

TEST(IndexMemory, HostileFilesStayWithinFourBytesPerByteAndAMegabyte) {
    constexpr std::size_t SIZE = 8 << 20;
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"marks", repeated("", "(", SIZE)},
        {"empty lists", repeated("", "]", SIZE)},
        {"empty mappings", repeated("", "}", SIZE)},
        {"empty texts", repeated("", std::string("U\0", 2), SIZE)},
        {"records of nothing", repeated("", "(t", SIZE)},
        {"fetches", repeated("]q\x01", "h\x01", SIZE)},
        {"appends of fetches", repeated("]q\x01",
                                        "h\x01"
                                        "a",
                                        SIZE)},
        {"far memo numbers", repeated("]", "r\xff\xff\xff\x0f", SIZE)},
        {"rising memo numbers", repeated("]", "r\x00\x01\x00\x00", SIZE)},
        {"stores", repeated("]", "q\x05", SIZE)},
    };
    for (const Case& c : cases) {
        const Measured m = measure(c.bytes);
        EXPECT_LE(m.peak - m.result, 4 * c.bytes.size() + (1 << 20)) << c.what;
        EXPECT_FALSE(m.decoded) << c.what;
    }
}

// The suite's own writer: a large index decodes, and its working memory stays within the bound.
TEST(IndexMemory, AGenuineLargeIndexDecodesWithinTheBound) {
    const std::string bytes = clients::encode_index(many_clients(50000));
    const Measured m = measure(bytes);
    EXPECT_TRUE(m.decoded);
    EXPECT_LE(m.peak - m.result, 4 * bytes.size() + (1 << 20));
}

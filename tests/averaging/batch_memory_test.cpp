// A file whose averaging runs out of memory gets a failure line that says so, and the batch goes
// on with the others, on one thread or several. This program refuses the allocations above a
// size made through operator new while a test asks it to, so it runs alone.
#include "averaging/averaging.hpp"
#include "synth/rawbuilder.hpp"
#include "synth/sumbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <sstream>

namespace {

std::atomic<std::size_t> refuse_above{std::numeric_limits<std::size_t>::max()};

} // namespace

void* operator new(std::size_t size) {
    if (size > refuse_above.load())
        throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

// The other forms go through the one above, so that every block is freed as it was taken (a
// sanitizer checks that).
void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
    return operator new(size, nothrow);
}

void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer) noexcept { std::free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { std::free(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { std::free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { std::free(pointer); }

namespace {

using averaging::DataStatus;
using averaging::FileReport;
using Lines = std::vector<std::string>;

// Allocations above `bytes` are refused while it lives.
struct MemoryCap {
    explicit MemoryCap(std::size_t bytes) { refuse_above = bytes; }
    ~MemoryCap() { refuse_above = std::numeric_limits<std::size_t>::max(); }
};

// A session of 20 seconds with one period; with `note` a mark of that text, which the summary
// reader takes in as one block.
std::string summary(const std::string& note = {}) {
    synth::sum::SumBuilder sum;
    sum.add(summary::SUM_THRESH, 0, synth::sum::thresh_payload({6000, 6100, 6200, 6300, 6400}));
    sum.add(summary::SUM_DATA, 0,
            synth::sum::data_payload(synth::sum::Records(20, std::vector<std::int16_t>(5, 1000))));
    if (!note.empty())
        sum.add(summary::SUM_MARK, 5, synth::sum::mark_payload(note));
    synth::sum::Period period;
    period.delta_time = 3;
    period.streams.resize(5);
    sum.add(summary::SUM_PERIOD, 1, synth::sum::period_payload(118, period));
    return sum.bytes();
}

// Raw files A, B and C; B's summary holds a mark of 2 MiB, so that its load alone needs a block of
// memory that large.
struct Batch {
    testsupport::TempFolder folder;
    std::vector<std::string> paths;

    Batch() {
        synth::RawContent content;
        const std::vector<std::int16_t> frames(20 * 256, 1000);
        content.streams = {frames, frames, std::vector<std::int16_t>(20 * 256, 800),
                           std::vector<std::int16_t>(20 * 256, 400)};
        const std::string raw = synth::build_raw(content).bytes;
        for (const std::string name : {"A", "B", "C"}) {
            paths.push_back(folder / (name + ".RAW"));
            testsupport::write_file(paths.back(), raw);
            testsupport::write_file(folder / (name + ".SUM"),
                                    summary(name == "B" ? std::string(2 << 20, 'x') : ""));
        }
    }
};

Lines out_of_memory(const std::string& path) { return {path, "****out of memory"}; }

} // namespace

TEST(BatchRunOutOfMemory, TheFileThatRanOutFailsAloneAndTheOthersAreAveraged) {
    const Batch batch;
    const std::vector<FileReport> whole = averaging::do_lst(batch.paths, 0);
    for (const FileReport& report : whole)
        ASSERT_EQ(report.status, DataStatus::averaged) << report.path;
    for (const int jobs : {1, 3}) {
        std::ostringstream diag;
        std::vector<FileReport> reports;
        {
            const MemoryCap cap(1 << 20);
            reports = averaging::do_lst(batch.paths, 0, diag, nullptr, jobs);
        }
        ASSERT_EQ(reports.size(), 3u);
        EXPECT_EQ(reports[1].status, DataStatus::out_of_memory) << jobs;
        EXPECT_EQ(reports[1].lines, out_of_memory(batch.paths[1])) << jobs;
        for (const std::size_t i : {0u, 2u}) {
            EXPECT_EQ(reports[i].status, DataStatus::averaged) << jobs;
            EXPECT_EQ(reports[i].lines, whole[i].lines) << jobs;
        }
        EXPECT_EQ(diag.str(), "") << jobs;
    }
}

// A file read keeps a window of 64 KiB. Refused, it must fail the file as out of memory, not read
// as a file that ended there ("****no extra data", "****bad SUM file").
TEST(BatchRunOutOfMemory, AReadWindowThatCannotBeHadIsNoShortFile) {
    const Batch batch;
    for (const int jobs : {1, 3}) {
        std::vector<FileReport> reports;
        {
            const MemoryCap cap(40000);
            reports = averaging::do_lst(batch.paths, 0, std::cerr, nullptr, jobs);
        }
        ASSERT_EQ(reports.size(), 3u);
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].status, DataStatus::out_of_memory) << jobs;
            EXPECT_EQ(reports[i].lines, out_of_memory(batch.paths[i])) << jobs;
        }
    }
}

// Fuzz target over the trimmed-copy writer: the input is the old recording. Each run makes
// copies of a few ranges in a scratch folder, reads each copy back and removes it. The old file
// must come out unchanged; a copy that was made must read back whole (every channel and the
// control chain); and a failed trim must leave nothing in the folder.
#include "rawfile/rawlist.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The scratch folder of this process, removed at its end.
struct Scratch {
    fs::path folder =
        fs::temp_directory_path() / ("tamrel-trim-fuzz-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(folder); }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the copy at `path` reads back: its control chain, and every channel the header counts
// that has blocks.
bool reads_back(const fs::path& path) {
    std::ifstream copy(path, std::ios::binary);
    if (!rawfile::rawcb(copy).ok())
        return false;
    const auto channels = rawfile::field_number(rawfile::rawheaderfield(copy, "NUMBERCHANNELS"));
    if (!channels)
        return false;
    for (std::uint32_t channel = 0; channel < *channels; ++channel) {
        const auto outcome = rawfile::rawread(copy, static_cast<int>(channel)).outcome;
        if (outcome != rawfile::RawReadOutcome::ok && outcome != rawfile::RawReadOutcome::no_data)
            return false;
    }
    return true;
}

bool only_old_left(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    const fs::path& folder = scratch.folder;
    const fs::path oldpath = folder / "old.RAW";
    const fs::path newpath = folder / "new.RAW";
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(oldpath, std::ios::binary | std::ios::trunc);
        out << input;
    }
    const auto check = [&](const rawfile::WriteResult& result) {
        if (result.ok()) {
            if (!reads_back(newpath))
                std::abort(); // the copy was made but cannot be read
            fs::remove(newpath);
        }
        if (!only_old_left(folder))
            std::abort(); // a failed trim left its copy or a temporary file behind
    };
    const struct {
        std::optional<std::uint32_t> first;
        std::uint32_t last;
    } ranges[] = {{std::nullopt, 0}, {0, 0},     {1, 2},
                  {100, 199},        {1, 70000}, {4000000000u, 4000000001u}};
    for (const auto& range : ranges)
        check(rawfile::MakeRawPartial(newpath.string(), oldpath.string(), range.first, range.last));
    check(rawfile::make_raw_partial_seconds(newpath.string(), oldpath.string(), 0, 1));
    if (read_all(oldpath) != input)
        std::abort(); // the old file was changed
    return 0;
}

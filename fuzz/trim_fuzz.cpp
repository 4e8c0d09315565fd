// Fuzz target over the trimmed-copy writer: the input is the old recording. Each run makes
// copies of a few sample ranges in a scratch folder, reads each copy's channels back and removes
// it. The old file must come out unchanged, and a failed trim must leave no copy.
#include "rawfile/rawlist.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    const std::uint32_t ranges[][2] = {{0, 0}, {100, 199}, {1, 70000}, {4000000000u, 4000000001u}};
    for (const auto& range : ranges) {
        const rawfile::WriteResult code =
            rawfile::MakeRawPartial(newpath.string(), oldpath.string(), range[0], range[1]);
        if (code == rawfile::WRITE_OK) {
            std::ifstream copy(newpath, std::ios::binary);
            for (int channel = 0; channel < 3; ++channel)
                rawfile::rawreadvalues(copy, channel);
        } else if (code != rawfile::WRITE_CANNOT_COPY && fs::exists(newpath)) {
            std::abort(); // a failed trim left its copy behind
        }
        std::error_code ignored;
        fs::remove(newpath, ignored);
    }
    if (read_all(oldpath) != input)
        std::abort(); // the old file was changed
    return 0;
}

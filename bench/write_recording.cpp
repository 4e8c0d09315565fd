// write_recording DIR MINUTES: writes a recording with EEG channels and amplitude streams,
// MINUTES long, into DIR as REC<MINUTES>.RAW with its summary REC<MINUTES>.SUM and prints the
// raw file's path, for timing the trimmed copy and the EDF+ export (bench/trim_vs_cp.sh,
// bench/edf_vs_cp.sh).
#include "longsession.hpp"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: write_recording DIR MINUTES\n";
        return 2;
    }
    const int minutes = std::stoi(argv[2]);
    std::filesystem::create_directories(argv[1]);
    std::cout
        << bench::write_recording(argv[1], "REC" + std::to_string(minutes), minutes * 60).string()
        << '\n';
    return 0;
}

// write_sessions DIR COUNT MINUTES [tiled]: writes COUNT sessions of MINUTES minutes into DIR
// (S0001.RAW and S0001.SUM, ...) and prints their raw files' paths, for timing batches and
// session lengths of whole processes (bench/whole_process.sh). With "tiled" the periods cover
// the same share of every length (bench::Periods::tiled).
#include "longsession.hpp"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const bool tiled = argc == 5 && std::string(argv[4]) == "tiled";
    if (argc != 4 && !tiled) {
        std::cerr << "usage: write_sessions DIR COUNT MINUTES [tiled]\n";
        return 2;
    }
    const int count = std::stoi(argv[2]);
    const int minutes = std::stoi(argv[3]);
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    // The sessions are alike: the first is written, the others copied from it.
    const auto first =
        bench::write_session(folder, "S0001", minutes * 60,
                             tiled ? bench::Periods::tiled : bench::Periods::five_minutes);
    std::cout << first.string() << '\n';
    for (int i = 2; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "S%04d", i);
        const auto raw = folder / (std::string(name) + ".RAW");
        std::filesystem::copy_file(first, raw);
        std::filesystem::copy_file(folder / "S0001.SUM", folder / (std::string(name) + ".SUM"));
        std::cout << raw.string() << '\n';
    }
    return 0;
}

// write_sessions DIR COUNT MINUTES: writes COUNT sessions of MINUTES minutes into DIR (S0001.RAW
// and S0001.SUM, ...) and prints their raw files' paths, for timing batches of whole processes
// (bench/whole_process.sh).
#include "longsession.hpp"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: write_sessions DIR COUNT MINUTES\n";
        return 2;
    }
    const int count = std::stoi(argv[2]);
    const int minutes = std::stoi(argv[3]);
    std::filesystem::create_directories(argv[1]);
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "S%04d", i);
        std::cout << bench::write_session(argv[1], name, minutes * 60).string() << '\n';
    }
    return 0;
}

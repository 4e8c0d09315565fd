// write_long_session DIR: writes the benchmark's 90-minute session into DIR, for timing whole
// processes (bench/report_vs_cat.sh).
#include "longsession.hpp"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_long_session DIR\n";
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    std::cout << bench::write_long_session(argv[1]).string() << '\n';
    return 0;
}

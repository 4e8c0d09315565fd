// The smallest C++ program that prints a line, built with the project's flags: the floor that
// `tamrel-avg --version` is timed against.
#include <iostream>

int main() {
    std::cout << "hello\n";
    return 0;
}

// Runs one of the project's programs as a user would, for end-to-end tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
    int status = -1;    // exit status, or -1 when the program did not exit normally
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs `program` with `args`, no standard input, in the current environment. With `seconds`, a
// program still running after that long is ended (status -1), so a hang fails its test quickly.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args = {},
                       unsigned seconds = 0);

// The same, with `in_child` run in the new process just before the program starts, where it may
// set limits, change the user or point a standard stream elsewhere.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       unsigned seconds, const std::function<void()>& in_child);

// Starts `program` with `args`, no standard input and its output thrown away, with the stop
// signals' default actions whatever the test runner set, and returns its process id without
// waiting for it: for tests that stop a program part-way.
int start_program(const std::string& program, const std::vector<std::string>& args);

} // namespace testsupport

/*
 * Starts other programs with fork and execv, either waiting for the result or leaving them
 * running. run_program sends the child's output and errors to files in a scratch folder and reads
 * them back once the child has ended. start_program returns at once, and both end in exec_program
 * on the child's side.
 */
#include "run_program.hpp"

#include "tempfolder.hpp"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// In a child process: becomes `program`, or ends with status 127.
[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be flushed a second time here.
    _exit(127);
}

} // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       unsigned seconds) {
    return run_program(program, args, seconds, [] {});
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       unsigned seconds, const std::function<void()>& in_child) {
    // Files, unlike pipes, cannot fill up and block the child while the parent sits in waitpid.
    // The folder must outlive the reads below.
    TempFolder scratch;
    const std::string out = scratch / "out", err = scratch / "err";
    ProgramRun run;
    const pid_t child = fork();
    if (child == 0) {
        const int in_fd = open("/dev/null", O_RDONLY);
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        if (seconds != 0)
            alarm(seconds); // kept across exec: SIGALRM ends the program
        // Runs after the redirections and the alarm, so that it can override them.
        in_child();
        exec_program(program, args);
    }
    int wstatus = 0;
    // A child ended by a signal, the alarm's included, fails WIFEXITED and leaves status at -1.
    if (child > 0 && waitpid(child, &wstatus, 0) == child && WIFEXITED(wstatus))
        run.status = WEXITSTATUS(wstatus);
    run.output = read_file(out).value_or("");
    run.errors = read_file(err).value_or("");
    return run;
}

int start_program(const std::string& program, const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        // Ignored signals and the blocked mask survive exec, so both are reset here; otherwise the
        // program might not react to a stop signal.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        exec_program(program, args);
    }
    // The caller has to wait for this process itself; the value is -1 when fork failed.
    return child;
}

} // namespace testsupport

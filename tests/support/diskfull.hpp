// Running work on a "full disk": a forked child whose files may not grow past 8 bytes. Unlike a
// read-only folder, this limit also holds for root, so the tests keep their meaning in CI.
#pragma once

#include <csignal>
#include <functional>
#include <iostream>
#include <optional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// The exit status of `work` (0 to 255) run in such a child, its standard error silenced; nothing
// when the child did not exit normally.
inline std::optional<int> on_full_disk(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == -1)
        return std::nullopt;
    if (child == 0) {
        // A write past the limit fails with EFBIG instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8, 8};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::cerr.rdbuf(nullptr);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

} // namespace testsupport

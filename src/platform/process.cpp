#include "platform/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform {

void fail_writes_past_size_limit() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int close_standard_output() {
    if (std::fflush(stdout) != 0)
        return errno;
#ifdef _WIN32
    const int closed = _close(1);
#else
    const int closed = ::close(1);
#endif
    return closed == 0 ? 0 : errno;
}

} // namespace platform

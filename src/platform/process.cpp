#include "platform/process.hpp"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

void fail_writes_past_size_limit() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void keep_freed_memory() {
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
#endif
}

void use_c_numbers() { std::setlocale(LC_NUMERIC, "C"); }

Result close_standard_output() {
    if (std::fflush(stdout) != 0)
        return not_done(Outcome::failed, std::generic_category().message(errno));
#ifdef _WIN32
    const int closed = _close(1);
#else
    const int closed = ::close(1);
#endif
    if (closed != 0)
        return not_done(Outcome::failed, std::generic_category().message(errno));
    return {};
}

} // namespace platform

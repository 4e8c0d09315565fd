#include "platform/process.hpp"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sched.h>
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

void limit_allocator_arenas(int arenas) {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, arenas);
#else
    (void)arenas;
#endif
}

int usable_cores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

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

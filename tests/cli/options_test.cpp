#include "cli/options.hpp"

#include <gtest/gtest.h>

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

// The default number of jobs is the processors the process may run on, which `taskset` or a
// container may narrow, not those the machine has.
TEST(Cores, AreTheProcessorsTheProcessMayRunOn) {
#ifdef __linux__
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(cli::cores(), CPU_COUNT(&all));
    int pinned = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            pinned = cli::cores();
    }).join();
    EXPECT_EQ(pinned, 1);
#else
    GTEST_SKIP() << "the affinity is read on Linux only";
#endif
}

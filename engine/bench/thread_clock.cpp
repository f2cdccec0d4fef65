/*
 * Reads the calling thread's CPU clock, folding seconds and nanoseconds into one double.
 */
#include "thread_clock.h"

#include <ctime>

namespace vr::bench {

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace vr::bench

/*
 * Measures elapsed seconds as the current clock reading minus the one stored by reset, through two
 * function pointers that all timers share. After set_test_clocks changes a clock, a running timer
 * needs a reset, as its stored start came from the old clock.
 */
#include "ut/ut_timer.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

double real_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double cpu_now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

UT_TIMER::Clock cpu_clock = cpu_now;
UT_TIMER::Clock real_clock = real_now;

} // namespace

void UT_TIMER::reset() {
    cpu_start_ = cpu_clock();
    real_start_ = real_clock();
}

double UT_TIMER::get_delta_cpu() const {
    return cpu_clock() - cpu_start_;
}

double UT_TIMER::get_delta_real() const {
    return real_clock() - real_start_;
}

const char* UT_TIMER::asciitime(double seconds, AsciiType) {
    static char ring[8][64];
    static unsigned next = 0;
    // Calls 0 to 7 fill slots 0 to 7; call 8 overwrites slot 0.
    char* text = ring[next++ % 8];
    std::snprintf(text, sizeof ring[0], "%.3f s", seconds);
    return text;
}

void UT_TIMER::set_test_clocks(Clock cpu, Clock real) {
    cpu_clock = cpu ? cpu : cpu_now;
    real_clock = real ? real : real_now;
}

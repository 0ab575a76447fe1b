// UT_TIMER: measures CPU and real time from its last reset.
#pragma once

class UT_TIMER {
public:
    // Text kinds of asciitime: 0 gives the seconds with three decimals and " s".
    using AsciiType = int;

    // A clock reading in seconds.
    using Clock = double (*)();

    UT_TIMER() { reset(); }

    // Starts the measurement now.
    void reset();
    // Seconds since the last reset, on the process CPU clock and a monotonic clock.
    double get_delta_cpu() const;
    double get_delta_real() const;

    // The time as text. The result lies in a ring of eight buffers, so it stays
    // valid for at least the next seven calls.
    static const char* asciitime(double seconds, AsciiType kind);

    // Replaces both clocks (null restores the real ones); for tests.
    static void set_test_clocks(Clock cpu, Clock real);

private:
    double cpu_start_ = 0;
    double real_start_ = 0;
};

// Clocks that tests set by hand, for UT_TIMER::set_test_clocks.
#pragma once

namespace fake_clock {

inline double cpu = 0;
inline double real = 0;
inline double read_cpu() {
    return cpu;
}
inline double read_real() {
    return real;
}

} // namespace fake_clock

// Simulation fixtures: frags of a kind whose simulation the test controls (output
// may-values, weak drive, boot cycling, library pins with bidirectional pins;
// sim_nugget.h), and a log of every simulate call.
#pragma once

#include <string>
#include <vector>

#include "cct_fixture.h"

// Every call of a SIM_NUGGET's simulate slot, by frag name, in order.
inline std::vector<std::string>& sim_log() {
    static std::vector<std::string> log;
    return log;
}

// What a SIM_NUGGET drives on each output.
enum class SimMode {
    Fixed, // the may-values in `fixed`
    Buf,   // input 0's signal as it is (a floating input makes the output 0 or 1)
    Inv,   // the complement of input 0's signal
    And,   // three-valued AND of every input's signal
};

// A value set: which of 0, 1 and Z may occur.
struct MAY {
    bool v0 = true, v1 = true, z = false;
};
inline const MAY MAY_0{true, false, false};
inline const MAY MAY_1{false, true, false};
inline const MAY MAY_01{true, true, false};
inline const MAY MAY_Z{false, false, true};

inline MAY may_of(const MM_SIG* s) {
    return {!s->is_never_0(), !s->is_never_1(), !s->is_never_Z()};
}

// May-values a test gives a signal directly.
void set_may(CctFixture& fx, MM_SIG* s, MAY may);

class SIM_NUGGET;

// A circuit fixture that builds simulation frags.
struct SimFixture : CctFixture {
    SimFixture() { sim_log().clear(); }

    SIM_NUGGET* nugget_of(MM_FRAG* f);

    MM_FRAG* sim_frag(const char* name, unsigned short n_in, unsigned short n_out,
                      SimMode mode = SimMode::Fixed, signed char weak0 = 0, signed char weak1 = 0);
    // A driver that may put exactly the values of `may` on its output.
    MM_FRAG* driver(const char* name, MAY may, signed char weak0 = 0, signed char weak1 = 0);
    void set_out(MM_FRAG* f, MAY may, int i = 0);
    // A sink whose input is observed: a frag whose output is on a no_clip signal.
    MM_FRAG* sink(const char* name, MM_SIG* s);
    // The simulation frag reports its model's trimming exception.
    void set_funky(MM_FRAG* f);
    static std::string flags(const MM_SIG* s) {
        std::string t;
        if (!s->is_never_0())
            t += "0";
        if (!s->is_never_1())
            t += "1";
        if (!s->is_never_Z())
            t += "Z";
        return t;
    }
    bool is_pulled(MM_SIG* s);
};

// Frames of the simulation's work stack. Each frame is one activation of a
// forward or backward step (of a signal, or of the pins of one frag) and holds
// the cursor of the walk it is in, so that pushing a callee frame and resuming
// the caller afterwards visits signals and frags in depth-first order without
// recursion on the call stack.
#pragma once

#include <cstdint>

#include "basmmwalk.h"

class MM_FRAG;
class MM_PIN;
class MM_SIG;

// The output pin that shares input pin `in`'s library pin (a bidirectional or
// direction-less pin split in two halves), or null when there is none.
MM_PIN* find_bi_partner(MM_FRAG* frag, MM_PIN* in);

struct MM_SIM_FRAME {
    enum class Step : unsigned char {
        SigForward,   // deduce_sig_forward(_limit) of sig
        SigBackward,  // deduce_sig_backward(_limit) of sig
        FragForward,  // forward steps on the signals of frag's output pins
        FragBackward, // backward steps on the signals of frag's input pins
        LoadsForward, // deduce_frag_forward on the frag of each load pin of sig
    };
    // Where a signal step is; a frag step only walks its pins.
    enum class Walk : unsigned char {
        Start,         // nothing done yet
        DriveBackward, // drive pins of sig: backward steps of their frags
        LoadForward,   // load pins of sig: forward steps of their frags
    };

    MM_SIM_FRAME(Step step, MM_SIG* sig, MM_FRAG* frag, bool with_backward, bool limited,
                 std::int32_t depth)
        : step(step), sig(sig), frag(frag), with_backward(with_backward), limited(limited),
          depth(depth) {}
    MM_SIM_FRAME(const MM_SIM_FRAME&) = delete;
    MM_SIM_FRAME& operator=(const MM_SIM_FRAME&) = delete;

    Step step;
    Walk walk = Walk::Start;
    bool changed = false; // the signal's marks changed (forward step)
    MM_SIG* sig;
    MM_FRAG* frag;
    bool with_backward;
    bool limited;           // depth counts down to 0, where the step stops
    std::int32_t depth;     // depth of this step (limited) or of the callees (frag steps)
    MM_CURSOR<MM_PIN> pins; // the current walk over one pin list
};

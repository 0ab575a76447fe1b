// The tie-off pass: cell inputs that the model says must see a constant when
// left unconnected are driven by constant signals.
#pragma once

#include <cstdint>

#include "basmatask.h"

class MM_CCT;
class MM_DOODLE_CCT;
class MM_FRAG;
class MM_PIN;

// `tie_off <cct_tag>`: rewrites every frag with a dangling tied input.
class MA_TIE_OFF_TASK : public MA_TASK {
public:
    const char* get_name() override { return "tie_off"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    // Wraps the frag (or its annotation group) in a complex frag, redraws it in a doodle
    // with constant tables on the dangling tied pins, swaps that back in and trims the
    // tables into constant signals.
    void tie_frag(MM_CCT* cct, MM_FRAG* frag);
    // A constant table in the doodle driving the pin, which is toggled when invert is
    // set: the pin then sees is_1, complemented when invert is set, whatever inversion
    // it had before. Returns the table. Its name and its signal's carry a suffix when the
    // circuit or the doodle already holds them.
    MM_FRAG* tie_pin(MM_DOODLE_CCT* doodle, MM_FRAG* frag, MM_PIN* pin, signed char is_1,
                     signed char invert);

    std::int32_t cct_tag_ = 0;
    // The circuit of the rewrite under way: the names of the tie-off must be free in it.
    MM_CCT* cct_ = nullptr;
};

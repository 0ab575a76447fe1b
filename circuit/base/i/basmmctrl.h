// The control token of the circuit text dump: the values a signal or an
// output pin can take, in the order 0, 1, Z, written together.
#pragma once

#include "ut/ut_str.h"

struct MM_CONTROL {
    signed char never_0;
    signed char never_1;
    signed char never_Z;
};

// The token of the three never flags; null when all three are set.
inline const char* mm_control_token(MM_CONTROL c) {
    static const char* const tokens[8] = {"01Z", "01", "0Z", "0", "1Z", "1", "Z", nullptr};
    return tokens[(c.never_0 ? 4 : 0) | (c.never_1 ? 2 : 0) | (c.never_Z ? 1 : 0)];
}

// The flags of a control token; false for a token that is none.
inline bool mm_read_control(const char* token, MM_CONTROL& c) {
    for (int bits = 0; bits < 7; ++bits) {
        MM_CONTROL candidate{(bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0};
        if (UT_STR::Compare(token, mm_control_token(candidate)) == 0) {
            c = candidate;
            return true;
        }
    }
    return false;
}

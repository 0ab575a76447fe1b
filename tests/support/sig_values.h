// The values a signal may take after a simulation, as a short text for assertions.
#pragma once

#include <string>

#include "basmmsig.h"

namespace kor_test {

// "0", "1", "Z" for each value that may occur, in that order.
inline std::string may_values(const MM_SIG* s) {
    std::string t;
    t += s->is_never_0() ? "" : "0";
    t += s->is_never_1() ? "" : "1";
    t += s->is_never_Z() ? "" : "Z";
    return t;
}

} // namespace kor_test

// UT_ASSERT: a broken invariant is a fatal message naming the unit, line and expression.
#pragma once

#include "port/port_msg.h"

namespace ut_detail {
// The unit's name: the file name without folders and extension.
consteval const char* unit_of(const char* file) {
    const char* base = file;
    for (const char* p = file; *p; ++p)
        if (*p == '/')
            base = p + 1;
    return base;
}
} // namespace ut_detail

#define UT_ASSERT(expr)                                                                            \
    ((expr) ? (void)0 : ut_assert_failed(ut_detail::unit_of(__FILE__), __LINE__, #expr))

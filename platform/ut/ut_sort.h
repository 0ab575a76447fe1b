// Stable in-place sort of fixed-width elements, so that the order of equal
// elements does not depend on the C library.
#pragma once

#include <cstddef>

class UT_SORT {
public:
    using CompareFunc = int (*)(const void* a, const void* b);

    // Sorts count elements of width bytes at base; cmp receives element addresses.
    static void qsort(void* base, std::size_t count, std::size_t width, CompareFunc cmp);
};

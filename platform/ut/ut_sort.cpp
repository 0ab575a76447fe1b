/*
 * Sorts pointers to the elements, then gathers the elements through a buffer and copies them back.
 * Elements move as raw bytes, so they must be trivially copyable.
 */
#include "ut/ut_sort.h"

#include <algorithm>
#include <cstring>
#include <vector>

void UT_SORT::qsort(void* base, std::size_t count, std::size_t width, CompareFunc cmp) {
    if (count < 2 || width == 0)
        return;
    char* bytes = static_cast<char*>(base);
    std::vector<const char*> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = bytes + i * width;
    // Elements stay put while cmp runs; only their pointers are reordered.
    std::stable_sort(order.begin(), order.end(),
                     [cmp](const char* a, const char* b) { return cmp(a, b) < 0; });
    std::vector<char> sorted(count * width);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(sorted.data() + i * width, order[i], width);
    std::memcpy(bytes, sorted.data(), sorted.size());
}

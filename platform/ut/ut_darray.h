// UT_DARRAY: a growable array of values, grown geometrically as items are
// appended. The generated pointer arrays (DARRAY_...) are instances of it.
#pragma once

#include <cstdint>
#include <vector>

#include "ut/ut_assert.h"

template <class T> class UT_DARRAY {
public:
    explicit UT_DARRAY(std::int32_t capacity) { items_.reserve(capacity > 0 ? capacity : 0); }
    UT_DARRAY(const UT_DARRAY&) = delete;
    UT_DARRAY& operator=(const UT_DARRAY&) = delete;

    std::int32_t get_capacity() const { return static_cast<std::int32_t>(items_.capacity()); }
    std::int32_t get_count() const { return static_cast<std::int32_t>(items_.size()); }
    void append(T item) { items_.push_back(item); }
    T get(std::int32_t i) const {
        UT_ASSERT(i >= 0 && i < get_count());
        return items_[static_cast<std::size_t>(i)];
    }
    void set(std::int32_t i, T item) {
        UT_ASSERT(i >= 0 && i < get_count());
        items_[static_cast<std::size_t>(i)] = item;
    }
    // Removes item i; the items after it move down one place, in order.
    void remove_at(std::int32_t i) {
        UT_ASSERT(i >= 0 && i < get_count());
        items_.erase(items_.begin() + i);
    }
    // Empties the array; its capacity stays.
    void remove_all() { items_.clear(); }

private:
    std::vector<T> items_;
};

// The growable lists of frags, signals and user LUT-map containers that the
// LUT-map units and their users pass around.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ut/ut_darray.h"

class LUT_INFO;
class MM_FRAG;
class MM_LUTMAP_CONTAINER;
class MM_SIG;

using DARRAY_FRAGS = UT_DARRAY<MM_FRAG*>;
using DARRAY_SIGS = UT_DARRAY<MM_SIG*>;
using DARRAY_LUTMAPS = UT_DARRAY<MM_LUTMAP_CONTAINER*>;
using DARRAY_LUT_PTR = UT_DARRAY<LUT_INFO*>;

// An array of owned copies of names, in the order they were appended; a null
// name stays null.
class DARRAY_NAME {
public:
    explicit DARRAY_NAME(std::int32_t capacity) { names_.reserve(capacity > 0 ? capacity : 0); }
    DARRAY_NAME(const DARRAY_NAME&) = delete;
    DARRAY_NAME& operator=(const DARRAY_NAME&) = delete;

    std::int32_t get_count() const { return static_cast<std::int32_t>(names_.size()); }
    void append(const char* name) {
        names_.push_back(name ? std::optional<std::string>(name) : std::nullopt);
    }
    const char* get(std::int32_t i) const {
        UT_ASSERT(i >= 0 && i < get_count());
        const std::optional<std::string>& name = names_[static_cast<std::size_t>(i)];
        return name ? name->c_str() : nullptr;
    }

private:
    std::vector<std::optional<std::string>> names_;
};

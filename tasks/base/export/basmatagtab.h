// A table with one entry per tag, for any 32-bit tag: tags from 0 up to the
// largest one in a dense array (within a bound set by the number of objects, so
// that one huge tag read from a dump costs no memory), the others, negative ones
// included, in a side map. Every entry starts as the value given for none.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

template <class T> class MA_TAG_TABLE {
public:
    // Room in the dense array for tags up to max_tag, at most 4 per object and
    // 1024 beyond.
    MA_TAG_TABLE(std::int64_t max_tag, std::int64_t num_objects, T none)
        : dense_(dense_size(max_tag, num_objects), none), none_(none) {}

    T get(std::int32_t tag) const {
        if (tag >= 0 && static_cast<std::size_t>(tag) < dense_.size())
            return dense_[static_cast<std::size_t>(tag)];
        if (side_.empty())
            return none_;
        auto it = side_.find(tag);
        return it == side_.end() ? none_ : it->second;
    }
    void set(std::int32_t tag, T value) {
        if (tag >= 0 && static_cast<std::size_t>(tag) < dense_.size())
            dense_[static_cast<std::size_t>(tag)] = value;
        else
            side_[tag] = value;
    }
    // Every entry back to none.
    void clear() {
        std::fill(dense_.begin(), dense_.end(), none_);
        side_.clear();
    }
    // Calls visit on every entry that is not none, in no particular order.
    template <class VISIT> void for_each_set(VISIT visit) const {
        for (const T& value : dense_)
            if (value != none_)
                visit(value);
        for (const auto& [tag, value] : side_)
            if (value != none_)
                visit(value);
    }

private:
    static std::size_t dense_size(std::int64_t max_tag, std::int64_t num_objects) {
        const std::int64_t bound = 4 * std::max<std::int64_t>(num_objects, 0) + 1024;
        return static_cast<std::size_t>(std::clamp<std::int64_t>(max_tag + 1, 0, bound));
    }

    std::vector<T> dense_;
    std::unordered_map<std::int32_t, T> side_;
    T none_;
};

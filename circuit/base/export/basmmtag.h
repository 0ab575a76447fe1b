// Tagged objects and the registry that finds them by tag. A registry remembers
// the largest tag ever added; new objects take the next one, so tags are never
// reused.
#pragma once

#include <cstdint>

#include "ut/ut_hash.h"

class MM_TAGGED {
public:
    virtual ~MM_TAGGED() = default;
    std::int32_t get_tag() const { return tag_; }

protected:
    MM_TAGGED() = default;

    std::int32_t tag_ = 0; // set by each derived constructor
};

// Holds its objects without owning them.
class MM_TAG_HASH : public UT_HASH {
public:
    explicit MM_TAG_HASH(unsigned int buckets);
    ~MM_TAG_HASH() override = default;

    MM_TAGGED* find(std::int32_t tag);
    // Registers obj under its tag; a tag in use is fatal.
    void add(MM_TAGGED* obj);
    // Removes obj when it is the object registered under its tag; the mark stays.
    void remove(MM_TAGGED* obj);
    std::int32_t get_max_tag() const { return max_tag_; }
    // The tag of the next new object; fatal when the mark is the largest tag.
    std::int32_t get_next_tag() const;

protected:
    std::uintptr_t hash_func(void* key) override;
    int comp_func(void* key, void* item) override;

private:
    std::int32_t max_tag_ = 0;
};

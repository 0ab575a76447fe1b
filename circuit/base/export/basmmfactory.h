// The frag factory: turns logical blocks into frags and moves constraints
// between the design database and the circuit model. Factories are registered
// by tag; a device module may derive its own.
#pragma once

#include <cstdint>

#include "basmmtag.h"

class MM_CCT_NUGGET;

class MM_FACTORY : public MM_TAGGED {
public:
    MM_FACTORY();
    MM_FACTORY(const MM_FACTORY&) = delete;
    MM_FACTORY& operator=(const MM_FACTORY&) = delete;
    // Leaves the registry; a factory that still carries circuits is fatal.
    ~MM_FACTORY() override;

    static MM_FACTORY* find_factory_by_tag(std::int32_t tag);

    // Counts a circuit of this factory in or out.
    void link_cct(MM_CCT_NUGGET* nugget);
    void unlink_cct(MM_CCT_NUGGET* nugget);
    std::int32_t get_num_ccts() const { return num_ccts_; }

    // The pin lock that satisfies both, or null when they are incompatible.
    virtual const char* combine_pinlocks(const char* old_lock, const char* new_lock);

private:
    std::int32_t num_ccts_ = 0;
};

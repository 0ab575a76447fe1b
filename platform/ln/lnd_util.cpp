/*
 * Looks up child blocks, pins and properties by name in the netlist model, and writes properties
 * through the object's create_prop. The helpers keep no state, and a null block or object gives
 * null or 0. Name searches run in list order and stop at the first match.
 */
#include "ln/lnd_util.h"

#include <strings.h>

#include <cstring>

LN_BLOCK* Lnd_Util::find_blk(LN_BLOCK* parent, const char* name) {
    if (!parent || !name || !parent->children())
        return nullptr;
    // Only direct children are compared, so reaching a deeper block takes one call per level.
    for (LN_BLOCK* child : *parent->children())
        if (std::strcmp(child->get_name(), name) == 0)
            return child;
    return nullptr;
}

LN_PIN* Lnd_Util::find_pin(LN_BLOCK* block, const char* name, int nocase) {
    if (!block || !name)
        return nullptr;
    for (LN_PIN* pin : block->pins()) {
        bool same = nocase ? ::strcasecmp(pin->get_name(), name) == 0
                           : std::strcmp(pin->get_name(), name) == 0;
        if (same)
            return pin;
    }
    return nullptr;
}

const char* Lnd_Util::get_string_prop(LN_OBJECT* object, const char* name) {
    LN_PROPERTY* prop = object ? object->find_prop(name) : nullptr;
    const char* text = nullptr;
    // get_data fails for a property of another kind, so a long property of this name gives null
    // just as a missing one does.
    if (prop && prop->get_data(&text))
        return text;
    return nullptr;
}

LN_PROPERTY* Lnd_Util::set_prop(LN_OBJECT* object, const char* name) {
    return object ? object->create_prop(name, LN_PROP_BOOL) : nullptr;
}

LN_PROPERTY* Lnd_Util::replace_prop(LN_OBJECT* object, const char* name, const char* value) {
    return object ? object->create_prop(name, value, 1) : nullptr;
}

LN_PROPERTY* Lnd_Util::replace_prop(LN_OBJECT* object, const LN_PROPERTY* prop) {
    return object ? object->create_prop(prop, nullptr) : nullptr;
}

LN_PROPERTY* Lnd_Util::replace_prop(LN_OBJECT* object, const char* name, long value) {
    return object ? object->create_prop(name, value) : nullptr;
}

signed char Lnd_Util::check_physical_prop(LN_BLOCK* block, const char* name) {
    if (!block || block->get_kind() != LN_BLOCK::PHYSICAL)
        return 0;
    // The walk starts at the block itself; blocks above it are tested for the property alone,
    // whatever their kind.
    for (LN_BLOCK* b = block; b; b = b->get_parent())
        if (b->find_prop(name))
            return 1;
    return 0;
}

long Lnd_Util::scan_props(BLISTS_LN_PROPERTY* list, LN_BLOCK* block, void*) {
    long count = 0;
    // Counts list entries, not distinct names: a name listed twice that the block carries adds 2.
    if (list && block)
        for (const LN_PROPERTY* prop : list->items)
            count += block->find_prop(prop->get_name()) ? 1 : 0;
    return count;
}

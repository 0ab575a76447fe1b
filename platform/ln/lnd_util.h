// Helpers over the logical-netlist model: look-ups of blocks, pins and
// properties, and property writing.
#pragma once

#include "ln/ln.h"

class Lnd_Util {
public:
    // The child block of that name, or null.
    static LN_BLOCK* find_blk(LN_BLOCK* parent, const char* name);
    // The first pin of that name (ignoring case when nocase is not 0), or null.
    static LN_PIN* find_pin(LN_BLOCK* block, const char* name, int nocase);
    // The text of the string property, or null.
    static const char* get_string_prop(LN_OBJECT* object, const char* name);
    // A presence property of that name, which the object then has exactly once.
    static LN_PROPERTY* set_prop(LN_OBJECT* object, const char* name);
    // Replaces the property of that name, or adds it.
    static LN_PROPERTY* replace_prop(LN_OBJECT* object, const char* name, const char* value);
    static LN_PROPERTY* replace_prop(LN_OBJECT* object, const LN_PROPERTY* prop);
    static LN_PROPERTY* replace_prop(LN_OBJECT* object, const char* name, long value);
    // True when the block is physical and it, or a block above it, has the property.
    static signed char check_physical_prop(LN_BLOCK* block, const char* name);
    // How many properties of the list the block also carries by name.
    static long scan_props(BLISTS_LN_PROPERTY* list, LN_BLOCK* block, void*);
};

// Static helpers over the design database's primitive view that the factory,
// the import, the export and the report texts share.
#pragma once

#include "basmmtype.h"
#include "qdh_prim.h"
#include "qdm.h"
#include "qdm_property.h"

class LNW {
public:
    LNW() = delete;

    // Pin position meaning "no such pin".
    static constexpr unsigned short no_pin = 0xFFFF;

    // The i-th pin of the block (from 0); null when the block has i pins or fewer.
    static Qdm_Pin* get_pin(Qdm_Block* blk, unsigned short i) {
        Qdm_PinItr itr = blk->GetPinItr();
        unsigned short n = 0;
        for (Qdm_Pin* pin = itr.Next(); pin; pin = itr.Next(), ++n)
            if (n == i)
                return pin;
        return nullptr;
    }

    // The text of a string property, the interned first element of a string
    // list, or null (absent, empty list, another kind of property).
    static const char* get_string_prop(Qdm_Block* blk, const char* name) {
        const Qdm_Property* prop = blk->GetPropertyByName(name);
        if (!prop)
            return nullptr;
        if (prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING)
            return prop->GetStringValue();
        if (prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING_LIST)
            return MM_TYPE_CACHE::find_create_type(prop->GetStringAt(0));
        return nullptr;
    }

    // Position of the first pin whose name equals name ignoring case; no_pin when none.
    static unsigned short find_pin(Qdh_PrimBlock* blk, const char* name);

    // The i-th pin of the primitive as a client of the block's context; null when
    // the block has i pins or fewer.
    static Qdh_PrimPin* get_prim_pin(Qdh_PrimBlock* blk, unsigned short i);
    // Position of the n-th pin (from 0) of that primitive pin type; no_pin when there is none.
    static unsigned short get_prim_index(Qdh_PrimBlock* blk, Qdh_PrimPin::PRIMITIVE_TYPE type,
                                         unsigned short n);
};

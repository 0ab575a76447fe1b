// Helpers over the design database's primitive view.
#include "basmmlnwrap.h"

#include "qdh_prim.h"
#include "ut_str.h"

unsigned short LNW::find_pin(Qdh_PrimBlock* blk, const char* name) {
    Qdm_PinItr itr = blk->GetNativeQdmBlock()->GetPinItr();
    unsigned short n = 0;
    for (Qdm_Pin* pin = itr.Next(); pin; pin = itr.Next(), ++n)
        if (UT_STR::ICompare(pin->GetName(), name) == 0)
            return n;
    return no_pin;
}

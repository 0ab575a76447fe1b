// Helpers over the design database's primitive view.
#include "basmmlnwrap.h"

#include "port_msg.h"
#include "ut_str.h"

static const char KOR_UNIT[] = "basmmlnwrap";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmlnwrap_msg_init;

unsigned short LNW::find_pin(Qdh_PrimBlock* blk, const char* name) {
    Qdm_PinItr itr = blk->GetNativeQdmBlock()->GetPinItr();
    unsigned short n = 0;
    for (Qdm_Pin* pin = itr.Next(); pin; pin = itr.Next(), ++n)
        if (UT_STR::ICompare(pin->GetName(), name) == 0)
            return n;
    return no_pin;
}

Qdh_PrimPin* LNW::get_prim_pin(Qdh_PrimBlock* blk, unsigned short i) {
    Qdm_Pin* pin = get_pin(blk->GetNativeQdmBlock(), i);
    return pin ? QdmResolve(blk->GetContext(), pin) : nullptr;
}

unsigned short LNW::get_prim_index(Qdh_PrimBlock* blk, Qdh_PrimPin::PRIMITIVE_TYPE type,
                                   unsigned short n) {
    const Qdh_PrimPin* wanted = blk->GetPinItrByType(type).operator++(n);
    if (!wanted)
        return no_pin;
    const auto count = static_cast<unsigned short>(blk->GetNativeQdmBlock()->GetNumPins());
    unsigned short i = 0;
    while (i < count && get_prim_pin(blk, i) != wanted)
        ++i;
    if (i == count)
        KOR_MSG->issueFatal(2, "Already found logpin.\n");
    return i;
}

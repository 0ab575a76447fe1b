// The text that names a frag's logical block in messages, and the pad tests.
#include <string>

#include "basmmanno.h"
#include "basmmfrag.h"
#include "basmmlnwrap.h"
#include "basmmtype.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_str.h"
#include "ut/vorform.h"

static const char KOR_UNIT[] = "basmmfragtext";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmfragtext_msg_init;

namespace {

// Primitive types 0 to 19 are known; larger ones are not.
constexpr int prim_last_known = 19;
const char none_text[] = "<none>";

// The logical block a frag stands for: its annotation's first block, or the
// block it was made from when it has no annotation.
Qdh_PrimBlock* logical_block(const MM_FRAG* frag) {
    MM_ANNO* anno = frag->get_anno();
    if (!anno)
        return frag->get_orig_blk();
    return anno->get_root_logblk();
}

// The block itself or its nearest ancestor that the user can see; the block
// itself when none up to the top is marked.
Qdh_PrimBlock* user_visible(Qdh_PrimBlock* blk) {
    for (Qdh_PrimBlock* b = blk; b; b = b->GetParentBlock())
        if (b->GetPropertyByName("USER_VISIBLE"))
            return b;
    return blk;
}

const char* net_name(const Qdm_Signal* sig) {
    return sig && sig->GetNetwork() ? sig->GetNetwork()->survivor()->GetName() : none_text;
}

const char* prim_net_name(Qdh_PrimPin* pin) {
    if (!pin || !pin->GetSignal() || !pin->GetSignal()->GetNetwork())
        return none_text;
    return pin->GetSignal()->GetNetwork()->GetNativeQdmNetwork()->GetName();
}

const char* pin_net_name(Qdh_PrimBlock* blk, const char* pin_name) {
    Qdm_Pin* pin = LNW::get_pin(blk->GetNativeQdmBlock(), LNW::find_pin(blk, pin_name));
    return net_name(pin ? pin->GetSignal() : nullptr);
}

// The first output pin, by index, that has a signal.
const char* first_output_net_name(Qdm_Block* blk) {
    Qdm_PinItr itr = blk->GetPinItr();
    for (Qdm_Pin* pin = itr.Next(); pin; pin = itr.Next()) {
        if (pin->GetDirection() == Qdm_Pin::PIN_OUTPUT && pin->GetSignal())
            return net_name(pin->GetSignal());
    }
    return none_text;
}

// " (output signal=NET)", or with a second named signal when one is given.
void append_signals(std::string& text, const char* first_label, const char* first,
                    const char* second_label = nullptr, const char* second = nullptr) {
    text.append(" (").append(first_label).append(" signal=").append(first);
    if (second_label)
        text.append(", ").append(second_label).append(" signal=").append(second);
    text.append(")");
}

void append_prim_suffix(std::string& text, Qdh_PrimBlock* blk) {
    int type = blk->GetPrimType();
    if (type > prim_last_known)
        KOR_MSG->issueFatal(2, "Unknown Qdh_PrimBlock primitive type encountered.\n");
    if (type == Qdh_PrimBlock::PRIM_PAD)
        append_signals(text, "pad", prim_net_name(blk->GetPinByType(Qdh_PrimPin::PIN_PAD)));
    else if (type == Qdh_PrimBlock::PRIM_TBUF)
        append_signals(text, "output", prim_net_name(blk->GetPinByType(Qdh_PrimPin::PIN_OUTPUT)),
                       "enable", prim_net_name(blk->GetPinByType(Qdh_PrimPin::PIN_ENABLE)));
    else
        append_signals(text, "output", prim_net_name(blk->GetPinByType(Qdh_PrimPin::PIN_OUTPUT)));
}

bool is_type(const char* type, const char* wanted) {
    return type && UT_STR::ICompare(type, wanted) == 0;
}

void append_library_suffix(std::string& text, Qdh_PrimBlock* blk, const char* type) {
    if (is_type(type, "FMAP") || is_type(type, "HMAP") || is_type(type, "F5MAP")) {
        append_signals(text, "output", pin_net_name(blk, "O"));
        return;
    }
    const char* out = first_output_net_name(blk->GetNativeQdmBlock());
    if (is_type(type, "WAND"))
        append_signals(text, "output", out, "input", pin_net_name(blk, "I"));
    else
        append_signals(text, "output", out);
}

} // namespace

const char* MM_FRAG::formatblk(signed char user_visible_block) const {
    Qdh_PrimBlock* blk = logical_block(this);
    if (!blk) {
        const char* name = get_name();
        return name && *name ? name : "Unknown";
    }
    Qdh_PrimBlock* described = user_visible_block ? user_visible(blk) : blk;
    Qdm_Block* native = described->GetNativeQdmBlock();
    const char* type = LNW::get_string_prop(native, "TYPE");
    const char* name = described->GetParentBlock()
                           ? MM_TYPE_CACHE::find_create_type(native->GetHierName().c_str())
                           : native->GetName();
    // Assembled in a growable text: a long name is reported whole.
    std::string text;
    if (type)
        text.append(type).append(" ");
    text.append("symbol \"").append(name).append("\"");
    if (described->IsPrim())
        append_prim_suffix(text, described);
    else if (native->GetPropertyByName("LIBRARY"))
        append_library_suffix(text, described, type);
    return vorform("%s", text.c_str());
}

signed char MM_FRAG::is_ipad() {
    return UT_STR::ICompare(get_model_type(), "IPAD") == 0;
}
signed char MM_FRAG::is_opad() {
    return UT_STR::ICompare(get_pm_type(), "OPAD") == 0;
}
signed char MM_FRAG::is_bipad() {
    return UT_STR::ICompare(get_pm_type(), "BIPAD") == 0;
}
signed char MM_FRAG::is_upad() {
    return UT_STR::ICompare(get_pm_type(), "UPAD") == 0;
}
signed char MM_FRAG::is_pad() {
    return is_ipad() || is_opad() || is_bipad() || is_upad();
}
signed char MM_FRAG::is_iopad() {
    return is_bipad() || is_upad();
}

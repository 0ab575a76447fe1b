// Modular design: on which side of a module boundary logical blocks, frags and
// signals lie.
#include "basmmmodular.h"

#include "basmmanno.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "qdh/qdh_modular.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmmodular";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmmodular_msg_init;

// ---- logical blocks

// The block itself or its nearest ancestor that passes the test; null when none does.
template <class TEST> static Qdm_Block* nearest(Qdm_Block* blk, TEST test) {
    for (; blk; blk = blk->GetParentBlock())
        if (test(blk))
            return blk;
    return nullptr;
}

bool is_module(Qdm_Block* blk) {
    return nearest(blk, Qdh_ModularDesign::IsActiveModule) != nullptr;
}

Qdm_Block* get_pimblk(Qdm_Block* blk) {
    return nearest(blk, Qdh_ModularDesign::IsPIM);
}

Qdm_Block* get_modblk(Qdm_Block* blk) {
    return nearest(blk, [](Qdm_Block* b) {
        return Qdh_ModularDesign::IsActiveModule(b) || Qdh_ModularDesign::IsPIM(b);
    });
}

// ---- frags

// Calls visit on the native block of each logical block of the frag's annotation until
// it returns true; true when it did.
template <class VISIT> static bool any_logblk(const MM_FRAG* frag, VISIT visit) {
    MM_ANNO* anno = frag->get_anno();
    if (!anno)
        return false;
    bool found = false;
    PLIST_ITER it;
    anno->push_logblk_iter(it);
    for (Qdh_PrimBlock* blk = anno->get_first_logblk(it); blk && !found;
         blk = anno->get_next_logblk(it))
        found = visit(blk->GetNativeQdmBlock());
    anno->pop_logblk_iter(it);
    return found;
}

// Sorts the frag's logical blocks into the module side, by the test, and the context
// side; a frag on both is fatal. Returns the side asked for.
template <class TEST>
static bool module_or_context(const MM_FRAG* frag, TEST on_module_side, bool want_module) {
    bool module = false;
    bool context = false;
    any_logblk(frag, [&](Qdm_Block* blk) {
        (on_module_side(blk) ? module : context) = true;
        return false;
    });
    if (module && context)
        KOR_MSG->issueFatal(2, "frag is both module and context");
    return want_module ? module : context;
}

signed char MM_FRAG::is_module() const {
    return module_or_context(this, ::is_module, true);
}

signed char MM_FRAG::is_context() const {
    if (!get_anno())
        return 1;
    auto module_or_pim = [](Qdm_Block* blk) { return ::is_module(blk) || ::get_pimblk(blk); };
    return module_or_context(this, module_or_pim, false);
}

signed char MM_FRAG::is_pseudo() const {
    return get_anno() && get_anno()->get_num_logblks() == 0;
}

Qdm_Block* MM_FRAG::get_pimblk() const {
    Qdm_Block* candidate = nullptr;
    bool first = true;
    bool differ = any_logblk(this, [&](Qdm_Block* blk) {
        Qdm_Block* pim = ::get_pimblk(blk);
        if (first)
            candidate = pim;
        first = false;
        return pim != candidate;
    });
    return differ ? nullptr : candidate;
}

Qdm_Block* get_modblk(MM_FRAG* frag) {
    MM_ANNO* anno = frag->get_anno();
    Qdh_PrimBlock* first = anno ? anno->get_root_logblk() : nullptr;
    if (!first)
        return nullptr;
    Qdm_Block* modblk = get_modblk(first->GetNativeQdmBlock());
    if (Port_Env::GetEnv("VOR_MAP_MODULE_PARANOID") &&
        any_logblk(frag, [modblk](Qdm_Block* blk) { return get_modblk(blk) != modblk; }))
        KOR_MSG->issueFatal(2, "frag is not uniquely MODULE, CONTEXT, or PIM.\n");
    return modblk;
}

bool is_tristate(MM_FRAG* frag) {
    const char* type = frag->get_model_type();
    for (const char* tristate : {"TBUF", "TBUF_W1", "OBUFT"})
        if (UT_STR::ICompare(type, tristate) == 0)
            return true;
    return false;
}

// ---- signals

// Calls test on the frag of each driver pin (when drivers), then of each load pin (when
// loads), until it returns true; true when it did.
template <class TEST>
static bool any_pin_frag(const MM_SIG* sig, bool drivers, bool loads, TEST test) {
    bool found = false;
    PLIST_ITER it;
    if (drivers) {
        sig->push_drive_pin_iter(it);
        for (MM_PIN* pin = sig->get_first_drive_pin(it); pin && !found;
             pin = sig->get_next_drive_pin(it))
            found = test(pin->get_frag());
        sig->pop_drive_pin_iter(it);
    }
    if (loads && !found) {
        sig->push_load_pin_iter(it);
        for (MM_PIN* pin = sig->get_first_load_pin(it); pin && !found;
             pin = sig->get_next_load_pin(it))
            found = test(pin->get_frag());
        sig->pop_load_pin_iter(it);
    }
    return found;
}

signed char MM_SIG::has_pad_load() const {
    return any_pin_frag(this, false, true, [](MM_FRAG* f) { return f->is_pad() != 0; });
}

signed char MM_SIG::has_context_pseudo() const {
    return any_pin_frag(this, true, true,
                        [](MM_FRAG* f) { return f->is_context() || f->is_pseudo(); });
}

signed char MM_SIG::only_active() const {
    return !any_pin_frag(this, true, true, [](MM_FRAG* f) { return !f->is_module(); });
}

signed char MM_SIG::only_unique_pim() const {
    bool first = true;
    Qdm_Block* reference = nullptr;
    return !any_pin_frag(this, true, true, [&](MM_FRAG* f) {
        Qdm_Block* pim = f->get_pimblk();
        if (first)
            reference = pim;
        first = false;
        return pim != reference;
    });
}

bool has_module_tbuf(MM_SIG* sig) {
    return any_pin_frag(sig, true, false,
                        [](MM_FRAG* f) { return is_tristate(f) && f->is_module(); });
}

bool has_module_driver(MM_SIG* sig) {
    return any_pin_frag(sig, true, false,
                        [](MM_FRAG* f) { return !is_tristate(f) && f->is_module(); });
}

bool has_module_load(MM_SIG* sig) {
    return any_pin_frag(sig, false, true, [](MM_FRAG* f) { return f->is_module() != 0; });
}

bool has_context_tbuf(MM_SIG* sig) {
    return any_pin_frag(sig, true, false,
                        [](MM_FRAG* f) { return is_tristate(f) && f->is_context(); });
}

bool has_non_module_load(MM_SIG* sig) {
    return any_pin_frag(sig, false, true,
                        [](MM_FRAG* f) { return f->is_context() || f->get_pimblk(); });
}

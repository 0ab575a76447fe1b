// Modular design: on which side of a module boundary logical blocks, frags and
// signals lie.
#include "basmmmodular.h"

#include "basmmanno.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "qdh/qdh_modular.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_str.h"

// Answers module-boundary questions at three levels, each built on the one before. A logical block
// is classified by climbing its parents to an active module or a PIM; a frag by the blocks in its
// annotation; a signal by the frags on its pins. Frags have a module side and a context side, and
// PIM blocks fall on neither when a frag is asked about context. Asking for a frag's side can stop
// the run, because a frag found on both sides is fatal.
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

// True at any depth below an active module, not just for the module block itself.
bool is_module(Qdm_Block* blk) {
    return nearest(blk, Qdh_ModularDesign::IsActiveModule) != nullptr;
}

Qdm_Block* get_pimblk(Qdm_Block* blk) {
    return nearest(blk, Qdh_ModularDesign::IsPIM);
}

// Whichever kind is met first on the way up wins, so for a PIM nested in an active module this
// returns the PIM.
Qdm_Block* get_modblk(Qdm_Block* blk) {
    return nearest(blk, [](Qdm_Block* b) {
        return Qdh_ModularDesign::IsActiveModule(b) || Qdh_ModularDesign::IsPIM(b);
    });
}

// ---- frags

// Whether the native block of some logical block of the frag's annotation passes the
// test, in list order.
template <class TEST> static bool any_logblk(const MM_FRAG* frag, TEST test) {
    // A frag without an annotation has no blocks to test and gives false.
    MM_ANNO* anno = frag->get_anno();
    return anno && mm_any(mm_logblks(anno),
                          [&](Qdh_PrimBlock* blk) { return test(blk->GetNativeQdmBlock()); });
}

// Sorts the frag's logical blocks into the module side, by the test, and the context
// side; a frag on both is fatal. Returns the side asked for.
template <class TEST>
static bool module_or_context(const MM_FRAG* frag, TEST on_module_side, bool want_module) {
    // Both flags stay false when there is no annotation or its list is empty, so such a frag is on
    // neither side whichever one is asked for.
    bool module = false;
    bool context = false;
    if (MM_ANNO* anno = frag->get_anno())
        for (Qdh_PrimBlock* blk : mm_logblks(anno))
            (on_module_side(blk->GetNativeQdmBlock()) ? module : context) = true;
    // Checked before the answer is chosen, so a mixed frag is fatal for either question.
    if (module && context)
        KOR_MSG->issueFatal(2, "frag is both module and context");
    return want_module ? module : context;
}

signed char MM_FRAG::is_module() const {
    return module_or_context(this, ::is_module, true);
}

signed char MM_FRAG::is_context() const {
    // A frag with no annotation counts as context; without this early return the helper would
    // answer false.
    if (!get_anno())
        return 1;
    // PIM blocks count as the module side here but not in is_module. A frag made only of PIM
    // blocks outside active modules is therefore neither module nor context.
    auto module_or_pim = [](Qdm_Block* blk) { return ::is_module(blk) || ::get_pimblk(blk); };
    return module_or_context(this, module_or_pim, false);
}

// Needs an annotation with an empty block list; a frag with no annotation at all is context
// instead.
signed char MM_FRAG::is_pseudo() const {
    return get_anno() && get_anno()->get_num_logblks() == 0;
}

Qdm_Block* MM_FRAG::get_pimblk() const {
    Qdm_Block* candidate = nullptr;
    bool first = true;
    bool differ = any_logblk(this, [&](Qdm_Block* blk) {
        Qdm_Block* pim = ::get_pimblk(blk);
        // The first block sets the candidate and so never differs from it. Blocks under PIMs P, P
        // give P; P, Q or P, none give null. Null thus means either no PIM or no agreement.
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
    // Normally the root block's answer stands for the whole frag. With this environment variable
    // set, every other block must agree, and a block under no module disagrees with one that is
    // under a module.
    if (Port_Env::GetEnv("VOR_MAP_MODULE_PARANOID") &&
        any_logblk(frag, [modblk](Qdm_Block* blk) { return get_modblk(blk) != modblk; }))
        KOR_MSG->issueFatal(2, "frag is not uniquely MODULE, CONTEXT, or PIM.\n");
    return modblk;
}

bool is_tristate(MM_FRAG* frag) {
    const char* type = frag->get_model_type();
    // Whole names are compared, ignoring case, so each variant needs its own entry.
    for (const char* tristate : {"TBUF", "TBUF_W1", "OBUFT"})
        if (UT_STR::ICompare(type, tristate) == 0)
            return true;
    return false;
}

// ---- signals

// Whether the frag of some pin of the range passes the test, in list order.
template <class RANGE, class TEST> static bool any_pin_frag(RANGE&& pins, TEST test) {
    return mm_any(pins, [&](MM_PIN* pin) { return test(pin->get_frag()); });
}

signed char MM_SIG::has_pad_load() const {
    return any_pin_frag(mm_load_pins(this), [](MM_FRAG* f) { return f->is_pad() != 0; });
}

signed char MM_SIG::has_context_pseudo() const {
    // Pseudo frags are tested separately because is_context is false for an annotation with no
    // blocks.
    return any_pin_frag(mm_all_pins(this),
                        [](MM_FRAG* f) { return f->is_context() || f->is_pseudo(); });
}

// A signal without pins passes, while one pin on a pseudo or unannotated frag is enough to fail
// it.
signed char MM_SIG::only_active() const {
    return !any_pin_frag(mm_all_pins(this), [](MM_FRAG* f) { return !f->is_module(); });
}

signed char MM_SIG::only_unique_pim() const {
    bool first = true;
    Qdm_Block* reference = nullptr;
    // Null is compared like any other value, so a signal whose frags all lack a PIM, or which has
    // no pins, also passes.
    return !any_pin_frag(mm_all_pins(this), [&](MM_FRAG* f) {
        Qdm_Block* pim = f->get_pimblk();
        if (first)
            reference = pim;
        first = false;
        return pim != reference;
    });
}

bool has_module_tbuf(MM_SIG* sig) {
    return any_pin_frag(mm_drive_pins(sig),
                        [](MM_FRAG* f) { return is_tristate(f) && f->is_module(); });
}

// Complements has_module_tbuf: between them they split module drivers by frag type, so a tristate
// driver is not reported here.
bool has_module_driver(MM_SIG* sig) {
    return any_pin_frag(mm_drive_pins(sig),
                        [](MM_FRAG* f) { return !is_tristate(f) && f->is_module(); });
}

bool has_module_load(MM_SIG* sig) {
    return any_pin_frag(mm_load_pins(sig), [](MM_FRAG* f) { return f->is_module() != 0; });
}

bool has_context_tbuf(MM_SIG* sig) {
    return any_pin_frag(mm_drive_pins(sig),
                        [](MM_FRAG* f) { return is_tristate(f) && f->is_context(); });
}

bool has_non_module_load(MM_SIG* sig) {
    // Pseudo frags match neither test, and neither does a frag spread over two PIMs outside active
    // modules, since its get_pimblk is null.
    return any_pin_frag(mm_load_pins(sig),
                        [](MM_FRAG* f) { return f->is_context() || f->get_pimblk(); });
}

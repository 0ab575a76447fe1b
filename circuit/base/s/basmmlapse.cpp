// Look-up-table input edits: compaction (with the tie-off of floating gate
// inputs), removal, renaming and sorting of inputs, decomposition by a bound
// set, and collapsing one look-up table into the one that reads it. Every
// operation ends with input pin i carrying variable i and named "I<i>".
#include <functional>
#include <unordered_map>
#include <utility>

#include "basmmanno.h"
#include "basmmbdd.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmlnwrap.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmpinref.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmtype.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"

static const char KOR_UNIT[] = "basmmlapse";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmlapse_msg_init;

// ---------------------------------------------------------------- pin references

void MM_PIN_NUGGET::transfer_pinrefs(MM_PIN_NUGGET* to) {
    if (to == this)
        return;
    for (MM_PINREF* ref : mm_pinrefs(this))
        to->add_pinref(ref);
    remove_all_pinrefs();
}

static bool has_pinref(MM_PIN* pin, unsigned int tag, unsigned short idx) {
    return mm_any(mm_pinrefs(pin), [&](MM_PINREF* ref) {
        return ref->get_logblk_tag() == tag && ref->get_lndpin_idx() == idx;
    });
}

// ---------------------------------------------------------------- removing and naming inputs

static MM_LUT_NUGGET* lut_or_fatal(MM_CCT_NUGGET* cct, MM_FRAG* frag) {
    MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(cct->get_nugget(frag));
    if (!lut)
        KOR_MSG->issueFatal(2, "Frag %s is not a LUT.\n", frag->get_name());
    return lut;
}

// Removes the pins of the list that `doomed` picks, each with its variable, then
// renames the rest.
static void remove_lut_in_pins(MM_CCT_NUGGET* cct, MM_FRAG* frag, PLIST* pins,
                               const std::function<bool(MM_PIN*, unsigned short)>& doomed) {
    MM_LUT_NUGGET* lut = lut_or_fatal(cct, frag);
    unsigned short k = 0;
    for (MM_PIN* pin : mm_entries<MM_PIN>(pins)) {
        if (!doomed(pin, k)) {
            ++k;
            continue;
        }
        lut->remove_in_pin(k);
        pins->remove_first(pin);
        if (pin->get_sig())
            cct->disconnect(pin);
        cct->delete_pin(pin);
    }
    cct->fix_lut_in_pin_names(frag);
}

void MM_CCT_NUGGET::trim_lut_in_pins(MM_FRAG* frag, PLIST* pins, MM_SIG* sig) {
    remove_lut_in_pins(this, frag, pins,
                       [sig](MM_PIN* pin, unsigned short) { return pin->get_sig() == sig; });
}

void MM_CCT_NUGGET::fix_lut_in_pin_names(MM_FRAG* frag) {
    MM_LUT_NUGGET* lut = lut_or_fatal(this, frag);
    unsigned short i = 0;
    for (MM_PIN* pin : mm_in_pins(frag)) {
        const char* name = lut->get_known_in_pin_name(i++);
        if (pin->get_name() != name)
            get_nugget(pin)->set_name(name);
    }
}

void MM_CCT::sort_lut_in_pins(MM_FRAG* frag, int (*cmp)(const void*, const void*)) {
    MM_LUT_NUGGET* lut = lut_or_fatal(nugget_, frag);
    const std::int32_t m = frag->get_num_in_pins();
    PLIST* pins = nugget_->get_in_pins(frag);
    for (bool swapped = m >= 2; swapped;) {
        swapped = false;
        for (std::int32_t i = 0; i + 1 < m; ++i) {
            if (cmp(frag->get_in_pin_by_count(i), frag->get_in_pin_by_count(i + 1)) <= 0)
                continue;
            pins->swap(i, i + 1);
            lut->swap_in_pins(static_cast<unsigned short>(i), static_cast<unsigned short>(i + 1));
            swapped = true;
        }
    }
    nugget_->fix_lut_in_pin_names(frag);
}

// ---------------------------------------------------------------- compaction

// Whether the logical pin the reference names is inverted as the frag sees it;
// -1 when the block has no pin at that index.
static int is_pin_var_inverted(Qdh_PrimBlock* blk, MM_PINREF* ref) {
    if (static_cast<unsigned int>(Qdh_TagManager::GetTag(blk->GetNativeQdmBlock())) !=
        ref->get_logblk_tag())
        KOR_MSG->issueFatal(2, "pinref logblk tag does not match logprim tag.\n");
    Qdh_PrimPin* pin = LNW::get_prim_pin(blk, ref->get_lndpin_idx());
    if (!pin)
        return -1;
    return (ref->is_phys_inv() != 0) != pin->IsInverted();
}

static bool is_floating(MM_SIG* sig) {
    return !sig || sig->is_stuck_at_Z();
}

// The value an input floating at the pin stands for: the gate's neutral value,
// complemented for an inverted logical pin; -1 when the references disagree or
// there are none.
static int tie_value(Qdh_PrimBlock* blk, MM_PIN* pin, int neutral) {
    int inverted = -1;
    for (MM_PINREF* ref : mm_pinrefs(pin)) {
        const int inv = is_pin_var_inverted(blk, ref);
        if (inv < 0 || (inverted >= 0 && inv != inverted)) {
            inverted = -2;
            break;
        }
        inverted = inv;
    }
    return inverted < 0 ? -1 : neutral ^ inverted;
}

// Ties the floating used inputs of a look-up table that implements one logical
// AND, OR or XOR gate to the gate's neutral value.
static void narrow_lut(MM_FRAG* frag, MM_BDD_FUNC* f) {
    MM_ANNO* anno = frag->get_anno();
    if (!anno || anno->get_num_logblks() != 1)
        return;
    Qdh_PrimBlock* blk = anno->get_root_logblk();
    if (!blk->IsPrim())
        return;
    const Qdh_PrimBlock::PRIMITIVE_TYPE type = blk->GetPrimType();
    if (type != Qdh_PrimBlock::PRIM_AND && type != Qdh_PrimBlock::PRIM_OR &&
        type != Qdh_PrimBlock::PRIM_XOR)
        return;
    const int neutral = type == Qdh_PrimBlock::PRIM_AND ? 1 : 0;

    const std::int32_t n = frag->get_num_in_pins();
    bool driven = false;
    for (std::int32_t i = 0; i < n && !driven; ++i)
        driven = !f->is_var_redundant(static_cast<unsigned short>(i)) &&
                 !is_floating(frag->get_in_pin_by_count(i)->get_sig());
    if (!driven)
        return;
    for (std::int32_t i = 0; i < n; ++i) {
        const auto v = static_cast<unsigned short>(i);
        MM_PIN* pin = frag->get_in_pin_by_count(i);
        if (f->is_var_redundant(v) || !is_floating(pin->get_sig()))
            continue;
        const int value = tie_value(blk, pin, neutral);
        if (value >= 0)
            f->substitute_var_with_constant(v, static_cast<signed char>(value));
    }
}

// The first load pin of another frag of the group on the signal, or null.
static MM_PIN* find_group_load(MM_SIG* sig, MM_FRAG* frag, MM_ANNO* group) {
    return mm_find(mm_load_pins(sig), [&](MM_PIN* load) {
        return load->get_frag() != frag && load->get_frag()->get_anno() == group;
    });
}

// Before an unused input goes, the load that now reads its value takes over the
// logical pins it stood for, without duplicates.
static void hand_over_pinrefs(MM_CCT_NUGGET* cct, MM_PIN* pin, MM_PIN* load) {
    MM_PIN_NUGGET* from = cct->get_nugget(pin);
    for (MM_PINREF* ref : mm_pinrefs(from))
        if (has_pinref(load, ref->get_logblk_tag(), ref->get_lndpin_idx())) {
            from->remove_pinref(ref);
            delete ref;
        }
    from->replicate_pinrefs(cct->get_nugget(load));
}

bool MM_CCT::compact_lut(MM_FRAG* frag) {
    MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(nugget_->get_nugget(frag));
    if (!lut)
        return true;
    MM_BDD_FUNC* f = lut->get_func();
    narrow_lut(frag, f);
    simulate_from_frag(frag);

    MM_SIG* out = frag->get_out_pin_by_count(0)->get_sig();
    const bool observed = out && !out->is_redundant();
    MM_ANNO* anno = frag->get_anno();
    const bool grouped = anno && anno->is_group_anno();
    bool result = true;
    const std::int32_t n = frag->get_num_in_pins();
    // The first used input on each signal, made when an unused input first needs it.
    std::unordered_map<const MM_SIG*, MM_PIN*> used_inputs;
    bool indexed = false;
    auto used_input_on = [&](const MM_SIG* sig) -> MM_PIN* {
        if (!std::exchange(indexed, true))
            for (std::int32_t i = 0; i < n; ++i)
                if (!f->is_var_redundant(static_cast<unsigned short>(i)))
                    used_inputs.emplace(frag->get_in_pin_by_count(i)->get_sig(),
                                        frag->get_in_pin_by_count(i));
        const auto found = used_inputs.find(sig);
        return found == used_inputs.end() ? nullptr : found->second;
    };
    for (std::int32_t i = 0; i < n; ++i) {
        MM_PIN* pin = frag->get_in_pin_by_count(i);
        MM_SIG* sig = pin->get_sig();
        const bool used = !f->is_var_redundant(static_cast<unsigned short>(i));
        if (observed && used && is_floating(sig)) {
            if (sig)
                KOR_MSG->issueError("%s has an equation that uses an input pin connected to a "
                                    "trimmed signal. Make sure that all the pins used in the "
                                    "equation for this LUT have signals that are not trimmed "
                                    "(see trim report for details on which signals were "
                                    "trimmed).\n",
                                    frag->formatblk(0));
            else
                KOR_MSG->issueError("%s has an equation that uses an input pin that has no "
                                    "connected signal.  Make sure that all the pins used in the "
                                    "equation for this LUT have signals that are not trimmed "
                                    "(see trim report for details on which signals were "
                                    "trimmed).\n",
                                    frag->formatblk(0));
            result = false;
        }
        if (!sig || used)
            continue;
        // The input the table merged this one into reads its value now (else another
        // load of the group does): without its logical pins they would look unread.
        MM_PIN* heir = used_input_on(sig);
        if (!heir && grouped)
            heir = find_group_load(sig, frag, anno);
        if (heir)
            hand_over_pinrefs(nugget_, pin, heir);
        if (!pin->is_redundant())
            nugget_->get_nugget(sig)->set_no_clip();
        nugget_->disconnect(pin);
    }
    // A used input without a signal stays: its variable cannot go.
    remove_lut_in_pins(
        nugget_, frag, nugget_->get_in_pins(frag),
        [f](MM_PIN* pin, unsigned short k) { return !pin->get_sig() && f->is_var_redundant(k); });
    return result;
}

// ---------------------------------------------------------------- decomposition

static bool uses_any_of_first(MM_LUT_NUGGET* lut, unsigned short n) {
    for (unsigned short i = 0; i < n; ++i)
        if (!lut->is_var_redundant(i))
            return true;
    return false;
}

bool MM_CCT::can_decompose_lut(MM_FRAG* frag, unsigned short n, const char* name) const {
    MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(nugget_->get_nugget(frag));
    if (!lut || lut->no_decompose_lut() || n < 2 || n >= frag->get_num_in_pins())
        return false;
    if (!name || find_sig_by_name(name) || find_frag_by_name(name))
        return false;
    // A bound set the function ignores would leave the new table without inputs.
    return lut->can_decompose(n) && uses_any_of_first(lut, n);
}

// The interned name of the block below that drives the logical signal, or null.
static const char* driving_block_name(Qdm_Signal* lsig) {
    Qdm_PinItr itr = lsig->GetPinItr();
    for (Qdm_Pin* pin = itr.Next(); pin; pin = itr.Next())
        if (pin->GetDirection() == Qdm_Pin::PIN_OUTPUT && pin->GetBlock() != lsig->GetBlock())
            return MM_TYPE_CACHE::find_create_type(pin->GetBlock()->GetName());
    return nullptr;
}

// The bound frag takes over old's first n inputs: references, timing references,
// marks and signals.
static void move_bound_inputs(MM_CCT_NUGGET* cct, MM_FRAG* old, MM_FRAG* bound, unsigned short n) {
    for (unsigned short i = 0; i < n; ++i) {
        MM_PIN* p = old->get_in_pin_by_count(i);
        MM_PIN* q = bound->get_in_pin_by_count(i);
        MM_PIN_NUGGET* from = cct->get_nugget(p);
        from->transfer_pinrefs(cct->get_nugget(q));
        cct->copy_tsrefs_with_tig_union(p, q);
        from->trim_all_tsrefs();
    }
}

static void connect_bound_inputs(MM_CCT_NUGGET* cct, MM_FRAG* old, MM_FRAG* bound,
                                 unsigned short n) {
    for (unsigned short i = 0; i < n; ++i) {
        MM_PIN* p = old->get_in_pin_by_count(i);
        if (!p)
            KOR_MSG->issueFatal(2, "dstpin is null.\n");
        MM_PIN* q = bound->get_in_pin_by_count(i);
        if (p->no_toggle())
            q->set_no_toggle();
        if (p->no_push_bufinv())
            q->set_no_push_bufinv();
        if (p->no_collapse_lut())
            q->set_no_collapse_lut();
        if (MM_SIG* sig = p->get_sig()) {
            cct->disconnect(p);
            cct->connect(q, sig);
        }
    }
}

MM_FRAG* MM_CCT::decompose_lut(MM_FRAG* old, unsigned short n, const char* name) {
    if (!can_decompose_lut(old, n, name))
        return nullptr;
    MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(nugget_->get_nugget(old));
    if (!lut)
        KOR_MSG->issueFatal(2, "Cannot decompose non-LUT %s.\n", old->get_name());
    MM_FRAG* bound = nugget_->create_frag(lut->decompose(n));
    nugget_->copy_tsrefs(old, bound);
    move_bound_inputs(nugget_, old, bound, n);

    Qdm_Signal* lsig = nugget_->decompose_logblks(bound, old, name);
    const char* frag_name = lsig ? driving_block_name(lsig) : nullptr;
    // A name some frag already bears is not taken: the checked one is.
    if (!frag_name || find_frag_by_name(frag_name))
        frag_name = name;
    nugget_->add_frag(bound, frag_name);
    connect_bound_inputs(nugget_, old, bound, n);

    const char* sig_name = lsig ? lsig->GetNetwork()->survivor()->GetName() : name;
    if (find_sig_by_name(sig_name))
        sig_name = name;
    MM_SIG* cut = nugget_->create_sig(sig_name);
    nugget_->connect(bound->get_single_out_pin(), cut);
    nugget_->connect(old->get_in_pin_by_count(0), cut);
    compact_lut(bound);
    compact_lut(old);

    if (old->get_anno() && !bound->get_anno()) {
        auto* group = new MM_ANNO(static_cast<signed char>(0));
        nugget_->get_nugget(bound)->set_anno(group);
        nugget_->add_anno(group);
        nugget_->get_annos()->add_anno_frag(group, bound);
        nugget_->merge_anno(group, old->get_anno());
    }
    return bound;
}

// ---------------------------------------------------------------- collapsing

// A used input without a signal has nothing to connect in the destination.
static bool has_floating_used_input(MM_FRAG* frag, MM_LUT_NUGGET* lut) {
    const std::int32_t n = frag->get_num_in_pins();
    for (std::int32_t i = 0; i < n; ++i)
        if (!frag->get_in_pin_by_count(i)->get_sig() &&
            !lut->is_var_redundant(static_cast<unsigned short>(i)))
            return true;
    return false;
}

bool MM_CCT::can_collapse_lut(MM_FRAG* src) const {
    MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(nugget_->get_nugget(src));
    if (!lut)
        return false;
    MM_PIN* out = src->get_single_out_pin();
    MM_SIG* sig = out->get_sig();
    if (out->no_collapse_lut() || !sig || sig->no_merge())
        return false;
    // The signal goes at the end, which phantom connections forbid.
    if (sig->get_num_phantom_connections() != 0)
        return false;
    MM_PIN* load = sig->get_single_load_pin();
    if (!load || load->no_collapse_lut())
        return false;
    MM_FRAG* dst = load->get_frag();
    if (dst == src || !MM_LUT_NUGGET::cast(nugget_->get_nugget(dst)))
        return false;
    return src->can_packer_combine(dst) && !has_floating_used_input(src, lut);
}

// The first input of the frag on the signal, in pin order, or null.
static MM_PIN* first_in_pin_on(MM_FRAG* frag, MM_SIG* sig) {
    const std::int32_t n = frag->get_num_in_pins();
    for (std::int32_t i = 0; i < n; ++i)
        if (frag->get_in_pin_by_count(i)->get_sig() == sig)
            return frag->get_in_pin_by_count(i);
    return nullptr;
}

void MM_CCT_NUGGET::copy_tsrefs_to_in_pins(MM_PIN* pin, MM_FRAG* frag) {
    if (pin->get_num_tsrefs() == 0)
        return;
    const std::int32_t n = frag->get_num_in_pins();
    for (std::int32_t i = 0; i < n; ++i)
        copy_tsrefs_with_tig_union(pin, frag->get_in_pin_by_count(i));
}

// Gives the destination an input on every signal the source reads, with the
// source pin's references, lock and timing references.
static void carry_inputs_over(MM_CCT_NUGGET* cct, MM_FRAG* src, MM_FRAG* dst,
                              MM_LUT_NUGGET* dst_lut) {
    const std::int32_t n = src->get_num_in_pins();
    for (std::int32_t i = 0; i < n; ++i) {
        MM_PIN* p = src->get_in_pin_by_count(i);
        MM_PIN* q = first_in_pin_on(dst, p->get_sig());
        if (!q) {
            const unsigned short k = dst_lut->add_in_pin();
            q = cct->add_pin(dst, dst_lut->get_known_in_pin_name(k), 0);
            cct->connect(q, p->get_sig());
            cct->copy_tsrefs_with_tig_union(p, q);
        } else {
            cct->copy_tsrefs_with_tig_intersection(p, q);
        }
        if (p->get_pinlock())
            cct->get_nugget(q)->set_pinlock(p->get_pinlock());
        cct->get_nugget(p)->transfer_pinrefs(cct->get_nugget(q));
    }
}

// The source's annotation and the collapsed signal's go to the destination's;
// a destination without one first gets an empty annotation of its own.
static void merge_collapsed_annos(MM_CCT_NUGGET* cct, MM_FRAG* src, MM_SIG* sig, MM_FRAG* dst) {
    if (!sig->get_anno() && !src->get_anno())
        return;
    if (!dst->get_anno()) {
        auto* own = new MM_ANNO(dst, nullptr);
        cct->add_anno(own);
        cct->get_nugget(dst)->set_anno(own);
    }
    cct->merge_anno(sig->get_anno(), dst->get_anno());
    if (src->get_anno() != sig->get_anno())
        cct->merge_anno(src->get_anno(), dst->get_anno());
}

MM_FRAG* MM_CCT::collapse_lut(MM_FRAG* src) {
    if (!can_collapse_lut(src))
        return nullptr;
    compact_lut(src);
    MM_PIN* out = src->get_single_out_pin();
    MM_SIG* sig = out->get_sig();
    MM_FRAG* dst = sig->get_single_load_pin()->get_frag();
    MM_LUT_NUGGET* dst_lut = MM_LUT_NUGGET::cast(nugget_->get_nugget(dst));

    nugget_->copy_tsrefs(src, dst);
    nugget_->copy_tsrefs_to_in_pins(out, src);
    for (MM_PIN* load : mm_load_pins(sig))
        nugget_->copy_tsrefs_to_in_pins(load, src);
    carry_inputs_over(nugget_, src, dst, dst_lut);

    MM_LUT_NUGGET* src_lut = MM_LUT_NUGGET::cast(nugget_->get_nugget(src));
    if (!src_lut)
        KOR_MSG->issueFatal(2, "Cannot collapse non-lut src frag %s.\n", src->get_name());
    if (!out->get_sig())
        KOR_MSG->issueFatal(2, "Src LUT %s output is NULL.\n", src->get_name());
    if (!sig->get_single_load_pin())
        KOR_MSG->issueFatal(2, "No load or multiple loads for %s.\n", src->formatblk(0));
    if (!dst_lut)
        KOR_MSG->issueFatal(2, "Cannot collapse %s into non-lut frag %s.\n", src->get_name(),
                            dst->get_name());
    src_lut->collapse(src, dst, dst_lut);

    merge_collapsed_annos(nugget_, src, sig, dst);
    nugget_->remove_frag(src);
    nugget_->trim_lut_in_pins(dst, nugget_->get_in_pins(dst), sig);
    nugget_->remove_sig(sig);
    simulate_from_frag(dst);
    return dst;
}

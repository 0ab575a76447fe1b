// Replacing a frag by an equivalent one of another kind (a look-up table, a
// cell of a model), and the input order of a frag: locking, rotating, swapping.
#include "basmmanno.h"
#include "basmmbdd.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmhash.h"
#include "basmmlut.h"
#include "basmmmodel.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmplist.h"
#include "basmmruler.h"
#include "pc/pc_constraint.h"

// ---- locked pins

signed char MM_FRAG::locked_pins() const {
    return nugget_->locked_pins();
}

void MM_FRAG::set_locked_pins() {
    set_no_decompose_lut();
    nugget_->set_locked_pins();
    for (std::int32_t i = 0, n = get_num_in_pins(); i < n; ++i) {
        get_in_pin_by_count(i)->set_no_push_bufinv();
        get_in_pin_by_count(i)->set_no_collapse_lut();
    }
    // LOCK_PINS is user data: a frag without outputs has no output to mark.
    if (MM_PIN* out = get_out_pin_by_count(0)) {
        out->set_no_push_bufinv();
        out->set_no_collapse_lut();
    }
}

// ---- replacing a frag

void MM_CCT_NUGGET::replace_pin(MM_PIN* old_pin, MM_PIN* new_pin) {
    MM_PIN_NUGGET* from = get_nugget(old_pin);
    MM_PIN_NUGGET* to = get_nugget(new_pin);
    if (from->no_toggle())
        to->set_no_toggle(1);
    if (from->no_push_bufinv())
        to->set_no_push_bufinv(1);
    if (from->no_collapse_lut())
        to->set_no_collapse_lut(1);
    from->transfer_pinrefs(to);
    copy_tsrefs_with_tig_union(old_pin, new_pin);
    if (MM_SIG* sig = old_pin->get_sig()) {
        disconnect(old_pin);
        connect(new_pin, sig);
    }
}

void MM_CCT_NUGGET::replace_frag(MM_FRAG* old_frag, MM_FRAG* new_frag) {
    replace_pin(old_frag->get_single_out_pin(), new_frag->get_single_out_pin());
    for (std::int32_t i = 0, n = old_frag->get_num_in_pins(); i < n; ++i)
        replace_pin(old_frag->get_in_pin_by_count(i), new_frag->get_in_pin_by_count(i));
    MM_FRAG_NUGGET* old_nugget = get_nugget(old_frag);
    MM_FRAG_NUGGET* new_nugget = get_nugget(new_frag);
    if (MM_ANNO* anno = old_nugget->get_anno()) {
        new_nugget->set_anno(anno);
        annos_->add_anno_frag(anno, new_frag);
    }
    if (Qdh_PrimBlock* blk = old_nugget->get_orig_blk())
        new_nugget->set_orig_blk(blk);
    copy_tsrefs(old_frag, new_frag);
    if (PC_CONSTRAINT* constraint = old_frag->get_pack_constraint())
        new_frag->set_pack_constraint(new PC_CONSTRAINT(*constraint));
    // The name record outlives the old frag and passes to the new one.
    const char* name = old_frag->get_name();
    remove_frag(old_frag);
    add_frag(new_frag, name);
    get_cct()->simulate_from_frag(new_frag);
}

// ---- conversions

// The checks ask for exactly one output: replacing takes the single output pin.
signed char MM_CCT::can_convert_frag_to_lut(MM_FRAG* frag) {
    MM_FRAG_NUGGET* nugget = nugget_->get_nugget(frag);
    return !MM_LUT_NUGGET::cast(nugget) && !frag->drives_weak_0() && !frag->drives_weak_1() &&
           nugget->get_equiv_func() && frag->get_num_out_pins() == 1;
}

MM_FRAG* MM_CCT::convert_frag_to_lut(MM_FRAG* frag) {
    if (!can_convert_frag_to_lut(frag))
        return nullptr;
    auto* lut = new MM_LUT_NUGGET(new MM_BDD_FUNC(nugget_->get_nugget(frag)->get_equiv_func()));
    MM_FRAG* new_frag = nugget_->create_frag(lut);
    // The inversions of the pins move into the function.
    if (frag->get_single_out_pin()->is_inverted())
        lut->get_func()->complement();
    for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i)
        if (frag->get_in_pin_by_count(i)->is_inverted())
            lut->get_func()->invert_var(static_cast<unsigned short>(i));
    nugget_->replace_frag(frag, new_frag);
    return new_frag;
}

signed char MM_CCT::can_convert_frag_to_model(MM_FRAG* frag, const char* model_name) {
    MM_MODEL* model = MM_MODEL::find_model(model_name);
    if (!model || frag->drives_weak_0() != model->is_weak_0() ||
        frag->drives_weak_1() != model->is_weak_1() ||
        frag->get_num_in_pins() != model->get_num_in())
        return 0;
    if (!model->get_equiv_func() || frag->locked_pins())
        return 0;
    if (frag->get_num_out_pins() != 1 || model->get_num_out() != 1)
        return 0;
    MM_BDD_FUNC* func = nugget_->get_nugget(frag)->get_equiv_func();
    return func && func->is_equivalent(model->get_equiv_func());
}

MM_FRAG* MM_CCT::convert_frag_to_model(MM_FRAG* frag, const char* model_name) {
    if (!can_convert_frag_to_model(frag, model_name))
        return nullptr;
    MM_FRAG* new_frag = nugget_->create_frag(new MM_RULE_NUGGET(MM_MODEL::find_model(model_name)));
    // The inversions stay on the pins.
    if (frag->get_single_out_pin()->is_inverted())
        nugget_->toggle_pin(new_frag->get_single_out_pin());
    for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i)
        if (frag->get_in_pin_by_count(i)->is_inverted())
            nugget_->toggle_pin(new_frag->get_in_pin_by_count(i));
    nugget_->replace_frag(frag, new_frag);
    return new_frag;
}

// ---- rotating the inputs of a look-up table

// The pin being moved while a rotation sorts the inputs.
static const void* first_pin = nullptr;
static const void* last_pin = nullptr;

// The recorded pin travels right to the last place; no other pair is exchanged.
static int rotate_down_cmpfunc(const void* a, const void*) {
    return a == first_pin ? 1 : -1;
}

// The recorded pin travels left to place 0.
static int rotate_up_cmpfunc(const void*, const void* b) {
    return b == last_pin ? 1 : -1;
}

void MM_CCT::rotate_down_lut_in_pins(MM_FRAG* frag) {
    if (frag->locked_pins())
        return;
    first_pin = frag->get_in_pin_by_count(0);
    sort_lut_in_pins(frag, rotate_down_cmpfunc);
    first_pin = nullptr;
}

void MM_CCT::rotate_up_lut_in_pins(MM_FRAG* frag) {
    if (frag->locked_pins())
        return;
    last_pin = frag->get_in_pin_by_count(frag->get_num_in_pins() - 1);
    sort_lut_in_pins(frag, rotate_up_cmpfunc);
    last_pin = nullptr;
}

// ---- swapping two inputs

signed char MM_CCT::can_swap_in_pins(MM_FRAG* frag, unsigned short i, unsigned short j) {
    const std::int32_t n = frag->get_num_in_pins();
    if (i >= n || j >= n)
        return 0;
    MM_PIN* a = frag->get_in_pin_by_count(i);
    MM_PIN* b = frag->get_in_pin_by_count(j);
    if ((a->is_inverted() && b->no_toggle()) || (b->is_inverted() && a->no_toggle()))
        return 0;
    return nugget_->get_nugget(frag)->can_swap_in_pins(i, j);
}

signed char MM_CCT::swap_in_pins(MM_FRAG* frag, unsigned short i, unsigned short j) {
    if (!can_swap_in_pins(frag, i, j))
        return 0;
    nugget_->get_in_pins(frag)->swap(i, j);
    MM_FRAG_NUGGET* nugget = nugget_->get_nugget(frag);
    if (MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(nugget))
        lut->swap_in_pins(i, j);
    MM_PIN_NUGGET* at_i = nugget_->get_nugget(frag->get_in_pin_by_count(i));
    MM_PIN_NUGGET* at_j = nugget_->get_nugget(frag->get_in_pin_by_count(j));
    at_i->set_name(nugget->get_known_in_pin_name(i));
    at_j->set_name(nugget->get_known_in_pin_name(j));
    // The marks that constrain a place stay with it.
    const signed char toggle_i = at_i->no_toggle();
    const signed char push_i = at_i->no_push_bufinv();
    const signed char collapse_i = at_i->no_collapse_lut();
    at_i->set_no_toggle(at_j->no_toggle());
    at_i->set_no_push_bufinv(at_j->no_push_bufinv());
    at_i->set_no_collapse_lut(at_j->no_collapse_lut());
    at_j->set_no_toggle(toggle_i);
    at_j->set_no_push_bufinv(push_i);
    at_j->set_no_collapse_lut(collapse_i);
    return 1;
}

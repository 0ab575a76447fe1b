// Replication of a look-up table: a copy on the same inputs takes over some of
// the loads of the original's output, and the two form one replica group.
#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmpinref.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmwalk.h"
#include "port/port_env.h"

// Tests everything before replicate_lut changes the circuit, so a refusal leaves nothing to undo.
// n may equal the number of loads: with 4 loads, 4 passes and 5 is refused.
bool MM_CCT::can_replicate_lut(MM_FRAG* frag, unsigned short n, const char* name) const {
    if (!MM_LUT_NUGGET::cast(nugget_->get_nugget(frag)))
        return false;
    MM_SIG* sig = frag->get_single_out_pin()->get_sig();
    if (!sig || n > sig->get_num_load_pins())
        return false;
    // The name must be free among both signals and frags, because the copy and its new output
    // signal both receive it.
    return name && !find_sig_by_name(name) && !find_frag_by_name(name);
}

static bool env_set(const char* name) {
    return Port_Env::GetEnv(name) != nullptr;
}

// A new annotation of the circuit whose only frag is frag.
static MM_ANNO* give_group(MM_CCT_NUGGET* cct, MM_FRAG* frag, signed char rep) {
    auto* anno = new MM_ANNO(rep);
    cct->get_nugget(frag)->set_anno(anno);
    cct->add_anno(anno);
    cct->get_annos()->add_anno_frag(anno, frag);
    return anno;
}

// The references are not handed to anyone: they go.
static void delete_pinrefs(MM_PIN_NUGGET* pin) {
    for (MM_PINREF* ref : mm_pinrefs(pin)) {
        pin->remove_pinref(ref);
        delete ref;
    }
}

// The first k loads of the signal join the group and lose their references.
static void group_loads(MM_CCT_NUGGET* cct, MM_SIG* sig, std::int32_t k, MM_ANNO* group) {
    std::int32_t done = 0;
    for (MM_PIN* load : mm_load_pins(sig)) {
        // The count is compared before it is raised: with k = 2 the loads seen at 0 and 1 are
        // handled and the third ends the loop. k = 0 touches none.
        if (done++ >= k)
            break;
        cct->merge_anno(load->get_frag()->get_anno(), group);
        delete_pinrefs(cct->get_nugget(load));
    }
}

// Returns the copy, or null with the circuit unchanged when can_replicate_lut refuses. The
// original keeps its output signal; the copy drives a new one that takes over n loads.
MM_FRAG* MM_CCT::replicate_lut(MM_FRAG* frag, unsigned short n, const char* name) {
    if (!can_replicate_lut(frag, n, name))
        return nullptr;
    const bool group_all = env_set("GROUP_ALL_REP_LOADS");
    const bool split = env_set("SPLIT_REP_NET");
    MM_PIN* out = frag->get_single_out_pin();
    MM_SIG* sig = out->get_sig();
    MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(nugget_->get_nugget(frag));
    MM_FRAG* rep = nugget_->create_frag(lut->replicate());
    nugget_->add_frag(rep, name);

    // The original needs a group before the copy can be merged into it; one it already has is kept
    // and reused.
    if (!frag->get_anno())
        give_group(nugget_, frag, 0);
    MM_ANNO* group = frag->get_anno();
    nugget_->merge_anno(give_group(nugget_, rep, 1), group);
    nugget_->copy_tsrefs(frag, rep);

    const std::int32_t num_in = frag->get_num_in_pins();
    // Inputs are paired by position, so both frags must list their pins in the same order. An
    // input without a signal stays open on the copy as well.
    for (std::int32_t i = 0; i < num_in; ++i) {
        MM_PIN* p = frag->get_in_pin_by_count(i);
        if (!p->get_sig())
            continue;
        MM_PIN* q = rep->get_in_pin_by_count(i);
        nugget_->connect(q, p->get_sig());
        nugget_->get_nugget(p)->replicate_pinrefs(nugget_->get_nugget(q));
        nugget_->copy_tsrefs_with_tig_union(p, q);
    }
    if (!group_all)
        out->set_no_push_bufinv();
    // This must come before move_load_pins, while the loads still hang on the original signal.
    // SPLIT_REP_NET skips the grouping of loads altogether; otherwise GROUP_ALL_REP_LOADS widens
    // it from the first n loads to all of them and adds the signal's own annotation.
    if (!split) {
        if (group_all)
            nugget_->merge_anno(sig->get_anno(), group);
        group_loads(nugget_, sig, group_all ? sig->get_num_load_pins() : n, group);
    }

    MM_SIG* rep_sig = nugget_->create_sig(name);
    MM_PIN* rep_out = rep->get_single_out_pin();
    // The copy's output is marked only when the net is split and not all loads are grouped,
    // whereas the original's output is marked whenever GROUP_ALL_REP_LOADS is unset.
    if (split && !group_all)
        rep_out->set_no_push_bufinv();
    nugget_->connect(rep_out, rep_sig);
    nugget_->get_nugget(out)->replicate_pinrefs(nugget_->get_nugget(rep_out));
    nugget_->copy_tsrefs_with_tig_union(out, rep_out);

    nugget_->move_load_pins(sig, rep_sig, n);
    nugget_->copy_tsrefs(sig, rep_sig);
    MM_SIG_NUGGET* rep_sig_nugget = nugget_->get_nugget(rep_sig);
    // The copy computes the same function, so what is known of the original signal's values holds
    // for the new one.
    rep_sig_nugget->set_never_0(sig->is_never_0());
    rep_sig_nugget->set_never_1(sig->is_never_1());
    rep_sig_nugget->set_never_Z(sig->is_never_Z());

    // Runs last, since both signals now have their final loads and flags; each frag is simulated
    // before its output signal is deduced backward.
    nugget_->simulate_frag(frag);
    nugget_->deduce_sig_backward(sig);
    nugget_->simulate_frag(rep);
    nugget_->deduce_sig_backward(rep_sig);
    return rep;
}

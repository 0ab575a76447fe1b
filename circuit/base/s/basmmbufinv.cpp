// Pushing buffers and inverters out of the netlist (forward onto the input
// signal, backward onto the output signal), and the reverse edits: a buffer in
// front of some loads, an inverter on one pin.
//
// Calls: the proxy's connect and disconnect, pin toggling, timing-reference
// copies, compact_lut, merge_anno, remove_frag and remove_sig, move_load_pins,
// simulate_frag, deduce_sig_backward and simulate_from_sig.
#include <cstring>
#include <vector>

#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmhash.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmwalk.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_prim.h"

namespace {

const char fast_lock[] = "FAST";
constexpr std::size_t fast_len = sizeof(fast_lock) - 1;

// A load's "FAST" lock no longer holds once the buffer in front of it is gone:
// "FAST" and the one separator that follows are dropped, and an empty rest
// clears the lock (a lock is never the empty text).
void strip_fast_pinlocks_from_loads(MM_CCT_NUGGET* nugget, MM_SIG* sig) {
    for (MM_PIN* pin : mm_load_pins(sig)) {
        const char* lock = pin->get_pinlock();
        if (!lock || std::strncmp(lock, fast_lock, fast_len) != 0)
            continue;
        const bool rest = std::strlen(lock) > fast_len + 1;
        nugget->get_nugget(pin)->set_pinlock(rest ? lock + fast_len + 1 : nullptr);
    }
}

void add_mergenet_props(Qdh_MapCorr* corr, Qdh_PrimNetwork* kept, Qdh_PrimNetwork* gone) {
    if (corr && kept && gone)
        corr->AddNetworkMerge(kept->GetNativeQdmNetwork(), gone->GetNativeQdmNetwork(), false);
}

std::vector<MM_PIN*> load_pins(MM_SIG* sig) {
    return mm_collect(mm_load_pins(sig));
}

// Hands each load of the signal, in list order, to move, which takes it off the
// signal. One walk: a removed load leaves a hole that the bound iterator skips,
// so a signal of n loads costs O(n) (taking the first load afresh each time would
// walk the removed slots again). Compacting a moved load's table may remove that
// table's other pins on the signal; the walk then never reaches them.
template <class Move> void move_each_load(MM_SIG* sig, Move move) {
    for (MM_PIN* load : mm_load_pins(sig))
        move(load);
}

bool is_group(MM_FRAG* frag) {
    MM_ANNO* anno = frag->get_anno();
    return anno && anno->is_group_anno();
}

// The other inputs of the frag no longer matter once it is gone: those on
// signals that are not constant become unobserved.
void release_other_inputs(MM_CCT_NUGGET* nugget, MM_FRAG* frag, MM_PIN* data) {
    MM_FRAG_NUGGET* frag_nugget = nugget->get_nugget(frag);
    for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i) {
        MM_PIN* pin = frag->get_in_pin_by_count(i);
        MM_SIG* sig = pin->get_sig();
        if (pin == data || !sig || sig->is_stuck_at_0() || sig->is_stuck_at_1())
            continue;
        pin->set_redundant(frag_nugget, 1);
        nugget->deduce_sig_backward(sig);
    }
}

// The surviving signal's "BUFINV" annotation collects the frag's annotation and
// then that of the signal that goes.
void merge_into_bufinv_anno(MM_CCT_NUGGET* nugget, MM_FRAG* frag, MM_SIG* kept, MM_SIG* gone) {
    MM_SIG_NUGGET* kept_nugget = nugget->get_nugget(kept);
    if (!kept_nugget->get_anno()) {
        auto* anno = new MM_ANNO(kept);
        kept_nugget->set_anno(anno);
        nugget->add_anno(anno);
    }
    MM_ANNO* frag_anno = frag->get_anno();
    MM_ANNO* gone_anno = gone->get_anno();
    nugget->merge_anno(frag_anno, kept_nugget->get_anno());
    if (gone_anno != frag_anno)
        nugget->merge_anno(gone_anno, kept_nugget->get_anno());
}

void move_pin(MM_CCT_NUGGET* nugget, MM_PIN* pin, MM_SIG* to) {
    nugget->disconnect(pin);
    nugget->connect(pin, to);
}

// A moved load takes an inverter's inversion; a look-up table that reads it drops
// what it no longer needs.
void settle_moved_load(MM_CCT* cct, MM_CCT_NUGGET* nugget, MM_FRAG* frag, MM_PIN* load,
                       bool inverter) {
    if (inverter) {
        nugget->toggle_pin(load);
        nugget->toggle_phys_inv(load);
    }
    MM_FRAG* other = load->get_frag();
    if (other != frag && other->is_lut())
        cct->compact_lut(other);
}

// The pushed frag and the signal that goes leave the circuit; the kept signal takes
// their annotations and logical network, and what it reaches is simulated again.
MM_SIG* retire_bufinv(MM_CCT* cct, MM_CCT_NUGGET* nugget, MM_FRAG* frag, MM_SIG* kept,
                      MM_SIG* gone) {
    add_mergenet_props(nugget->get_corr_mgr(), kept->get_lndnet(), gone->get_lndnet());
    merge_into_bufinv_anno(nugget, frag, kept, gone);
    nugget->remove_frag(frag);
    nugget->remove_sig(gone);
    cct->simulate_from_sig(kept);
    return kept;
}

} // namespace

// ---- forward: the loads move onto the input signal

bool MM_CCT::can_push_bufinv_forward(MM_FRAG* frag, MM_PIN* in) const {
    if (!in && !frag->is_buf_or_inv())
        return false;
    MM_PIN* out = frag->get_single_out_pin();
    MM_SIG* out_sig = out->get_sig();
    MM_PIN* data = in ? in : frag->get_bufinv_in_pin();
    if (!out_sig || !data || !data->get_sig() || data->get_sig() == out_sig)
        return false;
    // A push removes the signal on one side: never a no_clip one, which trim would
    // keep along with the logic it reads.
    if (out->no_push_bufinv() || out_sig->no_merge() || out_sig->no_clip() ||
        out_sig->get_num_drive_pins() != 1 || out_sig->get_num_phantom_connections() != 0 ||
        out_sig->get_num_load_pins() == 0)
        return false;
    if (is_group(frag))
        return false;
    const bool inverter = frag->is_inv();
    for (MM_PIN* load : load_pins(out_sig))
        if ((inverter && load->no_toggle()) || load->no_push_bufinv() ||
            !frag->can_packer_combine(load->get_frag()))
            return false;
    return true;
}

MM_SIG* MM_CCT::push_bufinv_forward(MM_FRAG* frag, signed char keep_fast) {
    if (!can_push_bufinv_forward(frag, nullptr))
        return nullptr;
    const bool inverter = frag->is_inv();
    MM_PIN* data = frag->get_bufinv_in_pin();
    MM_PIN* out = frag->get_single_out_pin();
    MM_SIG* in_sig = data->get_sig();
    MM_SIG* out_sig = out->get_sig();
    if (!keep_fast)
        strip_fast_pinlocks_from_loads(nugget_, out_sig);
    release_other_inputs(nugget_, frag, data);
    nugget_->disconnect(data);
    nugget_->disconnect(out);
    nugget_->copy_tsrefs(out_sig, in_sig);
    move_each_load(out_sig, [&](MM_PIN* load) {
        move_pin(nugget_, load, in_sig);
        nugget_->copy_tsrefs_with_tig_union(data, load);
        nugget_->copy_tsrefs_with_tig_union(out, load);
        nugget_->copy_tsrefs(frag, load->get_frag());
        settle_moved_load(this, nugget_, frag, load, inverter);
    });
    return retire_bufinv(this, nugget_, frag, in_sig, out_sig);
}

// ---- backward: the input signal's driver and other loads move onto the output signal

bool MM_CCT::can_push_bufinv_backward(MM_FRAG* frag, MM_PIN* in) const {
    if (!in && !frag->is_buf_or_inv())
        return false;
    MM_PIN* out = frag->get_single_out_pin();
    if (out->no_push_bufinv() && frag->is_lut())
        return false;
    MM_SIG* out_sig = out->get_sig();
    MM_PIN* data = in ? in : frag->get_bufinv_in_pin();
    if (!out_sig || !data || !data->get_sig() || data->get_sig() == out_sig)
        return false;
    // On a net with other drivers (a bus, a pad) the input signal's driver and loads
    // would join them: an open-drain or tristate buffer is no plain wire there.
    if (out_sig->get_num_drive_pins() != 1)
        return false;
    MM_SIG* in_sig = data->get_sig();
    MM_PIN* driver = in_sig->get_num_drive_pins() == 1 ? in_sig->get_single_drive_pin() : nullptr;
    if (!driver || in_sig->get_num_phantom_connections() != 0)
        return false;
    if (data->no_push_bufinv() || in_sig->no_merge() || in_sig->no_clip() ||
        driver->no_push_bufinv())
        return false;
    if (!frag->can_packer_combine(driver->get_frag()) || is_group(frag))
        return false;
    if (frag->is_inv()) {
        if (driver->no_toggle())
            return false;
        for (MM_PIN* load : load_pins(in_sig))
            if (load != data && load->no_toggle())
                return false;
    }
    return true;
}

MM_SIG* MM_CCT::push_bufinv_backward(MM_FRAG* frag) {
    if (!can_push_bufinv_backward(frag, nullptr))
        return nullptr;
    const bool inverter = frag->is_inv();
    MM_PIN* data = frag->get_bufinv_in_pin();
    MM_PIN* out = frag->get_single_out_pin();
    MM_SIG* in_sig = data->get_sig();
    MM_SIG* out_sig = out->get_sig();
    MM_PIN* driver = in_sig->get_single_drive_pin();
    strip_fast_pinlocks_from_loads(nugget_, out_sig);
    release_other_inputs(nugget_, frag, data);
    nugget_->disconnect(data);
    nugget_->disconnect(out);
    move_pin(nugget_, driver, out_sig);
    nugget_->copy_tsrefs(in_sig, out_sig);
    nugget_->copy_tsrefs_with_tig_union(data, driver);
    nugget_->copy_tsrefs_with_tig_union(out, driver);
    nugget_->copy_tsrefs(frag, driver->get_frag());
    if (inverter) {
        nugget_->toggle_pin(driver);
        nugget_->toggle_phys_inv(driver);
    }
    move_each_load(in_sig, [&](MM_PIN* load) {
        move_pin(nugget_, load, out_sig);
        settle_moved_load(this, nugget_, frag, load, inverter);
    });
    return retire_bufinv(this, nugget_, frag, out_sig, in_sig);
}

// ---- the reverse edits

namespace {

bool name_is_free(const MM_CCT* cct, const char* name) {
    return name && !cct->find_sig_by_name(name) && !cct->find_frag_by_name(name);
}

// A one-input look-up table of that personality type, added under the name with
// an annotation of its own.
MM_FRAG* add_bufinv_frag(MM_CCT_NUGGET* nugget, const char* eqn, const char* pm_type,
                         const char* name) {
    MM_FRAG* frag = MM_CCT::create_lut_frag(1, eqn);
    frag->set_pm_type(pm_type);
    nugget->add_frag(frag, name);
    auto* anno = new MM_ANNO(frag, nullptr);
    nugget->get_nugget(frag)->set_anno(anno);
    nugget->add_anno(anno);
    return frag;
}

} // namespace

signed char MM_CCT::can_add_buffer(MM_SIG* sig, unsigned short n, const char* name) {
    return n <= sig->get_num_load_pins() && name_is_free(this, name);
}

MM_SIG* MM_CCT::add_buffer(MM_SIG* sig, unsigned short n, const char* name) {
    if (!can_add_buffer(sig, n, name))
        return nullptr;
    MM_FRAG* buf = add_bufinv_frag(nugget_, "<0>", "BUF", name);
    MM_SIG* new_sig = nugget_->create_sig(name);
    nugget_->copy_tsrefs(sig, new_sig);
    nugget_->move_load_pins(sig, new_sig, n);
    nugget_->connect(buf->get_single_in_pin(), sig);
    nugget_->connect(buf->get_single_out_pin(), new_sig);
    MM_SIG_NUGGET* new_nugget = nugget_->get_nugget(new_sig);
    new_nugget->set_never_0(sig->is_never_0());
    new_nugget->set_never_1(sig->is_never_1());
    new_nugget->set_never_Z(sig->is_never_Z());
    nugget_->simulate_frag(buf);
    nugget_->deduce_sig_backward(new_sig);
    return new_sig;
}

signed char MM_CCT::can_insert_inverter(MM_PIN* pin, const char* name) {
    return !pin->no_toggle() && pin->get_sig() && name_is_free(this, name);
}

MM_FRAG* MM_CCT::insert_inverter(MM_PIN* pin, const char* name) {
    if (!can_insert_inverter(pin, name))
        return nullptr;
    MM_FRAG* inv = add_bufinv_frag(nugget_, "!<0>", "INV", name);
    MM_SIG* old_sig = pin->get_sig();
    MM_SIG* new_sig = nugget_->create_sig(name);
    nugget_->copy_tsrefs(old_sig, new_sig);
    move_pin(nugget_, pin, new_sig);
    // The inverter sits between the pin and its old signal, facing the pin's way.
    const bool output = pin->is_output();
    nugget_->connect(inv->get_single_in_pin(), output ? new_sig : old_sig);
    nugget_->connect(inv->get_single_out_pin(), output ? old_sig : new_sig);
    MM_SIG_NUGGET* new_nugget = nugget_->get_nugget(new_sig);
    new_nugget->set_never_0(old_sig->is_never_1());
    new_nugget->set_never_1(old_sig->is_never_0());
    new_nugget->set_never_Z(old_sig->is_never_Z());
    new_nugget->set_redundant(old_sig->is_redundant());
    // The pin takes the inversion back, so the circuit's function is unchanged.
    nugget_->toggle_pin(pin);
    nugget_->toggle_phys_inv(pin);
    nugget_->simulate_frag(inv);
    nugget_->simulate_frag(pin->get_frag());
    return inv;
}

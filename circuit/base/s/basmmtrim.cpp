// Removal of signals and frags, trimming of dead and constant logic, and
// constant signals.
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
#include "basmmxref.h"
#include "port_env.h"
#include "port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_property.h"

static const char KOR_UNIT[] = "basmmtrim";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmtrim_msg_init;

// Set at load: removed constant signals leave no STUCK_AT mark on their networks.
static const bool no_stuck_at = Port_Env::GetEnv("VOR_MAP_NO_STUCK_AT") != nullptr;

static const char* text_or_null(const char* text) {
    return text ? text : "(null)";
}

// Replaces the property of that name, if any, with a 32-bit integer one.
static void put_int_property(Qdm_PropertyHolder* holder, const char* name, std::int32_t value) {
    if (Qdm_Property* old = holder->GetPropertyByName(name))
        holder->RemoveProperty(old);
    Qdm_Property::NewPropertyInt32(name, value, holder, true, true);
}

static void mark_stuck_at(MM_SIG* sig) {
    Qdh_PrimNetwork* network = sig->get_lndnet();
    if (!network || no_stuck_at)
        return;
    if (sig->is_stuck_at_0())
        put_int_property(network->GetNativeQdmNetwork(), "STUCK_AT", 0);
    else if (sig->is_stuck_at_1())
        put_int_property(network->GetNativeQdmNetwork(), "STUCK_AT", 1);
}

// Trims the timing references of every pin of the list.
static void trim_pin_tsrefs(MM_CCT_NUGGET* nugget, MM_SIG* sig, bool drivers) {
    PLIST_ITER it;
    if (drivers) {
        sig->push_drive_pin_iter(it);
        for (MM_PIN* pin = sig->get_first_drive_pin(it); pin; pin = sig->get_next_drive_pin(it))
            nugget->get_nugget(pin)->trim_all_tsrefs();
        sig->pop_drive_pin_iter(it);
    } else {
        sig->push_load_pin_iter(it);
        for (MM_PIN* pin = sig->get_first_load_pin(it); pin; pin = sig->get_next_load_pin(it))
            nugget->get_nugget(pin)->trim_all_tsrefs();
        sig->pop_load_pin_iter(it);
    }
}

void MM_CCT_NUGGET::remove_sig(MM_SIG* sig) {
    trim_pin_tsrefs(this, sig, true);
    trim_pin_tsrefs(this, sig, false);
    disconnect_all_pins(sig);
    mark_stuck_at(sig);
    MM_SIG_NUGGET* sig_nugget = get_nugget(sig);
    MM_XREF* xref = sig_nugget->get_xref();
    if (!xref)
        KOR_MSG->issueFatal(2, "remove_sig has NULL xref.\n");
    xref->set_sig(nullptr);
    // A buffer/inverter annotation must not keep pointing at the deleted signal.
    if (MM_ANNO* anno = sig_nugget->get_anno(); anno && anno->get_bufinv_sig() == sig)
        anno->set_bufinv_sig(nullptr);
    sigs_->remove_by_idx(sig, sig_nugget->get_idx());
    sig_tag_hash_->remove(sig);
    forget_pulled(sig);
    delete_sig(sig);
}

// Disconnects every connected pin of the frag's input or output list, in order.
static void disconnect_frag_pins(MM_CCT_NUGGET* nugget, MM_FRAG* frag, bool outputs) {
    std::int32_t n = outputs ? frag->get_num_out_pins() : frag->get_num_in_pins();
    for (std::int32_t i = 0; i < n; ++i) {
        MM_PIN* pin = outputs ? frag->get_out_pin_by_count(i) : frag->get_in_pin_by_count(i);
        if (pin->get_sig())
            nugget->disconnect(pin);
    }
}

void MM_CCT_NUGGET::remove_frag(MM_FRAG* frag) {
    if (frag->is_phantom())
        KOR_MSG->issueFatal(2, "remove_frag %s should not be a phantom.\n",
                            text_or_null(frag->get_name()));
    MM_FRAG_NUGGET* frag_nugget = get_nugget(frag);
    MM_XREF* xref = frag_nugget->get_xref();
    if (!xref)
        KOR_MSG->issueFatal(2, "remove_frag frag has NULL xref.\n");
    xref->set_frag(nullptr);
    disconnect_frag_pins(this, frag, false);
    disconnect_frag_pins(this, frag, true);
    // Both lists find the frag through their pointer index: no scan of long lists.
    if (frag->is_buf_or_inv() && bufinvs_->contains(frag))
        bufinvs_->remove_first(frag);
    annos_->remove_frag(frag);
    frags_->remove_by_idx(frag, frag_nugget->get_idx());
    frag_tag_hash_->remove(frag);
    delete_frag(frag);
}

void MM_CCT_NUGGET::move_load_pins(MM_SIG* from, MM_SIG* to, std::int32_t n) {
    std::vector<MM_PIN*> moving;
    PLIST_ITER it;
    from->push_load_pin_iter(it);
    for (MM_PIN* pin = from->get_first_load_pin(it);
         pin && static_cast<std::int32_t>(moving.size()) < n; pin = from->get_next_load_pin(it))
        moving.push_back(pin);
    from->pop_load_pin_iter(it);
    for (MM_PIN* pin : moving) {
        disconnect(pin);
        connect(pin, to);
    }
}

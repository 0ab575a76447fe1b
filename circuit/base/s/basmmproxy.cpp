/*
 * Gives its callers access to the internals of a circuit and of its frags, signals and pins: the
 * lists, the nugget attached to each object, and the calls that create, connect and delete them.
 * The list getters hand out pointers to the live lists, not copies, so a change made through one
 * changes the circuit itself. Creation and registration are separate steps: a frag from
 * create_frag enters the circuit through add_frag.
 */
#include "basmmproxy.h"

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmmproxy";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmproxy_msg_init;

PLIST* MM_CCT_PROXY::get_sigs() const {
    return cct_->sigs_;
}
PLIST* MM_CCT_PROXY::get_frags() const {
    return cct_->frags_;
}
PLIST* MM_CCT_PROXY::get_phantoms() const {
    return cct_->phantoms_;
}
// Points into the frag itself, so the result must not be used after delete_frag.
PLIST* MM_CCT_PROXY::get_in_pins(MM_FRAG* frag) const {
    return &frag->in_pins_;
}
PLIST* MM_CCT_PROXY::get_out_pins(MM_FRAG* frag) const {
    return &frag->out_pins_;
}

MM_CCT_NUGGET* MM_CCT_PROXY::get_nugget(MM_CCT* cct) const {
    return cct->nugget_;
}
MM_FRAG_NUGGET* MM_CCT_PROXY::get_nugget(MM_FRAG* frag) const {
    return frag->nugget_;
}
MM_SIG_NUGGET* MM_CCT_PROXY::get_nugget(MM_SIG* sig) const {
    return sig->nugget_;
}
MM_PIN_NUGGET* MM_CCT_PROXY::get_nugget(MM_PIN* pin) const {
    return pin->nugget_;
}

MM_SIG* MM_CCT_PROXY::create_sig(std::int32_t tag, MM_XREF* xref) {
    return new MM_SIG(tag, xref);
}

MM_FRAG* MM_CCT_PROXY::create_frag(MM_FRAG_NUGGET* nugget) {
    return new MM_FRAG(nugget);
}

MM_PIN* MM_CCT_PROXY::add_pin(MM_FRAG* frag, const char* name, signed char is_output) {
    auto* pin = new MM_PIN(frag, name, is_output);
    frag->add_pin(pin);
    return pin;
}

void MM_CCT_PROXY::set_frag_tag(MM_FRAG* frag, std::int32_t tag) {
    frag->tag_ = tag;
}

void MM_CCT_PROXY::add_frag(MM_FRAG* frag) {
    cct_->add_frag(frag);
}

void MM_CCT_PROXY::connect(MM_PIN* pin, MM_SIG* sig) {
    pin->connect(sig);
}

void MM_CCT_PROXY::disconnect(MM_PIN* pin) {
    pin->disconnect();
}

// Detaches the whole signal in one pass instead of calling disconnect for each pin. Only the load
// and drive lists are handled here, hence the fatal message if phantom connections remain.
void MM_CCT_PROXY::disconnect_all_pins(MM_SIG* sig) {
    if (sig->get_num_phantom_connections() != 0)
        KOR_MSG->issueFatal(2, "sig %s still has phantom connections.\n",
                            sig->get_name() ? sig->get_name() : "(null)");
    // Clears the pin side of every pin of the list, in order; the lists are emptied after.
    auto unlink_all = [](const PLIST& pins) {
        for (MM_PIN* pin : mm_entries<MM_PIN>(&pins))
            pin->unlink_from_sig();
    };
    unlink_all(sig->load_pins_);
    unlink_all(sig->drive_pins_);
    sig->drive_pins_.remove_all();
    sig->load_pins_.remove_all();
    // The load list is now empty, so the counts kept beside it must go to zero too.
    sig->num_live_loads_ = 0;
    sig->num_live_two_sided_loads_ = 0;
}

void MM_CCT_PROXY::delete_frag(MM_FRAG* frag) {
    delete frag;
}
void MM_CCT_PROXY::delete_sig(MM_SIG* sig) {
    delete sig;
}
void MM_CCT_PROXY::delete_pin(MM_PIN* pin) {
    delete pin;
}

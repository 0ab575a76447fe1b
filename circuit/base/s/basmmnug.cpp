// The circuit nugget's walks, forwarded to its circuit.
#include "basmmnug.h"
#include "basmmcct.h"
#include "port/port_msg.h"

// Lets a circuit nugget be walked as if it were the circuit itself: signals, frags, phantoms and
// buffer-inverter entries each get the same push, pop, first, next and count calls. Every call
// goes straight to get_cct(), so the nugget needs a circuit before any of them is used.
static Port_MsgDispatcherInit basmmnug_msg_init;

// The caller's iterator is passed on by reference and the nugget keeps no position of its own.
void MM_CCT_NUGGET::push_sig_iter(PLIST_ITER& it) const {
    get_cct()->push_sig_iter(it);
}
void MM_CCT_NUGGET::pop_sig_iter(PLIST_ITER& it) const {
    get_cct()->pop_sig_iter(it);
}
MM_SIG* MM_CCT_NUGGET::get_first_sig(PLIST_ITER& it) const {
    return get_cct()->get_first_sig(it);
}
MM_SIG* MM_CCT_NUGGET::get_next_sig(PLIST_ITER& it) const {
    return get_cct()->get_next_sig(it);
}
// Asked of the circuit on each call; no count is cached here that could go stale.
std::int32_t MM_CCT_NUGGET::get_num_sigs() const {
    return get_cct()->get_num_sigs();
}

void MM_CCT_NUGGET::push_frag_iter(PLIST_ITER& it) const {
    get_cct()->push_frag_iter(it);
}
void MM_CCT_NUGGET::pop_frag_iter(PLIST_ITER& it) const {
    get_cct()->pop_frag_iter(it);
}
MM_FRAG* MM_CCT_NUGGET::get_first_frag(PLIST_ITER& it) const {
    return get_cct()->get_first_frag(it);
}
MM_FRAG* MM_CCT_NUGGET::get_next_frag(PLIST_ITER& it) const {
    return get_cct()->get_next_frag(it);
}
std::int32_t MM_CCT_NUGGET::get_num_frags() const {
    return get_cct()->get_num_frags();
}

// Phantoms have a walk of their own, and their pins are in no signal's lists, so a walk over
// signals does not lead to them.
void MM_CCT_NUGGET::push_phantom_iter(PLIST_ITER& it) const {
    get_cct()->push_phantom_iter(it);
}
void MM_CCT_NUGGET::pop_phantom_iter(PLIST_ITER& it) const {
    get_cct()->pop_phantom_iter(it);
}

MM_FRAG* MM_CCT_NUGGET::get_first_phantom(PLIST_ITER& it) const {
    return get_cct()->get_first_phantom(it);
}

MM_FRAG* MM_CCT_NUGGET::get_next_phantom(PLIST_ITER& it) const {
    return get_cct()->get_next_phantom(it);
}

std::int32_t MM_CCT_NUGGET::get_num_phantoms() const {
    return get_cct()->get_num_phantoms();
}

// This walk also yields MM_FRAG pointers, so the type of a result does not tell which list it came
// from.
void MM_CCT_NUGGET::push_bufinv_iter(PLIST_ITER& it) const {
    get_cct()->push_bufinv_iter(it);
}
void MM_CCT_NUGGET::pop_bufinv_iter(PLIST_ITER& it) const {
    get_cct()->pop_bufinv_iter(it);
}

MM_FRAG* MM_CCT_NUGGET::get_first_bufinv(PLIST_ITER& it) const {
    return get_cct()->get_first_bufinv(it);
}

MM_FRAG* MM_CCT_NUGGET::get_next_bufinv(PLIST_ITER& it) const {
    return get_cct()->get_next_bufinv(it);
}

std::int32_t MM_CCT_NUGGET::get_num_bufinvs() const {
    return get_cct()->get_num_bufinvs();
}

// Doodle circuits, and the circuit operations that draw into any circuit by
// name: adding a frag under a name, connecting with inversion, and copying a
// signal or a frag out of another circuit.
#include "basmmdoodle.h"

#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmhash.h"
#include "basmmnug.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmxref.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "basmmdoodle";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmdoodle_msg_init;

// ---- MM_DOODLE_CCT

MM_DOODLE_CCT::MM_DOODLE_CCT() : MM_CCT(static_cast<MM_FACTORY*>(nullptr)) {}

MM_DOODLE_CCT::~MM_DOODLE_CCT() = default;

MM_DOODLE_CCT* MM_DOODLE_CCT::find_doodle_by_tag(std::int32_t tag) {
    return dynamic_cast<MM_DOODLE_CCT*>(find_cct_by_tag(tag));
}

MM_SIG* MM_DOODLE_CCT::add_sig(const char* name) {
    return get_nugget(this)->find_create_sig_by_name(name);
}

void MM_DOODLE_CCT::connect(MM_PIN* pin, MM_SIG* sig, signed char invert) {
    get_nugget(this)->connect(pin, sig, invert);
}

// ---- circuit operations

void MM_CCT_NUGGET::add_frag(MM_FRAG* frag, const char* name) {
    MM_XREF* xref = xref_cache_->find_create_xref(name);
    if (xref->get_frag())
        KOR_MSG->issueFatal(2, "Frag with name %s already exists.\n", name);
    set_frag_tag(frag, frag_tag_hash_->get_next_tag());
    get_nugget(frag)->set_xref(xref);
    add_frag(frag);
}

void MM_CCT_NUGGET::connect(MM_PIN* pin, MM_SIG* sig, signed char invert) {
    connect(pin, sig);
    if (invert)
        toggle_pin(pin);
}

MM_SIG* MM_CCT_NUGGET::clone_sig(MM_SIG* sig) {
    MM_SIG* copy = find_create_sig_by_name(sig->get_name());
    copy_tsrefs(sig, copy);
    if (sig->no_merge())
        get_nugget(copy)->set_no_merge();
    return copy;
}

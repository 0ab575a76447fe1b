// Doodle circuits, and the circuit operations that draw into any circuit by
// name: adding a frag under a name, connecting with inversion, and copying a
// signal or a frag out of another circuit.
#include "basmmdoodle.h"

#include "basmmbdd.h"
#include "basmmcomplex.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmhash.h"
#include "basmmlut.h"
#include "basmmmodel.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmruler.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "pc/pc_constraint.h"
#include "port/port_msg.h"

// Builds and edits scratch circuits by name, and supplies the circuit nugget's operations for
// adding, connecting and cloning that this work rests on. The doodle methods check their arguments
// and pass the change to the circuit's nugget. Copying a complex frag's body clones its signals
// first, then clones each frag and connects the copy's pins to signals found by name. The checks
// report through issueFatal, and the code after them relies on that call not returning.
static const char KOR_UNIT[] = "basmmdoodle";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmdoodle_msg_init;

static const char* text_or_null(const char* text) {
    return text ? text : "(null)";
}

// ---- MM_DOODLE_CCT

MM_DOODLE_CCT::MM_DOODLE_CCT() : MM_CCT(static_cast<MM_FACTORY*>(nullptr)) {}

MM_DOODLE_CCT::~MM_DOODLE_CCT() = default;

// Gives null when the tag belongs to a circuit of another kind as well as when no circuit has it.
MM_DOODLE_CCT* MM_DOODLE_CCT::find_doodle_by_tag(std::int32_t tag) {
    return dynamic_cast<MM_DOODLE_CCT*>(find_cct_by_tag(tag));
}

// A signal that already has this name is returned instead of a second one being made.
MM_SIG* MM_DOODLE_CCT::add_sig(const char* name) {
    return get_nugget(this)->find_create_sig_by_name(name);
}

void MM_DOODLE_CCT::connect(MM_PIN* pin, MM_SIG* sig, signed char invert) {
    get_nugget(this)->connect(pin, sig, invert);
}

MM_FRAG* MM_DOODLE_CCT::add_model_frag(const char* name, const char* model_type, MM_FRAG* from) {
    MM_FRAG* frag = create_model_frag(model_type);
    if (!frag)
        KOR_MSG->issueFatal(2, "couldn't find model %s.\n", model_type);
    MM_CCT_NUGGET* nug = get_nugget(this);
    nug->add_frag(frag, name);
    // The origin block is taken over only when a source frag is given and has one; otherwise the
    // new frag's own setting is left alone.
    if (from && from->get_orig_blk())
        nug->get_nugget(frag)->set_orig_blk(from->get_orig_blk());
    return frag;
}

MM_FRAG* MM_DOODLE_CCT::add_lut_frag(const char* name, unsigned short num_in, const char* eqn) {
    MM_FRAG* frag = create_lut_frag(num_in, eqn);
    if (!frag)
        KOR_MSG->issueFatal(2, "couldn't create lut %s with %d inputs, eqn %s.\n", name, num_in,
                            eqn);
    get_nugget(this)->add_frag(frag, name);
    return frag;
}

// Connects each pin of the copy as the source pin at the same position is connected, to
// this circuit's signal of the same name.
static void connect_like(MM_DOODLE_CCT* doodle, MM_FRAG* from, MM_FRAG* to, bool outputs) {
    MM_CCT_NUGGET* nug = doodle->get_nugget(doodle);
    const std::int32_t n = mm_num_pins(from, outputs);
    for (std::int32_t i = 0; i < n; ++i) {
        MM_PIN* pin = mm_pin(from, outputs, i);
        MM_PIN* copy = mm_pin(to, outputs, i);
        // An unconnected source pin leaves its copy unconnected, and a position the copy does not
        // have is passed over.
        if (!pin->get_sig() || !copy)
            continue;
        // The signal must already be in the doodle, so signals have to be cloned before this runs.
        MM_SIG* sig = doodle->find_sig_by_name(pin->get_sig()->get_name());
        if (!sig)
            KOR_MSG->issueFatal(2,
                                "Cannot find signal %s in doodle circuit while connecting up "
                                "frags.\n",
                                pin->get_sig()->get_name());
        // Inversion is not passed on here, because clone_frag has already carried it over through
        // copy_pin; giving it again would toggle the pin a second time.
        nug->connect(copy, sig);
    }
}

void MM_DOODLE_CCT::clone_frags_from_complex(MM_FRAG* complex) {
    MM_CCT_NUGGET* nug = get_nugget(this);
    MM_COMPLEX_NUGGET* cn = MM_COMPLEX_NUGGET::cast(nug->get_nugget(complex));
    if (!cn)
        KOR_MSG->issueFatal(2, "Frag %s is not a complex frag.\n",
                            text_or_null(complex->get_name()));
    MM_CCT* body = cn->get_int_cct();
    // Every signal comes before the first frag, since connect_like stops with a fatal message on a
    // name it cannot find. A signal name already in the doodle is shared with the existing signal.
    for (MM_SIG* sig : mm_sigs(body))
        nug->clone_sig(sig);
    for (MM_FRAG* frag : mm_frags(body)) {
        // Frag names, unlike signal names, must be new to the doodle: add_frag refuses one already
        // taken. A phantom or complex frag inside the body is refused by clone_nugget.
        MM_FRAG* copy = nug->clone_frag(frag);
        connect_like(this, frag, copy, false);
        connect_like(this, frag, copy, true);
    }
}

void MM_DOODLE_CCT::remove_frag(MM_FRAG* frag) {
    if (!frag)
        KOR_MSG->issueFatal(2, "Calling remove_frag without valid frag.\n");
    // The tag lookup has to give back this very object, so a frag of another circuit that merely
    // has the same tag is refused before anything is removed.
    if (find_frag_by_tag(frag->get_tag()) != frag)
        KOR_MSG->issueFatal(2, "Cannot find frag by tag for remove_frag.\n");
    get_nugget(this)->remove_frag(frag);
}

void MM_DOODLE_CCT::remove_sig(MM_SIG* sig) {
    if (!sig)
        KOR_MSG->issueFatal(2, "Calling remove_sig without valid sig.\n");
    if (find_sig_by_tag(sig->get_tag()) != sig)
        KOR_MSG->issueFatal(2, "Cannot find sig by tag for remove_sig.\n");
    get_nugget(this)->remove_sig(sig);
}

void MM_DOODLE_CCT::disconnect_pin(MM_PIN* pin) {
    if (!pin)
        KOR_MSG->issueFatal(2, "Calling disconnect_pin without valid pin.\n");
    // A pin is checked through the frag it sits on: that frag must be the one this circuit holds
    // under its tag.
    if (find_frag_by_tag(pin->get_frag()->get_tag()) != pin->get_frag())
        KOR_MSG->issueFatal(2, "Cannot find pin by tag for disconnect_pin.\n");
    get_nugget(this)->disconnect(pin);
}

// ---- circuit operations

void MM_CCT_NUGGET::add_frag(MM_FRAG* frag, const char* name) {
    MM_XREF* xref = xref_cache_->find_create_xref(name);
    // An entry for the name may exist already; it is a conflict only if a frag is attached to it.
    if (xref->get_frag())
        KOR_MSG->issueFatal(2, "Frag with name %s already exists.\n", name);
    // The frag gets its tag and its name entry before the one-argument add_frag takes it into the
    // circuit.
    set_frag_tag(frag, frag_tag_hash_->get_next_tag());
    get_nugget(frag)->set_xref(xref);
    add_frag(frag);
}

void MM_CCT_NUGGET::connect(MM_PIN* pin, MM_SIG* sig, signed char invert) {
    connect(pin, sig);
    // This toggles the pin's present inversion instead of setting it, so the result depends on the
    // state the pin was in.
    if (invert)
        toggle_pin(pin);
}

MM_SIG* MM_CCT_NUGGET::clone_sig(MM_SIG* sig) {
    // If the name is already in this circuit, that signal is used and the timing references are
    // copied to it. The no-merge mark is only ever added: a source without it does not clear it on
    // an existing signal.
    MM_SIG* copy = find_create_sig_by_name(sig->get_name());
    copy_tsrefs(sig, copy);
    if (sig->no_merge())
        get_nugget(copy)->set_no_merge();
    return copy;
}

// ---- cloning

// The nugget of a copy: a look-up table gets a copy of the function, which it owns; any
// other frag a rule nugget of the same model.
static MM_FRAG_NUGGET* clone_nugget(MM_CCT_NUGGET* nug, MM_FRAG* frag) {
    if (frag->is_phantom() || frag->is_complex())
        KOR_MSG->issueFatal(2, "can't clone phantom or complex");
    if (frag->is_lut())
        return new MM_LUT_NUGGET(new MM_BDD_FUNC(nug->get_nugget(frag)->get_equiv_func()));
    // The model is looked up again by type name, so a frag can be cloned only while its model can
    // be found there.
    MM_MODEL* model = MM_MODEL::find_model(frag->get_model_type());
    if (!model)
        KOR_MSG->issueFatal(2, "couldn't find model %s.\n", text_or_null(frag->get_model_type()));
    return new MM_RULE_NUGGET(model);
}

// What a pin carries besides its connection: timing references, inversion and the
// set-only marks.
static void copy_pin(MM_CCT_NUGGET* nug, MM_PIN* from, MM_PIN* to) {
    nug->copy_tsrefs_with_tig_union(from, to);
    // Toggling gives the right result because the copy is new and its pin starts out not inverted.
    // It comes before the no-toggle mark is set.
    if (from->is_inverted())
        nug->toggle_pin(to);
    if (from->no_toggle())
        to->set_no_toggle();
    if (from->no_push_bufinv())
        to->set_no_push_bufinv();
    if (from->no_collapse_lut())
        to->set_no_collapse_lut();
}

MM_FRAG* MM_CCT_NUGGET::clone_frag(MM_FRAG* frag) {
    // The copy is made with its own nugget, named and registered, and only then given its
    // attributes. Its pins receive their marks but no signals; clone_frags_from_complex connects
    // them afterwards through connect_like.
    MM_FRAG* copy = create_frag(clone_nugget(this, frag));
    copy->set_pm_type(frag->get_pm_type());
    add_frag(copy, frag->get_name());
    MM_FRAG_NUGGET* copy_nugget = get_nugget(copy);
    copy_nugget->set_orig_blk(frag->get_orig_blk());
    copy_tsrefs(frag, copy);
    if (PC_CONSTRAINT* pack = frag->get_pack_constraint())
        copy_nugget->set_pack_constraint(new PC_CONSTRAINT(*pack));
    // Pins are matched by position over the source's count; where the copy has no pin at a
    // position, the source pin's marks are dropped.
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
        if (MM_PIN* pin = copy->get_in_pin_by_count(i))
            copy_pin(this, frag->get_in_pin_by_count(i), pin);
    for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i)
        if (MM_PIN* pin = copy->get_out_pin_by_count(i))
            copy_pin(this, frag->get_out_pin_by_count(i), pin);
    return copy;
}

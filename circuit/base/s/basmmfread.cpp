// The factory's readers of logical properties at import: signal, frag and pin
// constraints, and the further readers offered to device factories.
#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "pc/pc_constraint.h"
#include "qdh/qdh_prim.h"

// Presence properties count whatever their value.
static bool has_prop(const Qdm_PropertyHolderDerived* object, const char* name) {
    return object->GetPropertyByName(name) != nullptr;
}

void MM_FACTORY::read_sig_constraints(MM_CCT_NUGGET* nugget, MM_SIG* sig, Qdh_PrimNetwork* net) {
    MM_SIG_NUGGET* sn = nugget->get_nugget(sig);
    if (has_prop(net, "NOCLIP"))
        sn->set_no_clip();
    if (has_prop(net, "NOMERGE"))
        sn->set_no_merge();
}

// A constraint that ties a look-up table to a place or a packing group; an area
// group alone does not.
static bool pins_lut_function(const PC_CONSTRAINT* c) {
    return c->getLoc() || c->getRloc() || c->getBlkname() || c->getXBlkname() ||
           c->getMacroname() || c->getModularCellType() != 0;
}

void MM_FACTORY::read_frag_constraints(MM_CCT_NUGGET* nugget, MM_FRAG* frag, Qdh_PrimBlock* blk) {
    if (PC_CONSTRAINT* c = create_frag_const_from_props(blk)) {
        nugget->get_nugget(frag)->set_pack_constraint(c);
        // Neither merged into its loads nor moved through buffers and inverters.
        MM_PIN* out = frag->get_out_pin_by_count(0);
        if (out && frag->is_lut() && pins_lut_function(c)) {
            out->set_no_push_bufinv();
            out->set_no_collapse_lut();
        }
    }
    if (has_prop(blk, "LOCK_PINS"))
        frag->set_locked_pins();
}

void MM_FACTORY::read_pin_constraints(MM_CCT_NUGGET* nugget, MM_PIN* pin, Qdh_PrimPin* qpin) {
    if (has_prop(qpin, "FAST"))
        nugget->get_cct()->add_pinlock(pin, "FAST");
    Qdm_Property* target = qpin->GetPropertyByName("PINTARGET");
    if (target && target->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING)
        nugget->get_cct()->add_pinlock(pin, target->GetStringValue());
}

void MM_FACTORY::read_sig_info(MM_CCT_NUGGET* nugget, MM_SIG* sig, Qdh_PrimNetwork* net) {
    Qdm_Property* power = net->GetPropertyByName("POWER");
    if (!power || power->GetPropertyType() != Qdm_Property::QDM_PROPERTY_INT32)
        return;
    std::int32_t value = power->GetInt32Value();
    MM_SIG_NUGGET* sn = nugget->get_nugget(sig);
    sn->set_never_0(value != 0);
    sn->set_never_1(value == 0);
    sn->set_never_Z(1);
}

void MM_FACTORY::read_frag_info(MM_CCT_NUGGET*, MM_FRAG*, Qdh_PrimBlock*) {}

void MM_FACTORY::read_pin_info(MM_CCT_NUGGET*, MM_PIN* pin, Qdh_PrimPin* qpin) {
    if (has_prop(qpin, "NO_TOGGLE"))
        pin->set_no_toggle();
    if (has_prop(qpin, "NO_PUSH_BUFINV"))
        pin->set_no_push_bufinv();
    // The import reads NO_COLLAPSE_LUT; the physical writer writes NO_COLLAPSE.
    if (has_prop(qpin, "NO_COLLAPSE_LUT"))
        pin->set_no_collapse_lut();
}

// The factory's writers of the physical view: what a frag block, a physical pin
// and a physical network carry of the frag's identity and configuration, the
// pin's marks and lock, and the signal's value, priority and routing constraints.
#include <cstdint>
#include <cstring>
#include <utility>

#include "basmmanno.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmfragcorr.h"
#include "basmmlnwrap.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "pc/pc_constraint.h"
#include "pc/pc_loc.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmfwrite";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmfwrite_msg_init;

// Switches read at each use.
static bool is_lnm_checkpoint() {
    return Port_Env::GetEnv("VOR_MAP_LNM_CHECKPOINT") != nullptr;
}

// ---- the two ways of writing a property: added, or replacing one of the same name

static void add_prop(Qdm_PropertyHolder* holder, const char* name) {
    Qdm_Property::NewPropertyBool(name, holder, true, true);
}

static void remove_prop(Qdm_PropertyHolder* holder, const char* name) {
    if (Qdm_Property* old = holder->GetPropertyByName(name))
        holder->RemoveProperty(old);
}

// A null value gives a presence property.
static void replace_prop(Qdm_PropertyHolder* holder, const char* name, const char* value) {
    remove_prop(holder, name);
    if (value)
        Qdm_Property::NewPropertyString(name, value, holder, true, true);
    else
        add_prop(holder, name);
}

static void replace_prop(Qdm_PropertyHolder* holder, const char* name, std::int32_t value) {
    remove_prop(holder, name);
    Qdm_Property::NewPropertyInt32(name, value, holder, true, true);
}

// ---- frag blocks

// Copies onto the block each of the model's copy properties that the logical block
// or one of its ancestors carries: an entry "NAME,HIGHEST" takes the outermost
// carrier's, any other entry the innermost carrier's.
static void copy_model_props(MM_FACTORY* factory, const MM_MODEL* model, Qdh_PrimBlock* logical,
                             Qdm_Block* blk) {
    for (const char* entry : mm_copy_propnames(model)) {
        char* name = nullptr;
        char* mode = nullptr;
        Qdm_Property* prop = nullptr;
        if (parse_mult_val(entry, name, mode, ",")) {
            prop = std::strcmp(mode, "HIGHEST") == 0 ? factory->get_highest_prop(logical, name)
                                                     : factory->get_lowest_prop(logical, name);
            delete[] name;
            delete[] mode;
        } else {
            prop = factory->get_lowest_prop(logical, entry);
        }
        if (prop)
            LNW::create_prop(blk, prop);
    }
}

// The block a frag's properties are copied from: the one it was made from, else the
// only block of its annotation.
static Qdh_PrimBlock* get_copy_source(MM_FRAG* frag) {
    if (Qdh_PrimBlock* orig = frag->get_orig_blk())
        return orig;
    MM_ANNO* anno = frag->get_anno();
    return anno && anno->get_num_logblks() == 1 ? anno->get_root_logblk() : nullptr;
}

// The properties that the frag's cell model, then its personality type's model,
// copy from the logical design.
static void copy_frag_props(MM_FACTORY* factory, MM_FRAG* frag, Qdm_Block* blk) {
    Qdh_PrimBlock* logical = get_copy_source(frag);
    if (!logical)
        return;
    const char* model_type = frag->get_model_type();
    const MM_MODEL* model = MM_MODEL::find_model(model_type);
    if (!model)
        KOR_MSG->issueFatal(2, "can't find model for frag %s.\n", frag->get_name());
    copy_model_props(factory, model, logical, blk);
    const char* pm_type = frag->get_pm_type();
    if (pm_type && pm_type != model_type)
        if (const MM_MODEL* pm_model = MM_MODEL::find_model(pm_type))
            copy_model_props(factory, pm_model, logical, blk);
}

void MM_FACTORY::write_frag_info(MM_FRAG* frag, Qdm_Block* blk) {
    const char* model_type = frag->get_model_type();
    if (frag->is_lut()) {
        replace_prop(blk, "TYPE", model_type);
    } else {
        const char* pm_type = frag->get_pm_type();
        replace_prop(blk, "TYPE", pm_type);
        if (is_lnm_checkpoint() && pm_type && UT_STR::ICompare(model_type, pm_type) != 0)
            replace_prop(blk, "MODEL", model_type);
    }
    if (frag->was_guided())
        replace_prop(blk, "WAS_GUIDED", nullptr);
    if (const char* config = frag->get_config())
        replace_prop(blk, "FRAG_CONFIG", config);
    if (frag->is_lut())
        return;
    if (frag->is_iob_in())
        replace_prop(blk, "IOTYPE", "IN");
    if (frag->is_iob_out())
        replace_prop(blk, "IOTYPE", "OUT");
    copy_frag_props(this, frag, blk);
}

void MM_FACTORY::write_frag_constraints(MM_FRAG* frag, Qdm_Block* blk) {
    if (const PC_CONSTRAINT* pack = frag->get_pack_constraint()) {
        if (const PC_LOC* loc = pack->getLoc())
            replace_prop(blk, loc->isHierarchical() ? "HLOC" : "LOC", loc->getString());
        if (const PC_RLOC* rloc = pack->getRloc())
            replace_prop(blk, "RLOC", rloc->getString());
        const std::pair<const char*, const char*> names[] = {{"BLKNM", pack->getBlkname()},
                                                             {"QBLKNM", pack->getXBlkname()},
                                                             {"MACRONAME", pack->getMacroname()}};
        for (const auto& [name, value] : names)
            if (value)
                replace_prop(blk, name, value);
    }
    if (frag->locked_pins())
        replace_prop(blk, "LOCK_PINS", nullptr);
}

// ---- pins

void MM_FACTORY::write_pin_info(MM_PIN* pin, Qdm_Pin* qpin) {
    if (!is_lnm_checkpoint())
        return;
    if (pin->no_toggle())
        add_prop(qpin, "NO_TOGGLE");
    if (pin->no_push_bufinv())
        add_prop(qpin, "NO_PUSH_BUFINV");
    if (pin->no_collapse_lut())
        add_prop(qpin, "NO_COLLAPSE");
}

// A lock holding "FAST" anywhere marks the pin fast and targets what follows its
// first four characters.
void MM_FACTORY::write_pin_constraints(MM_PIN* pin, Qdm_Pin* qpin) {
    const char* lock = pin->get_pinlock();
    if (!lock)
        return;
    if (!UT_STR::FindString(lock, "FAST")) {
        replace_prop(qpin, "PINTARGET", lock);
        return;
    }
    add_prop(qpin, "FAST");
    if (std::strlen(lock) > 4)
        replace_prop(qpin, "PINTARGET", lock + 4);
}

// ---- networks

void MM_FACTORY::write_sig_info(MM_SIG* sig, Qdm_Network* net) {
    if (sig->get_num_drive_pins() == 0) {
        if (sig->is_stuck_at_0())
            replace_prop(net, "POWER", 0);
        else if (sig->is_stuck_at_1())
            replace_prop(net, "POWER", 1);
    }
    Qdh_PrimNetwork* lndnet = sig->get_lndnet();
    if (!lndnet)
        return;
    Qdm_Network* logical = lndnet->GetNativeQdmNetwork();
    if (get_write_stuck_at()) {
        if (sig->is_stuck_at_0())
            replace_prop(logical, "STUCK_AT", 0);
        else if (sig->is_stuck_at_1())
            replace_prop(logical, "STUCK_AT", 1);
    }
    if (is_lnm_checkpoint())
        replace_prop(net, "LOG_NET_TAG", Qdh_TagManager::GetTag(logical));
}

// A module port net keeps NOMERGE unless its frags lie where the module rules allow
// merging, or it feeds an input buffer.
static bool is_nomerge_released(MM_SIG* sig, const Qdm_Network* logical) {
    bool ibuf = !Port_Env::GetEnv("VOR_MAP_KEEP_IBUF_NOMERGE") && has_ibuf_load(sig);
    if (logical->GetPropertyByName("QMODULE_TAG") && (sig->only_active() || ibuf))
        return true;
    return logical->GetPropertyByName("QMODULE_PORTNET") && (sig->only_unique_pim() || ibuf);
}

// PRI clamped to 0..100; a PRI that is not an integer is ignored.
static void write_priority(MM_SIG* sig, const Qdm_Network* logical, Qdm_Network* net) {
    const Qdm_Property* pri = logical->GetPropertyByName("PRI");
    if (!pri)
        return;
    if (pri->GetPropertyType() != Qdm_Property::QDM_PROPERTY_INT32) {
        KOR_MSG->issueWarning("PRI on sig %s is not an integer - ignoring.\n", sig->get_name());
        return;
    }
    std::int32_t value = pri->GetInt32Value();
    std::int32_t used = value < 0 ? 0 : value > 100 ? 100 : value;
    if (used != value)
        KOR_MSG->issueWarning("Invalid priority %f on sig %s. Priority %f is used.",
                              static_cast<double>(value), sig->get_name(),
                              static_cast<double>(used));
    replace_prop(net, "PRI", used);
}

void MM_FACTORY::write_sig_constraints(MM_SIG* sig, Qdm_Network* net) {
    if (Port_Env::GetEnv("VOR_MAP_CHECKPOINT") && sig->no_clip())
        add_prop(net, "NOCLIP");
    Qdh_PrimNetwork* lndnet = sig->get_lndnet();
    Qdm_Network* logical = lndnet ? lndnet->GetNativeQdmNetwork() : nullptr;
    if (sig->no_merge() && !(logical && is_nomerge_released(sig, logical)))
        add_prop(net, "NOMERGE");
    if (!logical)
        return;
    write_priority(sig, logical, net);
    if (logical->GetPropertyByName("USELOWSKEWLINES"))
        add_prop(net, "USELOWSKEWLINES");
    if (Qdm_Property* route = logical->GetPropertyByName("ROUTE"))
        LNW::create_prop(net, route);
}

signed char has_ibuf_load(MM_SIG* sig) {
    return mm_any(mm_load_pins(sig), [](MM_PIN* pin) {
        return UT_STR::ICompare(pin->get_frag()->get_model_type(), "IBUF") == 0;
    });
}

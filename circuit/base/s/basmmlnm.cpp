// The physical export's modular-design steps: the module properties of the physical view.
#include "basmmlnm.h"

#include <cstring>
#include <vector>

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmlnwrap.h"
#include "basmmmodular.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "port_env.h"
#include "port_msg.h"
#include "qdh_mapcorr.h"
#include "qdh_modular.h"
#include "qdh_prim.h"
#include "ut_str.h"

static const char KOR_UNIT[] = "basmmlnm";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmlnm_msg_init;

// Set by the export from the logical view before the pseudo logic runs.
static bool has_active_module = false;
static bool has_pims = false;

void read_module_state(Qdm_View* mapexp) {
    Qdh_ModularDesign design(mapexp, 0);
    has_active_module = design.HasActiveModule();
    has_pims = design.GetDesignState() == 3;
}

// ---- helpers

// The logical network of a port net of the active module (it carries QMODULE_TAG).
static Qdm_Network* port_network(MM_SIG* sig) {
    Qdh_PrimNetwork* lndnet = sig->get_lndnet();
    Qdm_Network* net = lndnet ? lndnet->GetNativeQdmNetwork() : nullptr;
    return net && net->GetPropertyByName("QMODULE_TAG") ? net : nullptr;
}

// A property of the same name goes first; a null value makes a presence property.
static void replace_prop(Qdm_PropertyHolder* obj, const char* name, const char* value) {
    if (Qdm_Property* old = obj->GetPropertyByName(name))
        obj->RemoveProperty(old);
    if (value)
        Qdm_Property::NewPropertyString(name, value, obj, true, true);
    else
        Qdm_Property::NewPropertyBool(name, obj, true, true);
}

static bool same_text_nocase(const char* a, const char* b) {
    return UT_STR::ICompare(a, b) == 0;
}

// ---- module properties of the physical view

void add_qmodule_porttype_prop(MM_SIG* sig, Qdm_Network* net) {
    if (!port_network(sig))
        return;
    const char* type = nullptr;
    if (has_module_tbuf(sig))
        type = has_module_load(sig) ? "PORT_BI" : "PORT_TRI";
    else if (has_module_driver(sig))
        type = "PORT_OUT";
    else if (has_module_load(sig))
        type = "PORT_IN";
    if (type)
        replace_prop(net, "QMODULE_PORTTYPE", type);
    else if (!sig->is_stuck_at_0() && !sig->is_stuck_at_1())
        KOR_MSG->issueWarning("bad port net PORTTYPE, sig %s\n", sig->get_name());
}

void add_inactive_port_net_prop(MM_SIG* sig, Qdm_Network* net) {
    Qdh_PrimNetwork* lndnet = sig->get_lndnet();
    if (lndnet && lndnet->GetNativeQdmNetwork()->GetPropertyByName("INACTIVE_PORT_NET"))
        replace_prop(net, "INACTIVE_PORT_NET", nullptr);
}

static bool has_module_name_prop(Qdm_Network* net, const char* name) {
    const Qdm_Property* list = net->GetPropertyByName("MODULE_LIST");
    for (std::int32_t i = 0; list && i < list->GetNumStrings(); ++i)
        if (std::strcmp(list->GetStringAt(i), name) == 0)
            return true;
    return false;
}

// The module of the pin's frag joins the MODULE_LIST of the signal's physical network.
static void add_physnet_module_name_prop(MM_PIN* pin) {
    Qdm_Block* m = get_modblk(pin->get_frag());
    Qdm_Signal* physsig = m ? pin->get_sig()->get_physsig() : nullptr;
    if (!physsig)
        return;
    Qdm_Network* net = physsig->GetNetwork()->survivor();
    Qdm_Property* list = net->GetPropertyByName("MODULE_LIST");
    if (!list)
        list = Qdm_Property::NewPropertyStringList("MODULE_LIST", net, true, true);
    if (list->GetPropertyType() != Qdm_Property::QDM_PROPERTY_STRING_LIST)
        KOR_MSG->issueFatal(2, "MODULE_LIST is not a property string list.\n");
    if (!has_module_name_prop(net, m->GetName()))
        list->AppendString(m->GetName());
}

void add_physnet_module_name_prop(MM_SIG* sig, Qdh_PrimDesign*) {
    if (!has_active_module && !has_pims)
        return;
    PLIST_ITER it;
    sig->push_drive_pin_iter(it);
    for (MM_PIN* pin = sig->get_first_drive_pin(it); pin; pin = sig->get_next_drive_pin(it))
        add_physnet_module_name_prop(pin);
    sig->pop_drive_pin_iter(it);
    sig->push_load_pin_iter(it);
    for (MM_PIN* pin = sig->get_first_load_pin(it); pin; pin = sig->get_next_load_pin(it))
        add_physnet_module_name_prop(pin);
    sig->pop_load_pin_iter(it);
}

// Writes the cell type (and the module's name) of one physical block, or of each block of
// a group; true when the block belongs to the active module.
static bool add_qmodule_celltype_prop(Qdm_Block* b, Qdh_MapCorr* corr) {
    const char* type = LNW::get_string_prop(b, "TYPE");
    for (const char* skipped : {"CLIPPED", "CONSTANT", "REMOVED", "TS_TIMESPEC", "TS_TIMEGRP"})
        if (type && same_text_nocase(type, skipped))
            return false;
    const char* celltype = "PSEUDO";
    Qdm_Block* module = nullptr;
    Qdh_MapCorrBlock* corr_block = corr ? corr->GetCorrBlock(b) : nullptr;
    if (corr_block && corr_block->GetNumChildren() != 0) {
        celltype = "CONTEXT";
        Qdm_BlockItr members = corr_block->GetChildItr();
        module = get_modblk(members.Next());
        if (Port_Env::GetEnv("VOR_MAP_MODULE_PARANOID"))
            while (Qdm_Block* member = members.Next())
                if (get_modblk(member) != module)
                    KOR_MSG->issueFatal(2, "physblk is not uniquely MODULE, CONTEXT, or PIM.\n");
    }
    bool active = module && Qdh_ModularDesign::IsActiveModule(module);
    if (active)
        celltype = "MODULE";
    else if (module && Qdh_ModularDesign::IsPIM(module))
        celltype = "PIM";
    else if (module)
        KOR_MSG->issueFatal(2, "physblk is not MODULE, CONTEXT, PSEUDO, or PIM.\n");
    auto write = [celltype, module](Qdm_Block* target) {
        replace_prop(target, "QMODULE_CELLTYPE", celltype);
        if (module)
            replace_prop(target, "MODULE", module->GetName());
    };
    Qdm_BlockItr children = b->GetBlockItr();
    Qdm_Block* child = children.Next();
    if (!child)
        write(b);
    for (; child; child = children.Next())
        write(child);
    return active;
}

void add_qmodule_celltype_props(Qdh_PrimDesign* design, Qdh_MapCorr* corr) {
    if (!has_active_module && !has_pims)
        return;
    Qdm_View* view = design->GetNativeQdmDesign()->GetViewByName("FRAGCOVERED");
    bool wrote_module = false;
    if (Qdm_Block* top = view ? view->GetBlock() : nullptr) {
        Qdm_BlockItr children = top->GetBlockItr();
        while (Qdm_Block* b = children.Next())
            wrote_module |= add_qmodule_celltype_prop(b, corr);
    }
    if (has_active_module && !wrote_module)
        KOR_MSG->issueError("Active module is empty or has been trimmed away.\n");
}

// Each port of the module on a constant signal: that signal stays part of the interface.
static void constant_portnet_warning(MM_CCT* cct, Qdh_Module* module) {
    Qdm_Block* blk = module->GetQdmBlock();
    for (Qdm_Pin* pin : blk->pins()) {
        Qdm_Signal* outer = pin->GetSignal();
        Qdm_Network* net = outer ? outer->GetNetwork()->survivor() : nullptr;
        // A trimmed net, or one whose signal was renamed, has no signal by that name.
        MM_SIG* s = net ? cct->find_sig_by_name(net->GetName()) : nullptr;
        const char* constant = !s                   ? nullptr
                               : s->is_stuck_at_0() ? "GND"
                               : s->is_stuck_at_1() ? "VCC"
                                                    : nullptr;
        if (!constant)
            continue;
        if (pin->GetDirection() == Qdm_Pin::PIN_INPUT)
            KOR_MSG->issueWarning(
                "Input port %s of module %s is connected to %s signal %s. This constant signal "
                "is part of the module interface and will NOT be used to reduce logic inside the "
                "module. Please verify that this is the desired behaviour.\n",
                pin->GetName(), blk->GetName(), constant, net->GetName());
        else
            KOR_MSG->issueWarning(
                "Output port %s of module %s is connected to %s signal %s. This constant signal "
                "is part of the module interface and will NOT be used to reduce logic inside, or "
                "outside, the module. Please verify that this is the desired behaviour.\n",
                pin->GetName(), blk->GetName(), constant, net->GetName());
    }
}

void constant_portnet_warning(MM_CCT* cct, Qdh_PrimDesign* design) {
    Qdm_View* view = design->GetNativeQdmDesign()->GetViewByName("MAPEXPANDED");
    if (!view)
        return;
    Qdh_ModularDesign modular(view, 0);
    for (std::int32_t i = 0; i < modular.GetNumModules(); ++i) {
        Qdh_Module* module = modular.GetModule(i);
        if (module->IsActiveModule() || module->IsPIM())
            constant_portnet_warning(cct, module);
    }
}

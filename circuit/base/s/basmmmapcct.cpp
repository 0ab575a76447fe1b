// Reading the logical design into a circuit: the signal of each logical network,
// and the marks on the port nets of modules.
#include "basmmmapcct.h"

#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmhash.h"
#include "basmmlnwrap.h"
#include "basmmnug.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmxref.h"
#include "port_env.h"
#include "port_msg.h"
#include "qdh_modular.h"
#include "qdh_prim.h"
#include "qdh_tagmgr.h"

static const char KOR_UNIT[] = "basmmmapcct";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmmapcct_msg_init;

static bool add_inactive_noclips = true;
static bool add_active_noclips = true;
static bool add_pim_noclips = true;

// ---- the signal of a logical network

// One signal per logical network: a network whose name another network took is found
// again through the nugget's table, not by its name.
MM_SIG* MM_CCT_NUGGET::find_create_sig_by_lndnet(Qdh_PrimNetwork* network) {
    Qdm_Network* native = network->GetNativeQdmNetwork();
    auto found = lndnet_sigs_.find(native);
    if (found != lndnet_sigs_.end())
        return found->second;
    MM_XREF* xref = xref_cache_->find_create_xref(native->GetName());
    Qdh_PrimNetwork* named = xref->get_network();
    if (named && named->GetNativeQdmNetwork() != native) {
        KOR_MSG->issueStatus("name collision for two lndnets\n");
        xref = xref_cache_->create_deferred_xref();
    }
    if (xref->get_sig())
        return xref->get_sig();
    MM_SIG* sig = create_sig(sig_tag_hash_->get_next_tag(), xref);
    add_sig(sig);
    xref->set_network(network);
    lndnet_sigs_.emplace(native, sig);
    factory_->read_sig_constraints(this, sig, network);
    build_sig_tsrefs(native, sig);
    return sig;
}

// ---- module marks

void module_noclip_options() {
    if (Port_Env::GetEnv("VOR_MAP_NO_INACTIVE_NOCLIPS"))
        add_inactive_noclips = false;
    if (Port_Env::GetEnv("VOR_MAP_NO_ACTIVE_NOCLIPS"))
        add_active_noclips = false;
    if (Port_Env::GetEnv("VOR_MAP_NO_PIM_NOCLIPS"))
        add_pim_noclips = false;
}

bool is_inactive_module(Qdh_PrimBlock* block) {
    return Qdh_ModularDesign::IsInactiveModule(block->GetNativeQdmBlock());
}

bool is_active_module(Qdh_PrimBlock* block) {
    return Qdh_ModularDesign::IsActiveModule(block->GetNativeQdmBlock());
}

bool is_pim_module(Qdh_PrimBlock* block) {
    return Qdh_ModularDesign::IsPIM(block->GetNativeQdmBlock());
}

// The network outside the pin, else the one inside; null for a pin with neither.
static Qdm_Network* port_net(Qdm_Pin* pin) {
    Qdm_Signal* sig = pin->GetSignal() ? pin->GetSignal() : pin->GetChildSignal();
    return sig ? sig->GetNetwork()->survivor() : nullptr;
}

static void replace_prop(Qdm_Network* net, const char* name) {
    if (Qdm_Property* old = net->GetPropertyByName(name))
        net->RemoveProperty(old);
    Qdm_Property::NewPropertyBool(name, net, true, true);
}

void mark_module_port_nets(MM_CCT_NUGGET*, Qdh_PrimBlock* block) {
    if (!is_active_module(block))
        return;
    Qdm_Block* native = block->GetNativeQdmBlock();
    std::int32_t tag = Qdh_TagManager::GetTag(native);
    for (std::int32_t i = 0; i < native->GetNumPins(); ++i) {
        Qdm_Network* net = port_net(LNW::get_pin(native, static_cast<unsigned short>(i)));
        if (!net)
            continue;
        if (Qdm_Property* old = net->GetPropertyByName("QMODULE_TAG"))
            net->RemoveProperty(old);
        Qdm_Property::NewPropertyInt32("QMODULE_TAG", tag, net, true, true);
    }
}

void add_module_noclips(MM_CCT_NUGGET* nugget, Qdh_PrimBlock* block) {
    bool inactive = is_inactive_module(block);
    bool pim = !inactive && !is_active_module(block) && is_pim_module(block);
    bool apply = inactive                  ? add_inactive_noclips
                 : is_active_module(block) ? add_active_noclips
                 : pim                     ? add_pim_noclips
                                           : false;
    Qdh_PrimView* view = nugget->get_mapexp_view();
    if (!apply || !view)
        return;
    Qdm_Block* native = block->GetNativeQdmBlock();
    for (std::int32_t i = 0; i < native->GetNumPins(); ++i) {
        Qdm_Network* net = port_net(LNW::get_pin(native, static_cast<unsigned short>(i)));
        Qdh_PrimNetwork* client = net ? QdmResolve(view->GetContext(), net) : nullptr;
        if (!client)
            continue;
        MM_SIG* sig = nugget->find_create_sig_by_lndnet(client);
        nugget->get_nugget(sig)->set_no_clip();
        nugget->get_nugget(sig)->set_no_constant_propagate();
        sig->set_no_merge();
        if (pim)
            replace_prop(net, "QMODULE_PORTNET");
        else if (inactive)
            replace_prop(net, "INACTIVE_PORT_NET");
    }
}

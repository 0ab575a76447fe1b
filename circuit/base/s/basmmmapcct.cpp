// Reading the logical design into a circuit: the walk of the logical hierarchy, the
// frags and their connections, the signal of each logical network, and the marks on
// the port nets of modules.
#include "basmmmapcct.h"

#include <vector>

#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmhash.h"
#include "basmmlnwrap.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinref.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmtmgr.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "port/port_env.h"
#include "port/port_file.h"
#include "port/port_msg.h"
#include "qdh/qdh_logical.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_modular.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"

// Turns a logical design into the circuit the mapper works on. Opening picks the design and view,
// prepares tags and the block correspondence, and then hands the top block to the walk. The walk
// goes depth first: terminal blocks become frags whose pins join one signal per logical network,
// and hierarchical blocks have their port nets marked once their children are done. The table from
// native network to signal links pin connection, module marks and the later port check. Deferred
// names, simulation and the optional reduction to look-up tables follow only after the whole tree
// was read.
static const char KOR_UNIT[] = "basmmmapcct";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmmapcct_msg_init;

// These switches start enabled and are only ever cleared, by module_noclip_options(), so one
// turned off stays off for the rest of the process.
static bool add_inactive_noclips = true;
static bool add_active_noclips = true;
static bool add_pim_noclips = true;
// Grows the circuit's lists once, before the walk, by the view's number of networks.
static const bool pre_expand = !Port_Env::GetEnv("VOR_MAP_NO_PRE_EXPAND_PLIST");

// The working name of a design file that the import opens itself.
static const char WORK_FILE[] = "mapexp.qdm";

static const char* name_or_null(const char* name) {
    return name ? name : "NULL";
}

// ---- entry points

void MM_CCT::read_qdm(const char* file) {
    auto* qdm = new Qdm(file, "Korlib", KOR_UNIT_REVISION, false);
    if (!qdm->Exists(file))
        KOR_MSG->issueFatal(2, "Qdm file %s does not exist.\n", file);
    // Opening the working file under its own name would overwrite the input.
    if (Port_File::is_same_file(file, WORK_FILE))
        KOR_MSG->issueFatal(2, "Qdm file %s is the working file mapexp.qdm.\n", file);
    qdm->Open(file, WORK_FILE);
    read_qdm(qdm);
}

void MM_CCT::read_qdm(Qdm* qdm) {
    if (!qdm)
        KOR_MSG->issueFatal(2, "NULL Qdm to read.\n");
    Qdh_LogicalDesign logical = Qdh_LogicalDesign::Open(qdm);
    if (logical.problem == Qdh_LogicalDesign::NO_DESIGN)
        KOR_MSG->issueFatal(2, "Qdm has no designs to netlist!\n");
    if (!logical.expanded)
        KOR_MSG->issueDebug("Design does not have EXPANDED view so netlisting first view.\n");
    if (logical.problem == Qdh_LogicalDesign::NO_VIEW)
        KOR_MSG->issueFatal(2, "Design has no views to netlist!\n");
    // The transaction is registered before release() gives it up; after that the local holder no
    // longer has the pointer, so these two lines cannot change places.
    nugget_->set_qdm_txn(logical.txn.get());
    nugget_->own_import(logical.txn.release(), logical.context.release());
    read_qdm_specialized(qdm, logical.design, logical.view);
}

void MM_CCT::read_qdm_specialized(Qdm* qdm, Qdh_PrimDesign* design, Qdh_PrimView* view) {
    if (!design || !view)
        KOR_MSG->issueFatal(2, "NULL design or view to read.\n");
    Qdh_PrimBlock* top = view->GetBlock();
    if (!top)
        KOR_MSG->issueFatal(2, "View %s has no top block to netlist.\n",
                            view->GetNativeQdmView()->GetName());
    nugget_->set_qdm(qdm);
    nugget_->set_lnd(design);
    nugget_->set_mapexp_view(view);
    view->SetName("MAPEXPANDED");
    Qdm_View* native = view->GetNativeQdmView();
    auto* tags = new Qdh_TagManager(native); // the holder's for the rest of the process
    // Block and network tags must be in place before the walk: connecting a frag compares the
    // block's tag with the one in each pin reference, and active modules stamp their tag on their
    // port nets.
    tags->SynchronizeView(Qdh_TagManager::BLOCK);
    tags->SynchronizeView(Qdh_TagManager::NETWORK);
    Kl_MAPEXP_tagmgr::Instance()->set_tagmgr(tags);
    Qdm_View* fragcov = Qdm_View::NewView("FRAGCOVERED", native->GetDesign(), true, false, true);
    nugget_->set_fragcov_view(fragcov);
    nugget_->set_corr_mgr(new Qdh_MapCorr(native, fragcov));
    nugget_->create_ts_builder();
    nugget_->pre_expand_lists(view->GetNumNetworks());
    nugget_->read_logblk(top);
    nugget_->create_ts_design(top->GetNativeQdmBlock());
}

void MM_CCT_NUGGET::own_import(Qdm_Txn* txn, Qdh_PrimContext* context) {
    own_txn_ = txn;
    own_context_ = context;
}

void MM_CCT_NUGGET::pre_expand_lists(std::int32_t num_networks) {
    // One count serves as the estimate for all three lists: 5000 networks expand signals, frags
    // and annotations by 5000 each. The switch was read at static initialization, so changing the
    // environment later has no effect here.
    if (!pre_expand || num_networks <= 0)
        return;
    sigs_->expand(num_networks);
    KOR_MSG->issueDebug("Pre-Expand Signal Plist by %d\n", num_networks);
    frags_->expand(num_networks);
    KOR_MSG->issueDebug("Pre-Expand Frag Plist by %d\n", num_networks);
    annos_->expand(num_networks);
    KOR_MSG->issueDebug("Pre-Expand Anno Plist by %d\n", num_networks);
}

// ---- the walk

void MM_CCT_NUGGET::read_logblk(Qdh_PrimBlock* top) {
    // The switches are settled before the walk, because add_module_noclips() consults them as each
    // block finishes.
    module_noclip_options();
    // A frag that cannot be made does not stop the walk. The remaining blocks are still visited
    // and reported, and the run aborts only after that.
    if (!build_frags_for_logblk(top)) {
        KOR_MSG->issueError("Problem netlisting QDM. Exiting...\n");
        Port_MsgDispatcher::abort();
    }
    // This check relies on the signal table the walk has filled, and it must precede
    // nuke_non_luts(), which can remove the pad frags it looks for.
    warn_unpadded_ports(top);
    fix_deferred_xrefs();
    get_cct()->simulate();
    if (Port_Env::GetEnv("VOR_MAP_LUTS_ONLY"))
        nuke_non_luts();
}

// A hierarchical block is done once its children are: its module port nets are marked.
static void finish_hierarchical(MM_CCT_NUGGET* nugget, Qdh_PrimBlock* block) {
    mark_module_port_nets(nugget, block);
    add_module_noclips(nugget, block);
}

// The stack holds the hierarchical blocks being walked, each with its next child and
// whether every terminal block below it so far made a frag.
bool MM_CCT_NUGGET::build_frags_for_logblk(Qdh_PrimBlock* block) {
    struct Frame {
        Qdh_PrimBlock* block;
        std::int32_t next_child;
        bool ok;
    };
    // An explicit stack replaces recursion, so deep nesting does not use up the call stack. For a
    // top with a terminal A and a block B that holds a terminal C, the order is: push top, build
    // A, push B, build C, finish B, finish top. A failure in C reaches top through B's flag.
    std::vector<Frame> open;
    for (Qdh_PrimBlock* visit = block;;) {
        clipped_anno_ = annos_->get_clipped_anno();
        if (!clipped_anno_)
            KOR_MSG->issueFatal(2, "CLIPPED anno group not created?\n");
        // A block without a parent is exempt from the trash and terminal tests, so the design's
        // top is opened for its children whatever the factory would call it.
        bool below_top = visit->GetParentBlock() != nullptr;
        bool ok = true;
        if (below_top && factory_->is_trash(visit)) {
            // Nothing is pushed here, so the children of a trash block are not visited; the block
            // alone stands for them in the clipped group.
            annos_->add_anno_logblk(clipped_anno_, visit);
        } else if (below_top && factory_->is_terminal(visit)) {
            ok = build_terminal_frag(visit);
        } else if (visit->GetNumBlocks() > 0) {
            open.push_back({visit, 0, true});
        } else {
            KOR_MSG->issueWarning(
                "Block %s is not a recognized logical block. The mapper will continue to "
                "process the design but there may be design problems if this block does not "
                "get trimmed.\n",
                visit->GetNativeQdmBlock()->GetName());
            // An unrecognized leaf leaves ok true, so it causes a warning but no failed import,
            // and it is finished like a hierarchical block so that a module without contents still
            // gets its port marks.
            finish_hierarchical(this, visit);
        }
        // The stack can be empty here only when the starting block itself was not opened.
        if (open.empty())
            return ok;
        // A block that was just pushed has no result yet; its flag reaches the parent when it is
        // popped. Any other block reports to the frame on top now.
        if (open.back().block != visit)
            open.back().ok = open.back().ok && ok;
        // This closes as many levels as have run out of children: the last child of a last child
        // ends two frames in a row.
        while (open.back().next_child == open.back().block->GetNumBlocks()) {
            Frame done = open.back();
            open.pop_back();
            finish_hierarchical(this, done.block);
            if (open.empty())
                return done.ok;
            open.back().ok = open.back().ok && done.ok;
        }
        // The loop above leaves a frame with an unvisited child. Its index advances before the
        // descent, so the walk resumes at the next sibling.
        visit = open.back().block->GetChildBlock(open.back().next_child++);
    }
}

bool MM_CCT_NUGGET::build_terminal_frag(Qdh_PrimBlock* block) {
    // The tag is read before the frag is made, and the frag gets the one after it: a highest tag
    // of 41 gives 42.
    std::int32_t tag = get_max_frag_tag();
    Qdm_Block* native = block->GetNativeQdmBlock();
    MM_XREF* xref = xref_cache_->find_create_xref(native->GetName());
    if (MM_FRAG* holder = xref->get_frag()) {
        // A phantom has no annotation: the block it was made from names it.
        Qdh_PrimBlock* held = holder->get_root_logblk();
        if (!held)
            held = holder->get_orig_blk();
        if (!held)
            KOR_MSG->issueFatal(2, "Cannot find QDM block for frag %s.\n",
                                name_or_null(holder->get_name()));
        const std::int32_t held_tag = Qdh_TagManager::GetTag(held->GetNativeQdmBlock());
        KOR_MSG->issueWarning("QDM blocks with tags %d %d have the same name, %s\n", held_tag,
                              Qdh_TagManager::GetTag(native), native->GetName());
        // A renamed pad would no longer name its I/O.
        if (block->GetPrimType() == Qdh_PrimBlock::PRIM_PAD)
            KOR_MSG->issueError("Pad \"%s\" (tag %d) has the name of the block of tag %d, so the "
                                "mapped design would name it otherwise; a pad's name is the name "
                                "of its I/O. Give each pad a name of its own.\n",
                                native->GetName(), Qdh_TagManager::GetTag(native), held_tag);
        // Two frags cannot share one xref, so the later block gets a deferred one, which is dealt
        // with by fix_deferred_xrefs() once the walk is over.
        xref = xref_cache_->create_deferred_xref();
    }
    MM_FRAG* frag = factory_->create_frag(block);
    if (!frag) {
        KOR_MSG->issueWarning("Mapper failed to process logical block %s. Please refer to "
                              "previous error/warning message(s) to identify the problem.\n",
                              native->GetName());
        return false;
    }
    // A pack constraint that creation already set is kept; the block's own constraints are read
    // only when there is none.
    if (!frag->get_pack_constraint())
        factory_->read_frag_constraints(this, frag, block);
    set_frag_tag(frag, tag + 1);
    MM_FRAG_NUGGET* frag_nugget = get_nugget(frag);
    frag_nugget->set_xref(xref);
    // A phantom gets no annotation in connect_frag(), so this origin is what a later name clash
    // uses to find the block that holds the name.
    frag_nugget->set_orig_blk(block);
    connect_frag(frag, block);
    return true;
}

// The input side of a logical pin that nothing drives from outside: when its inner
// signal is its network's top signal, that network is clipped and not reported. A
// property of the same name already there needs no removal: the new one replaces it.
static void clip_dangling_childsig(Qdh_PrimPin* pin) {
    if (pin->GetNativeQdmPin()->GetDirection() != Qdm_Pin::PIN_INPUT)
        return;
    Qdh_PrimSignal* child = pin->GetChildSignal();
    if (!child)
        return;
    Qdh_PrimNetwork* network = child->GetNetwork();
    // A top signal elsewhere means that the network is not confined to the inside of this pin, so
    // it must not be clipped from here.
    if (network->GetTopSignal() != child)
        return;
    Qdm_Property::NewPropertyBool("CLIPPED", network, true, true);
    Qdm_Property::NewPropertyBool("NOREPORT", network, true, true);
}

// The logical pin of the frag pin's one reference; null for a pin without reference.
static Qdh_PrimPin* referenced_pin(MM_PIN* pin, Qdh_PrimBlock* block, bool output) {
    std::int32_t n = pin->get_num_pinrefs();
    if (n > 1)
        KOR_MSG->issueFatal(2,
                            output ? "number of pinrefs > 1\n" : "Pin has more than 1 pinref.\n");
    if (n == 0)
        return nullptr;
    MM_PINREF* ref = pin->get_single_pinref();
    // The reference holds only a pin index, which would silently pick a pin of the wrong block if
    // the tags did not agree.
    if (ref->get_logblk_tag() !=
        static_cast<std::uint32_t>(Qdh_TagManager::GetTag(block->GetNativeQdmBlock())))
        KOR_MSG->issueFatal(
            2, output ? "logic block and pinref logic block tag are not equal\n"
                      : "Logic block and pinref logic block do not have the same tag.\n");
    return LNW::get_prim_pin(block, ref->get_lndpin_idx());
}

void MM_CCT_NUGGET::connect_frag(MM_FRAG* frag, Qdh_PrimBlock* block) {
    if (frag->is_phantom()) {
        add_phantom(frag);
    } else {
        add_frag(frag);
        // An ordinary frag starts with no annotation and gets one here, entered both on the frag
        // and in the circuit's list.
        if (frag->get_anno())
            KOR_MSG->issueFatal(2, "Frag %s already has anno information.\n",
                                name_or_null(frag->get_name()));
        auto* anno = new MM_ANNO(frag, block);
        get_nugget(frag)->add_anno(anno);
        add_anno(anno);
        build_frag_tsrefs(block->GetNativeQdmBlock(), frag);
    }
    for (bool output : {false, true}) {
        std::int32_t n = mm_num_pins(frag, output);
        for (std::int32_t i = 0; i < n; ++i) {
            auto idx = static_cast<unsigned short>(i);
            MM_PIN* pin = mm_pin(frag, output, i);
            Qdh_PrimPin* lpin = referenced_pin(pin, block, output);
            if (!lpin)
                continue;
            if (Qdh_PrimSignal* outer = lpin->GetSignal()) {
                // The signal is created at the first pin that touches the network, so drivers and
                // loads meet in it whichever frag the walk reaches first.
                connect(pin, find_create_sig_by_lndnet(outer->GetNetwork()));
                // A bidirectional pin has its references through its input side.
                if (!output ||
                    frag->get_lnm_pintype(frag->get_out_pin_lnm_pinidx(idx)) == Qdm_Pin::PIN_OUTPUT)
                    build_pin_tsrefs(lpin->GetNativeQdmPin(), pin);
                continue;
            }
            // An open look-up-table input matters only if the equation depends on it: when the
            // function is just I0, an open I1 is redundant and passes silently. The error does not
            // end the walk.
            if (!output && frag->is_lut() && !frag->is_lut_var_redundant(idx))
                KOR_MSG->issueError(
                    "%s has an equation that uses an input pin that has no connected signal.  "
                    "Make sure that all the pins used in the equation for this LUT have signals "
                    "that are connected in your design.\n",
                    frag->formatblk(0));
            clip_dangling_childsig(lpin);
        }
    }
}

// Every frag but the look-up tables goes, those that can be converted becoming look-up
// tables; no signal may be trimmed afterwards.
void MM_CCT_NUGGET::nuke_non_luts() {
    MM_CCT* cct = get_cct();
    for (MM_FRAG* frag : mm_frags(cct)) {
        if (frag->is_lut())
            continue;
        if (cct->can_convert_frag_to_lut(frag)) {
            cct->convert_frag_to_lut(frag);
            continue;
        }
        // The annotation moves to the clipped group before the frag goes, so the logical block
        // stays accounted for.
        if (MM_ANNO* anno = frag->get_anno())
            merge_anno(anno, annos_->get_clipped_anno());
        remove_frag(frag);
    }
    for (MM_FRAG* phantom : mm_phantoms(cct))
        cct->remove_phantom(phantom);
    // This comes last because the removals leave signals without drivers or loads, which trimming
    // would otherwise take away.
    for (MM_SIG* sig : mm_sigs(cct))
        cct->set_no_clip(sig);
}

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
        // The fresh xref replaces the shared one, so the test below cannot hand back the signal of
        // the other network with this name.
        xref = xref_cache_->create_deferred_xref();
    }
    if (xref->get_sig())
        return xref->get_sig();
    MM_SIG* sig = create_sig(sig_tag_hash_->get_next_tag(), xref);
    add_sig(sig);
    xref->set_network(network);
    // The entry is made before constraints and tsrefs are read, so a lookup of the same network
    // from there finds this signal.
    lndnet_sigs_.emplace(native, sig);
    factory_->read_sig_constraints(this, sig, network);
    build_sig_tsrefs(native, sig);
    return sig;
}

MM_SIG* MM_CCT_NUGGET::find_sig_by_lndnet(const Qdm_Network* network) const {
    auto found = lndnet_sigs_.find(network);
    return found == lndnet_sigs_.end() ? nullptr : found->second;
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
    // Marks, table lookups and the port check all go through survivor(), so they agree on one
    // network object.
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
        // Children finish before their parents, so when nested active modules share a port net the
        // outer tag is written last and stays: an inner tag 7 gives way to an outer tag 3.
        if (Qdm_Property* old = net->GetPropertyByName("QMODULE_TAG"))
            net->RemoveProperty(old);
        Qdm_Property::NewPropertyInt32("QMODULE_TAG", tag, net, true, true);
    }
}

void add_module_noclips(MM_CCT_NUGGET* nugget, Qdh_PrimBlock* block) {
    bool inactive = is_inactive_module(block);
    // Inactive wins over active and active over PIM. A block that is both active and PIM therefore
    // follows the active switch and gets no QMODULE_PORTNET.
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
        // The signal is created even if no frag pin has touched the net yet, so the marks hold for
        // ports that are reached later in the walk.
        MM_SIG* sig = nugget->find_create_sig_by_lndnet(client);
        nugget->get_nugget(sig)->set_no_clip();
        nugget->get_nugget(sig)->set_no_constant_propagate();
        sig->set_no_merge();
        // Active modules get no property here, since mark_module_port_nets() has already put their
        // tag on the net.
        if (pim)
            replace_prop(net, "QMODULE_PORTNET");
        else if (inactive)
            replace_prop(net, "INACTIVE_PORT_NET");
    }
}

// ---- ports without pads

// Whether a pad frag drives or loads the signal.
static bool touches_pad(MM_SIG* sig) {
    return mm_any(mm_all_pins(sig), [](MM_PIN* pin) { return pin->get_frag()->is_pad() != 0; });
}

// The design meets the world through its pads: a top-level port is only a name, and the
// logic that only a padless port observes is unobserved to the mapper.
void MM_CCT_NUGGET::warn_unpadded_ports(Qdh_PrimBlock* top) {
    Qdm_Block* native = top->GetNativeQdmBlock();
    for (std::int32_t i = 0; i < native->GetNumPins(); ++i) {
        Qdm_Pin* port = LNW::get_pin(native, static_cast<unsigned short>(i));
        const Qdm_Network* net = port_net(port);
        if (!net)
            continue;
        // This only looks the signal up, since creating one would add it to a circuit that is
        // already built. A net without a signal falls through to the warning, while a port without
        // a net was passed over above.
        auto found = lndnet_sigs_.find(net);
        MM_SIG* sig = found == lndnet_sigs_.end() ? nullptr : found->second;
        if (sig && (sig->no_clip() || touches_pad(sig)))
            continue;
        KOR_MSG->issueWarning(
            "Port %s of the top block %s reaches no pad. The mapper sees the outside only "
            "through pads and NOCLIP nets: logic that reaches the outside only through this "
            "port will be trimmed. Connect the port's net to a pad primitive or mark it NOCLIP.\n",
            port->GetName(), native->GetName());
    }
}

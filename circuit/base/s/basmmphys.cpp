// The physical view of a circuit: one block per frag, group blocks with their ports,
// trashcans for the logical blocks that became nothing, and the correlation of
// blocks and pins with the logical view.
#include "basmmphys.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "basmmanno.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmlnm.h"
#include "basmmlnwrap.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinref.h"
#include "basmmsig.h"
#include "basmmtmgr.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "port/port_msg.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmphys";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmphys_msg_init;

// Names of group blocks that no port signal names; shared by every circuit of the process.
static std::int32_t unnamed_grp_idx = 0;

void set_correlation(Qdm_Block*, MM_ANNO*, Qdm_View*, Qdm_View*) {
    KOR_MSG->issueFatal(2, "multiple active correlations on same pair of views not supported.\n");
}

void MM_CCT_NUGGET::write_qdm(MM_ANNO* anno) {
    if (anno->is_trash_anno())
        create_phys_trashcan(anno);
    else if (anno->is_frag_anno())
        create_phys_frag(anno);
    else
        create_phys_group(anno);
}

// ---- trashcans and correlation blocks

static Qdh_MapCorrBlock::TRASH_TYPE get_trash_type(MM_ANNO* anno) {
    const char* type = anno->get_type();
    if (UT_STR::ICompare(type, "CLIPPED") == 0)
        return Qdh_MapCorrBlock::CLIPPED;
    if (UT_STR::ICompare(type, "CONSTANT") == 0)
        return Qdh_MapCorrBlock::CONSTANT;
    if (UT_STR::ICompare(type, "REMOVED") == 0)
        return Qdh_MapCorrBlock::REMOVED;
    if (anno->is_sig_anno())
        KOR_MSG->issueFatal(2, "sig_anno correlation not supported!\n");
    KOR_MSG->issueFatal(2, "NOT_PHYS correlation not supported!\n");
}

void MM_CCT_NUGGET::create_phys_trashcan(MM_ANNO* anno) {
    Qdh_MapCorrBlock::TRASH_TYPE type = get_trash_type(anno);
    Qdh_MapCorrBlock* trashcan = corr_mgr_->GetCorrTrashcan(type);
    if (!trashcan) {
        trashcan = corr_mgr_->CreateCorrTrashcan(type);
        Qdm_Property::NewPropertyBool("NOT_PHYS", trashcan->GetParent(), true, true);
    }
    set_logblks_phys_parent(anno, trashcan);
}

void MM_CCT_NUGGET::set_logblks_phys_parent(MM_ANNO* anno, Qdh_MapCorrBlock* corr) {
    for (Qdh_PrimBlock* blk : mm_logblks(anno))
        corr->AddChild(blk->GetNativeQdmBlock());
}

void MM_CCT_NUGGET::create_phys_frag(MM_ANNO* anno) {
    MM_FRAG* frag = anno->get_single_frag();
    if (!frag)
        KOR_MSG->issueFatal(2, "Frag is null.\n");
    Qdm_Block* block = create_frag_physblk(frag, fragcov_view_->GetBlock());
    set_logblks_phys_parent(anno, corr_mgr_->CreateCorrBlock(block));
    connect_frag_mapsigs(frag, block);
}

void MM_CCT_NUGGET::create_phys_group(MM_ANNO* anno) {
    Qdm_Block* group = create_group_physblk(anno);
    set_logblks_phys_parent(anno, corr_mgr_->CreateCorrBlock(group));
    for (MM_FRAG* frag : mm_frags(anno)) {
        create_frag_physblk(frag, group);
        connect_group_mapsigs(frag, group);
    }
}

// ---- group blocks

namespace {

// The group's own pins on one signal.
struct PIN_TALLY {
    std::int32_t drivers = 0;
    std::int32_t loads = 0;
};

// The ports of one group in the order they are found, each signal once over the three lists.
struct GROUP_PORTS {
    // Every signal classified so far, port or not: a signal's class depends on the
    // signal alone, and a net inside the group is met once per frag pin on it.
    std::unordered_set<const MM_SIG*> seen;
    // Compared with a signal's own pin counts, these tell on which sides of the
    // group its drivers and loads lie without walking the net, which may be a
    // clock net crossing many groups.
    std::unordered_map<const MM_SIG*, PIN_TALLY> tally;
    std::vector<MM_SIG*> ins;
    std::vector<MM_SIG*> outs;
    std::vector<MM_SIG*> bidis;

    std::size_t get_num_ports() const { return ins.size() + outs.size() + bidis.size(); }
};

} // namespace

// Files the signal as an input, output or two-way port of the group, or as none.
static void add_grpblk_port(GROUP_PORTS& ports, MM_SIG* sig) {
    if (!ports.seen.insert(sig).second)
        return;
    const PIN_TALLY& own = ports.tally[sig];
    bool drivers_inside = own.drivers > 0;
    bool loads_inside = own.loads > 0;
    bool outside = sig->get_num_drive_pins() > own.drivers || sig->get_num_load_pins() > own.loads;
    // A signal wholly inside the group leaves it only when it may not be clipped.
    if (!outside && !sig->no_clip())
        return;
    std::vector<MM_SIG*>* list = nullptr;
    if (drivers_inside)
        list = loads_inside ? &ports.bidis : &ports.outs;
    else if (loads_inside)
        list = &ports.ins;
    if (!list)
        return;
    list->push_back(sig);
}

// Counts the group's pins on each signal; a phantom's pins are in no signal's lists.
static void tally_grpblk_pins(GROUP_PORTS& ports, MM_ANNO* anno) {
    for (MM_FRAG* frag : mm_frags(anno)) {
        if (frag->is_phantom())
            continue;
        for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
            if (MM_SIG* sig = frag->get_in_pin_by_count(i)->get_sig())
                ++ports.tally[sig].loads;
        for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i)
            if (MM_SIG* sig = frag->get_out_pin_by_count(i)->get_sig())
                ++ports.tally[sig].drivers;
    }
}

static void collect_grpblk_ports(GROUP_PORTS& ports, MM_ANNO* anno) {
    tally_grpblk_pins(ports, anno);
    for (MM_FRAG* frag : mm_frags(anno)) {
        for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
            if (MM_SIG* sig = frag->get_in_pin_by_count(i)->get_sig())
                add_grpblk_port(ports, sig);
        for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i)
            if (MM_SIG* sig = frag->get_out_pin_by_count(i)->get_sig())
                add_grpblk_port(ports, sig);
    }
}

// "physical_group_<signal>_<n>" after an output port with a single driver, else
// "physical_group_<n>"; every name takes the next counter value.
static std::string make_group_name(const GROUP_PORTS& ports, MM_XREF_CACHE* names) {
    char number[16];
    MM_SIG* first_out = ports.outs.empty() ? nullptr : ports.outs.front();
    if (!first_out || first_out->get_num_drive_pins() != 1) {
        std::snprintf(number, sizeof number, "%d", unnamed_grp_idx++);
        return std::string("physical_group_") + number;
    }
    std::string base = std::string("physical_group_") + first_out->get_name();
    // A base name that names something in the circuit skips a counter value.
    if (names->find_xref(base.c_str()))
        ++unnamed_grp_idx;
    std::snprintf(number, sizeof number, "%d", unnamed_grp_idx++);
    return base + "_" + number;
}

// The port's signal inside the group block, beside the outer one.
static void connect_childsig(MM_SIG* sig, Qdm_Block* group, Qdm_Pin* pin) {
    if (pin->GetChildSignal())
        KOR_MSG->issueFatal(2, "childsig already exists.\n");
    pin->AddChildSignalInternal(Qdm_Signal::NewSignal(sig->get_name(), group, true, true), true,
                                true);
}

Qdm_Block* MM_CCT_NUGGET::create_group_physblk(MM_ANNO* anno) {
    GROUP_PORTS ports;
    collect_grpblk_ports(ports, anno);
    std::string name = make_group_name(ports, xref_cache_);
    Qdm_Block* group =
        Qdm_Block::NewBlock(name.c_str(), fragcov_view_->GetBlock(),
                            static_cast<unsigned>(ports.get_num_ports()), true, true);
    Qdm_Property::NewPropertyString("TYPE", "GROUP", group, true, true);
    Qdm_Property::NewPropertyBool("TRANSPARENT", group, true, true);
    if (UT_STR::Compare(anno->get_type(), "GROUP_REP") == 0)
        Qdm_Property::NewPropertyStringList("GROUPTYPE", group, true, true)
            ->AppendString("REPLICATION");

    std::unordered_map<const Qdm_Signal*, Qdm_Pin*>& port_pins = group_port_pins_[group];
    port_pins.clear();
    const std::pair<const std::vector<MM_SIG*>*, Qdm_Pin::PIN_DIRECTION> kinds[] = {
        {&ports.ins, Qdm_Pin::PIN_INPUT},
        {&ports.outs, Qdm_Pin::PIN_OUTPUT},
        {&ports.bidis, Qdm_Pin::PIN_BIDIR}};
    for (const auto& [list, dir] : kinds) {
        for (MM_SIG* sig : *list) {
            Qdm_Pin* pin = Qdm_Pin::NewPin(sig->get_name(), dir, group, true, true);
            connect_physsig(sig, group, pin);
            connect_childsig(sig, group, pin);
            port_pins.emplace(pin->GetSignal(), pin);
        }
    }
    return group;
}

// The first port pin of the block whose outer signal is the given one, or null.
static Qdm_Pin* find_port_pin(
    const std::unordered_map<const Qdm_Block*, std::unordered_map<const Qdm_Signal*, Qdm_Pin*>>&
        group_port_pins,
    const Qdm_Signal* outer, const Qdm_Block* block) {
    auto group = group_port_pins.find(block);
    if (group == group_port_pins.end())
        return nullptr;
    auto port = group->second.find(outer);
    return port == group->second.end() ? nullptr : port->second;
}

// ---- frag blocks and physical signals

// The pin's block's owner when that is a block.
static Qdm_Block* get_parent_block(Qdm_Block* block) {
    Qdm_PropertyHolder* owner = block->GetOwner();
    return owner && owner->GetObjectType() == QDM_OBJECT_BLOCK ? static_cast<Qdm_Block*>(owner)
                                                               : nullptr;
}

void MM_CCT_NUGGET::connect_physsig(MM_SIG* sig, Qdm_Block* block, Qdm_Pin* pin) {
    if (!sig)
        return;
    Qdm_Block* parent = get_parent_block(block);
    Qdm_Signal* physsig = sig->get_physsig();
    if (!physsig) {
        physsig = Qdm_Signal::NewSignal(sig->get_name(), parent, true, true);
        sig->set_physsig(physsig);
        Qdm_Network* net = physsig ? physsig->GetNetwork() : nullptr;
        if (!net)
            KOR_MSG->issueFatal(2, "NULL network for created physical sig.\n");
        add_qmodule_porttype_prop(sig, net);
        add_inactive_port_net_prop(sig, net);
        add_physnet_module_name_prop(sig, lnd_);
        factory_->write_sig_info(sig, net);
        factory_->write_sig_constraints(sig, net);
        annotate_sig_tsrefs(sig, net);
    }
    if (physsig->GetBlock() != parent) {
        // The signal reached the parent through one of its ports.
        Qdm_Pin* port = find_port_pin(group_port_pins_, physsig, parent);
        physsig = port ? port->GetChildSignal() : nullptr;
        if (!physsig)
            KOR_MSG->issueFatal(2, "Physical signal is bad.\n");
    }
    if (pin)
        pin->AddSignalInternal(physsig, true, true);
}

// The physical pin of a frag pin: the name of its place in the library's pin order.
static Qdm_Pin* find_phys_pin(MM_FRAG* frag, Qdm_Block* block, unsigned short lnm_idx) {
    return block->GetPinByIName(frag->get_lnm_pinname(lnm_idx));
}

// Connects one frag pin and writes its properties; INVERTED says whether a
// two-way physical pin's halves agree.
static void write_phys_pin(MM_CCT_NUGGET* nug, MM_PIN* pin, Qdm_Block* block, Qdm_Pin* phys_pin,
                           signed char& inverted_half) {
    nug->connect_physsig(pin->get_sig(), block, phys_pin);
    bool inverted = pin->is_inverted() != 0;
    if (inverted_half >= 0 && (inverted_half != 0) != inverted)
        KOR_MSG->issueFatal(2, "bi-directional pin with conflicting inversion.\n");
    if (inverted && inverted_half < 0)
        Qdm_Property::NewPropertyBool("INVERTED", phys_pin, true, true);
    inverted_half = inverted ? 1 : 0;
    MM_FACTORY* factory = nug->get_factory();
    factory->write_pin_info(pin, phys_pin);
    factory->write_pin_constraints(pin, phys_pin);
    nug->annotate_pin_tsrefs(pin, phys_pin);
}

Qdm_Block* MM_CCT_NUGGET::create_frag_physblk(MM_FRAG* frag, Qdm_Block* parent) {
    Qdm_Block* block = Qdm_Block::NewBlock(frag->get_name(), parent, 0, true, true);
    factory_->write_frag_info(frag, block);
    factory_->write_frag_constraints(frag, block);
    annotate_frag_tsrefs(frag, block);
    unsigned short num_lnm_pins = frag->get_num_lnm_pins();
    for (unsigned short i = 0; i < num_lnm_pins; ++i)
        Qdm_Pin::NewPin(frag->get_lnm_pinname(i), frag->get_lnm_pintype(i), block, true, true);

    // Per physical pin, the inversion of the frag pin written on it (-1: none yet).
    std::vector<signed char> inverted_half(num_lnm_pins, -1);
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i) {
        unsigned short idx = frag->get_in_pin_lnm_pinidx(static_cast<unsigned short>(i));
        write_phys_pin(this, frag->get_in_pin_by_count(i), block, find_phys_pin(frag, block, idx),
                       inverted_half[idx]);
    }
    for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i) {
        unsigned short idx = frag->get_out_pin_lnm_pinidx(static_cast<unsigned short>(i));
        write_phys_pin(this, frag->get_out_pin_by_count(i), block, find_phys_pin(frag, block, idx),
                       inverted_half[idx]);
    }
    return block;
}

// ---- pin correlation

// The logical pin a reference names, or null when its block or pin does not exist.
static Qdm_Pin* find_logical_pin(const MM_PINREF* ref) {
    Qdm_Block* blk = Kl_MAPEXP_tagmgr::Instance()->get_tagmgr()->FindBlock(ref->get_logblk_tag());
    return blk ? LNW::get_pin(blk, ref->get_lndpin_idx()) : nullptr;
}

// Each logical pin joins the first correlation pin that claims it, with that claim's inversion.
static void correlate_pin(Qdh_MapCorr* corr_mgr, MM_PIN* pin, Qdm_Pin* phys_pin) {
    Qdh_MapCorrPin* corr_pin = corr_mgr->GetCorrPin(phys_pin);
    if (!corr_pin)
        corr_pin = corr_mgr->CreateCorrPin(phys_pin);
    for (MM_PINREF* ref : mm_pinrefs(pin)) {
        Qdm_Pin* logical = find_logical_pin(ref);
        if (!logical || corr_mgr->GetCorrPin(logical))
            continue;
        corr_pin->AddChild(logical);
        if (ref->is_phys_inv())
            corr_pin->GetCorr()->SetInverted(logical);
    }
}

void MM_CCT_NUGGET::connect_frag_mapsigs(MM_FRAG* frag, Qdm_Block* block) {
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
        connect_to_frag_mapsig(
            frag->get_in_pin_by_count(i),
            LNW::get_pin(block, frag->get_in_pin_lnm_pinidx(static_cast<unsigned short>(i))));
    for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i)
        connect_to_frag_mapsig(
            frag->get_out_pin_by_count(i),
            LNW::get_pin(block, frag->get_out_pin_lnm_pinidx(static_cast<unsigned short>(i))));
}

void MM_CCT_NUGGET::connect_to_frag_mapsig(MM_PIN* pin, Qdm_Pin* phys_pin) {
    if (!pin->get_sig() || pin->get_num_pinrefs() == 0)
        return;
    correlate_pin(corr_mgr_, pin, phys_pin);
}

void MM_CCT_NUGGET::connect_group_mapsigs(MM_FRAG* frag, Qdm_Block* group) {
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
        connect_to_group_mapsig(frag->get_in_pin_by_count(i), group);
    for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i)
        connect_to_group_mapsig(frag->get_out_pin_by_count(i), group);
}

void MM_CCT_NUGGET::connect_to_group_mapsig(MM_PIN* pin, Qdm_Block* group) {
    MM_SIG* sig = pin->get_sig();
    if (!sig)
        return;
    Qdm_Signal* physsig = sig->get_physsig();
    if (physsig->GetBlock() == group)
        return; // the signal stays inside the group
    Qdm_Pin* port = find_port_pin(group_port_pins_, physsig, group);
    if (!port)
        KOR_MSG->issueFatal(2, "couldn't find pin connected to physsig %s.\n", physsig->GetName());
    if (pin->get_num_pinrefs() == 0)
        return;
    correlate_pin(corr_mgr_, pin, port);
}

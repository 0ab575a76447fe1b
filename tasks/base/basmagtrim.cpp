// Replaying what the guide run removed. Its correlation keeps, in three
// trashcans, the logical blocks whose frags it trimmed (CLIPPED), made constant
// (CONSTANT) or pushed away as buffers and inverters (REMOVED); each member is
// followed through the guide maps to the frag of the circuit, which gets the
// same treatment when the circuit allows it.
//
// Model operations used: MM_CCT::can_trim_frag/trim_frag,
// can_trim_constant_frag/trim_constant_frag, can_push_bufinv_forward/
// push_bufinv_forward, can_push_bufinv_backward/push_bufinv_backward,
// add_pinlock; MM_FRAG pin and type queries; MM_SIG load walk and name;
// LNW::get_pin; Port_Env::GetEnv.
#include <string>
#include <unordered_map>
#include <vector>

#include "basmaguide.h"
#include "basmagxref.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmlnwrap.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmagtrim";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmagtrim_msg_init;

namespace {

// The guide's correlation of its logical view with its physical view; it only
// reads the record the guide run wrote (a missing one is made empty, in memory).
class GUIDE_CORR {
public:
    explicit GUIDE_CORR(Qdh_PrimDesign* guide) {
        Qdm_Design* design = guide ? guide->GetNativeQdmDesign() : nullptr;
        Qdm_View* logical = design ? design->GetViewByName("MAPEXPANDED") : nullptr;
        Qdm_View* physical = design ? design->GetViewByName("FRAGCOVERED") : nullptr;
        if (logical && physical)
            corr_ = new Qdh_MapCorr(logical, physical);
    }
    ~GUIDE_CORR() { delete corr_; }
    GUIDE_CORR(const GUIDE_CORR&) = delete;
    GUIDE_CORR& operator=(const GUIDE_CORR&) = delete;

    Qdh_MapCorr* get() const { return corr_; }
    Qdh_MapCorrBlock* trashcan(Qdh_MapCorrBlock::TRASH_TYPE type) const {
        return corr_ ? corr_->GetCorrTrashcan(type) : nullptr;
    }

private:
    Qdh_MapCorr* corr_ = nullptr;
};

std::vector<Qdm_Block*> members_of(const Qdh_MapCorrBlock* trashcan) {
    std::vector<Qdm_Block*> members;
    members.reserve(static_cast<std::size_t>(trashcan->GetNumChildren()));
    Qdm_BlockItr itr = trashcan->GetChildItr();
    for (Qdm_Block* blk = itr.Next(); blk; blk = itr.Next())
        members.push_back(blk);
    return members;
}

// A member of a trashcan with the target block and the frag it leads to.
struct MEMBER_FRAG {
    Qdh_PrimBlock* target = nullptr;
    MM_FRAG* frag = nullptr;
};

// Guide block -> target block -> frag; no frag when either map has no entry,
// or when the frag entered has left the circuit since.
MEMBER_FRAG find_member_frag(MM_CCT* cct, Qdh_PrimDesign* guide, Qdm_Block* member) {
    MEMBER_FRAG found;
    Qdh_PrimBlock* guide_blk = QdmResolve(guide->GetContext(), member);
    found.target = MA_GUIDE_OLDLOG_TO_NEWLOG::Instance()->get_oldlog_to_newlog_xref(guide_blk);
    if (found.target)
        found.frag =
            MA_GUIDE_NEWLOG_TO_NEWPHYS::Instance()->get_newlog_to_newphys_xref(cct, found.target);
    return found;
}

// Carry-chain cells keep their place whatever the guide did with them.
bool is_carry_cell(const MM_FRAG* frag) {
    const char* type = frag->get_model_type();
    return type &&
           (UT_STR::Compare(type, "QVK_MUXCY") == 0 || UT_STR::Compare(type, "QVK_XORCY") == 0 ||
            UT_STR::Compare(type, "QVK_MULT_AND") == 0);
}

bool is_localbuf(const MM_FRAG* frag) {
    const char* type = frag->get_pm_type();
    return type && (UT_STR::ICompare(type, "QVK_LOCALBUF") == 0 ||
                    UT_STR::ICompare(type, "QVK_BUFCF") == 0);
}

using CAN_REMOVE = signed char (MM_CCT::*)(MM_FRAG*) const;
using REMOVE = bool (MM_CCT::*)(MM_FRAG*);

// Removes the frags of the trashcan's members, pass after pass: removing one
// frag can make an earlier member's frag removable.
void replay_removals(MM_CCT* cct, Qdh_PrimDesign* guide, Qdh_MapCorrBlock::TRASH_TYPE type,
                     CAN_REMOVE can_remove, REMOVE remove) {
    const GUIDE_CORR corr(guide);
    const Qdh_MapCorrBlock* trashcan = corr.trashcan(type);
    if (!trashcan)
        return;
    std::vector<Qdm_Block*> pass = members_of(trashcan);
    MA_GUIDE_NEWLOG_TO_NEWPHYS* frags = MA_GUIDE_NEWLOG_TO_NEWPHYS::Instance();
    for (bool changed = true; changed;) {
        changed = false;
        for (Qdm_Block*& member : pass) {
            if (!member)
                continue;
            MEMBER_FRAG m = find_member_frag(cct, guide, member);
            if (!m.frag || is_carry_cell(m.frag) || !(cct->*can_remove)(m.frag))
                continue;
            (cct->*remove)(m.frag);
            member = nullptr;
            frags->remove_newlog_to_newphys_xref(m.target);
            changed = true;
        }
    }
}

// ---- buffer and inverter pushes

// The guide's logical networks by name, from the pins of the REMOVED trashcan's
// members: the first pin in member and pin order wins. The index is built in
// one walk on the first look-up; with VOR_MAP_SKIP_CACHE set every look-up
// walks the members instead. Both give the same network.
class NETWORK_INDEX {
public:
    explicit NETWORK_INDEX(const std::vector<Qdm_Block*>& members) : members_(members) {}

    Qdm_Network* find_network(const char* name) {
        if (!name)
            return nullptr;
        if (Port_Env::GetEnv("VOR_MAP_SKIP_CACHE"))
            return walk(name);
        if (!built_)
            build();
        auto it = by_name_.find(name);
        return it == by_name_.end() ? nullptr : it->second;
    }

private:
    static Qdm_Network* network_of_pin(Qdm_Block* blk, std::int32_t i) {
        Qdm_Pin* pin = LNW::get_pin(blk, static_cast<unsigned short>(i));
        Qdm_Signal* sig = pin ? pin->GetSignal() : nullptr;
        return sig ? sig->GetNetwork() : nullptr;
    }
    Qdm_Network* walk(const char* name) const {
        for (Qdm_Block* blk : members_)
            for (std::int32_t i = 0; i < blk->GetNumPins(); ++i)
                if (Qdm_Network* net = network_of_pin(blk, i);
                    net && UT_STR::Compare(net->GetName(), name) == 0)
                    return net;
        return nullptr;
    }
    void build() {
        built_ = true;
        for (Qdm_Block* blk : members_)
            for (std::int32_t i = 0; i < blk->GetNumPins(); ++i)
                if (Qdm_Network* net = network_of_pin(blk, i))
                    by_name_.emplace(net->GetName(), net);
    }

    const std::vector<Qdm_Block*>& members_;
    bool built_ = false;
    std::unordered_map<std::string, Qdm_Network*> by_name_;
};

enum class PUSH { FORWARD, BACKWARD };

// Whether the guide run pushed the buffer or inverter that way: the networks
// named like its input and output signals were merged, the input's network
// kept for a push forward, the output's for a push backward.
bool should_push(MM_FRAG* frag, PUSH way, NETWORK_INDEX& networks, const Qdh_MapCorr* corr) {
    if (!frag->is_buf_or_inv() || frag->get_num_out_pins() != 1)
        return false;
    MM_PIN* out = frag->get_single_out_pin();
    MM_PIN* in = frag->get_bufinv_in_pin();
    if (!out || !in || !out->get_sig() || !in->get_sig())
        return false;
    Qdm_Network* in_net = networks.find_network(in->get_sig()->get_name());
    Qdm_Network* out_net = networks.find_network(out->get_sig()->get_name());
    if (!in_net || !out_net)
        return false;
    return way == PUSH::FORWARD ? corr->AreNetworksMerged(in_net, out_net)
                                : corr->AreNetworksMerged(out_net, in_net);
}

// A local buffer pushed forward hands its loads the "FAST" pin lock.
void push_fast_props(MM_FRAG* frag, MM_CCT* cct) {
    if (!cct->can_push_bufinv_forward(frag, nullptr) || !is_localbuf(frag))
        return;
    MM_PIN* out = frag->get_single_out_pin();
    MM_SIG* sig = out ? out->get_sig() : nullptr;
    if (!sig)
        return;
    for (MM_PIN* pin : mm_load_pins(sig))
        if (!cct->add_pinlock(pin, "FAST"))
            KOR_MSG->issueWarning("unable to add %s property to pin %s of frag %s\n", "FAST",
                                  pin->get_name(), pin->get_frag()->get_name());
}

// Pushes the member's frag the way the guide did, if the circuit allows it;
// true when it was pushed. A refused push is not tried the other way.
bool replay_push(MM_CCT* cct, MM_FRAG* frag, NETWORK_INDEX& networks, const Qdh_MapCorr* corr) {
    if (should_push(frag, PUSH::FORWARD, networks, corr)) {
        if (!cct->can_push_bufinv_forward(frag, nullptr))
            return false;
        push_fast_props(frag, cct);
        cct->push_bufinv_forward(frag, is_localbuf(frag));
        return true;
    }
    if (should_push(frag, PUSH::BACKWARD, networks, corr)) {
        if (!cct->can_push_bufinv_backward(frag, nullptr))
            return false;
        cct->push_bufinv_backward(frag);
        return true;
    }
    return false;
}

} // namespace

void MA_GUIDE_TASK::guide_trimming(MM_CCT* cct, Qdh_PrimDesign* guide) {
    replay_removals(cct, guide, Qdh_MapCorrBlock::CLIPPED, &MM_CCT::can_trim_frag,
                    &MM_CCT::trim_frag);
}

void MA_GUIDE_TASK::guide_constant_pushes(MM_CCT* cct, Qdh_PrimDesign* guide) {
    replay_removals(cct, guide, Qdh_MapCorrBlock::CONSTANT, &MM_CCT::can_trim_constant_frag,
                    &MM_CCT::trim_constant_frag);
}

void MA_GUIDE_TASK::guide_bufinv_pushes(MM_CCT* cct, Qdh_PrimDesign* guide) {
    const GUIDE_CORR corr(guide);
    const Qdh_MapCorrBlock* trashcan = corr.trashcan(Qdh_MapCorrBlock::REMOVED);
    if (!trashcan)
        return;
    std::vector<Qdm_Block*> members = members_of(trashcan);
    NETWORK_INDEX networks(members);
    MA_GUIDE_NEWLOG_TO_NEWPHYS* frags = MA_GUIDE_NEWLOG_TO_NEWPHYS::Instance();
    for (Qdm_Block* member : members) {
        MEMBER_FRAG m = find_member_frag(cct, guide, member);
        if (!m.frag || is_carry_cell(m.frag) || !(m.frag->is_buf() || m.frag->is_inv()))
            continue;
        if (replay_push(cct, m.frag, networks, corr.get()))
            frags->remove_newlog_to_newphys_xref(m.target);
    }
}

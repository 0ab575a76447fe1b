// Guided LUTs: the guide's LUT blocks rebuilt over the circuit as LUT maps,
// checked against the user's maps and packed into guided LUT frags.
//
// Model operations used: MM_CCT add_phantom, connect_phantom_pin,
// remove_phantom, find_sig_by_name, find_sig_by_tag and the phantom walk;
// MM_FRAG pins, pack constraint, orig_blk and marks; MM_SIG no_merge,
// set_no_trim and its single driver; the LUT-map container.
#include "basmaglut.h"

#include <algorithm>
#include <cstdarg>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "basmaguide.h"
#include "basmagxref.h"
#include "basmalutcont.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmlnwrap.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "pc/pc_constraint.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_str.h"
#include "ut/vorform.h"

static const char KOR_UNIT[] = "basmaglut";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmaglut_msg_init;

// ---- the record of a map

LUT_INFO::LUT_INFO(const char* name, MM_SIG* root_sig, MM_LUTMAP_CONTAINER* lutmap,
                   MM_FRAG* phantom)
    : name_(name ? name : ""), root_sig_(root_sig), root_tag_(root_sig ? root_sig->get_tag() : 0),
      int_sigs_(new DARRAY_SIGS(16)), lutmap_(lutmap), phantom_(phantom) {}

LUT_INFO::~LUT_INFO() {
    delete int_sigs_;
    delete lutmap_;
}

MM_SIG* LUT_INFO::get_live_root_sig(MM_CCT* cct) const {
    return root_sig_ && cct->find_sig_by_tag(root_tag_) == root_sig_ ? root_sig_ : nullptr;
}

void LUT_INFO::add_int_sig(MM_SIG* sig) {
    int_sigs_->append(sig);
    int_tags_.push_back(sig->get_tag());
}

MM_SIG* LUT_INFO::get_live_int_sig(MM_CCT* cct, std::int32_t i) const {
    MM_SIG* sig = int_sigs_->get(i);
    return cct->find_sig_by_tag(int_tags_[static_cast<std::size_t>(i)]) == sig ? sig : nullptr;
}

void LUT_INFO::clear_int_sigs() {
    int_sigs_->remove_all();
    int_tags_.clear();
}

namespace {

// Numbers the guide phantoms of the whole process.
int guide_lut_number = 1;
const bool no_guide_context = Port_Env::GetEnv("VOR_MAP_NO_GUIDE_CONTEXT") != nullptr;

// The user maps of the running operation, with indexes over list positions
// (an emptied entry is skipped wherever a position is read): by root tag, by
// root name, and by internal signal name with the signal's place in its record.
struct FMAP_INDEX {
    std::unordered_map<const LUT_INFO*, std::int32_t> position;
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> by_root_tag;
    std::unordered_map<std::string, std::vector<std::int32_t>> by_root_name;
    std::unordered_map<std::string, std::vector<std::pair<std::int32_t, std::int32_t>>> by_int_name;
};

DARRAY_LUT_PTR* fmap_info_list = nullptr;
FMAP_INDEX* fmap_index = nullptr;

// Builds the list of the circuit's user maps for one operation and deletes it,
// with the records left in it, at the end.
class FMAP_LIST {
public:
    explicit FMAP_LIST(MM_CCT* cct) {
        fmap_info_list = new DARRAY_LUT_PTR(64);
        fmap_index = new FMAP_INDEX;
        for (MM_FRAG* p : mm_phantoms(cct))
            if (frag_is_lutmap(p))
                add(MA_GUIDE_TASK::create_lut_info(p));
    }
    ~FMAP_LIST() {
        for (std::int32_t i = 0; i < fmap_info_list->get_count(); ++i)
            delete fmap_info_list->get(i);
        delete fmap_info_list;
        delete fmap_index;
        fmap_info_list = nullptr;
        fmap_index = nullptr;
    }
    FMAP_LIST(const FMAP_LIST&) = delete;
    FMAP_LIST& operator=(const FMAP_LIST&) = delete;

private:
    static void add(LUT_INFO* u) {
        const std::int32_t idx = fmap_info_list->get_count();
        fmap_info_list->append(u);
        if (!u)
            return;
        fmap_index->position.emplace(u, idx);
        fmap_index->by_root_tag[u->get_root_sig()->get_tag()].push_back(idx);
        fmap_index->by_root_name[u->get_root_sig()->get_name()].push_back(idx);
        for (std::int32_t i = 0; i < u->get_num_int_sigs(); ++i)
            fmap_index->by_int_name[u->get_int_sig(i)->get_name()].emplace_back(idx, i);
    }
};

template <class V>
const V* find_in(const std::unordered_map<std::string, V>& map, const char* name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

// A listed user map whose root signal still lives, or null.
LUT_INFO* live_user_map(MM_CCT* cct, std::int32_t idx) {
    LUT_INFO* u = fmap_info_list->get(idx);
    return u && u->get_live_root_sig(cct) ? u : nullptr;
}

// A check's failure: an error in EXACT mode, else a warning, issued on this unit.
void report(bool exact, const char* fmt, ...) PORT_PRINTF(2, 3);
void report(bool exact, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = vformat(fmt, args);
    va_end(args);
    if (exact)
        KOR_MSG->issueError("%s", text.c_str());
    else
        KOR_MSG->issueWarning("%s", text.c_str());
}

MM_SIG* out_sig(MM_FRAG* frag) {
    MM_PIN* pin = frag->get_single_out_pin();
    return pin ? pin->get_sig() : nullptr;
}

// The circuit signal named like the network of the pin's signal, or null.
MM_SIG* circuit_sig(MM_CCT* cct, Qdm_Pin* pin) {
    Qdm_Signal* sig = pin ? pin->GetSignal() : nullptr;
    Qdm_Network* net = sig ? sig->GetNetwork() : nullptr;
    return net ? cct->find_sig_by_name(net->GetName()) : nullptr;
}

// The direct children of the guide's physical root whose TYPE is "LUT".
std::vector<Qdm_Block*> guide_lut_blocks(Qdh_PrimDesign* guide) {
    Qdh_PrimView* view = guide ? guide->GetViewByName("FRAGCOVERED") : nullptr;
    Qdh_PrimBlock* root = view ? view->GetBlock() : nullptr;
    Qdm_Block* top = root ? root->GetNativeQdmBlock() : nullptr;
    if (!top || top->GetNumBlocks() == 0)
        KOR_MSG->issueFatal(2, "Physical side of LNM has no children.\n");
    std::vector<Qdm_Block*> luts;
    for (Qdm_Block* blk : top->blocks()) {
        const char* type = LNW::get_string_prop(blk, "TYPE");
        if (type && UT_STR::Compare(type, "LUT") == 0)
            luts.push_back(blk);
    }
    return luts;
}

// ---- the four checks

// Check 1: no NOMERGE signal inside, and packing constraints that combine.
bool check_enclosed_frags(LUT_INFO* g, const char* root, bool exact) {
    MM_LUTMAP_CONTAINER* lutmap = g->get_lutmap();
    bool failed = false;
    MM_FRAG* first = nullptr;
    PC_CONSTRAINT* kept = nullptr;
    for (std::int32_t k = 0; k < lutmap->get_num_frags(); ++k) {
        MM_FRAG* f = lutmap->get_frag(k);
        MM_SIG* x = out_sig(f);
        if (x && x != g->get_root_sig() && x->no_merge()) {
            failed = true;
            report(exact, "Cannot guide LUT with output %s because it would enclose a NOMERGE.\n",
                   root);
        }
        PC_CONSTRAINT* pc = f->get_pack_constraint();
        if (!pc)
            continue;
        if (!kept) {
            kept = pc;
            first = f;
            lutmap->set_pack_constraint(new PC_CONSTRAINT(*pc));
        } else if (!kept->canCombine(pc, false)) {
            failed = true;
            report(exact,
                   "Cannot guide LUT with output %s because two of its enclosed frags (%s and "
                   "%s) have incompatible packing constraints.\n",
                   root, first->get_name(), f->get_name());
        }
    }
    return failed;
}

// Check 2: no user map's output is internal to the guide LUT.
bool check_user_outputs(MM_CCT* cct, LUT_INFO* g, const char* root, bool exact) {
    bool failed = false;
    for (std::int32_t i = 0; i < g->get_num_int_sigs(); ++i) {
        MM_SIG* s = g->get_live_int_sig(cct, i);
        const std::vector<std::int32_t>* users =
            s ? find_in(fmap_index->by_root_name, s->get_name()) : nullptr;
        if (!users)
            continue;
        for (std::int32_t idx : *users) {
            LUT_INFO* u = live_user_map(cct, idx);
            if (!u)
                continue;
            failed = true;
            report(exact,
                   exact ? "The output of FMAP %s co-incides with logic that would be internal "
                           "to the guide LUT with output sig %s.\n"
                         : "The output of FMAP %s co-incides with logic that would be internal "
                           "to the guide LUT with output sig %s.  LUT will not be guided.\n",
                   u->get_name(), root);
        }
    }
    return failed;
}

// Check 3: the guide LUT's output is internal to no user map.
bool check_guide_output(MM_CCT* cct, const char* root, bool exact) {
    const auto* inside = find_in(fmap_index->by_int_name, root);
    if (!inside)
        return false;
    bool failed = false;
    for (const auto& [idx, i] : *inside) {
        LUT_INFO* u = fmap_info_list->get(idx);
        if (!u || i >= u->get_num_int_sigs() || !u->get_live_int_sig(cct, i))
            continue;
        failed = true;
        report(exact,
               exact ? "Guide LUT output sig %s co-incides with a gate that would be internal to "
                       "FMAP %s.\n"
                     : "Guide LUT output sig %s co-incides with a gate that would be internal to "
                       "FMAP %s.  LUT will not be guided.\n",
               root, u->get_name());
    }
    return failed;
}

// The signals on the phantom's connected inputs, sorted by name.
std::vector<MM_SIG*> sorted_inputs(MM_FRAG* phantom) {
    std::vector<MM_SIG*> sigs;
    for (std::int32_t i = 0; i < phantom->get_num_in_pins(); ++i)
        if (MM_SIG* x = phantom->get_in_pin_by_count(i)->get_sig())
            sigs.push_back(x);
    std::sort(sigs.begin(), sigs.end(), [](const MM_SIG* a, const MM_SIG* b) {
        return MA_GUIDE_TASK::name_compare(&a, &b) < 0;
    });
    return sigs;
}

std::string name_list(const std::vector<MM_SIG*>& sigs) {
    std::string text;
    for (const MM_SIG* x : sigs)
        (text += x->get_name()) += ' ';
    return text;
}

// Check 4 against one closed user map on the same output: whether the two
// read the same input signals.
bool same_inputs(LUT_INFO* g, LUT_INFO* u, const char* root, bool exact) {
    const std::vector<MM_SIG*> gs = sorted_inputs(g->get_phantom());
    const std::vector<MM_SIG*> us = sorted_inputs(u->get_phantom());
    if (gs.size() != us.size()) {
        report(exact,
               exact ? "Guide LUT with output sig %s (number of inputs = %d) co-incides with "
                       "closed FMAP %s (number of inputs = %d) but number of inputs differ.\n"
                     : "Guide LUT with output sig %s (number of inputs = %d) co-incides with "
                       "closed FMAP %s (number of inputs = %d) but number of inputs differ.  LUT "
                       "will not be guided.\n",
               root, static_cast<int>(gs.size()), u->get_name(), static_cast<int>(us.size()));
        return false;
    }
    bool same = true;
    for (std::size_t i = 0; i < gs.size(); ++i) {
        if (UT_STR::Compare(gs[i]->get_name(), us[i]->get_name()) == 0)
            continue;
        same = false;
        report(exact,
               "Guide LUT with output sig %s (input sigs: %s) has same output as closed FMAP %s "
               "(input sigs: %s) but some inputs differ.\n",
               root, name_list(gs).c_str(), u->get_name(), name_list(us).c_str());
    }
    return same;
}

// Check 4: user maps on the guide LUT's output; those it may take over are
// gathered in takers.
bool check_same_output(MM_CCT* cct, LUT_INFO* g, const char* root, bool exact,
                       std::vector<LUT_INFO*>& takers) {
    const std::vector<std::int32_t>* users = find_in(fmap_index->by_root_name, root);
    if (!users)
        return false;
    bool failed = false;
    for (std::int32_t idx : *users) {
        LUT_INFO* u = live_user_map(cct, idx);
        // A map taken over earlier is gone from the circuit.
        if (!u || !u->get_phantom())
            continue;
        if (u->get_lutmap()->is_closed() && !same_inputs(g, u, root, exact))
            failed = true;
        else
            takers.push_back(u);
    }
    return failed;
}

// The guide LUT takes the user map's place: its constraint moves over and its
// phantom leaves; the logic it enclosed is the guide LUT's to pack.
void take_over(MM_CCT* cct, LUT_INFO* g, LUT_INFO* u) {
    MM_FRAG* phantom = u->get_phantom();
    if (PC_CONSTRAINT* pc = phantom->get_pack_constraint())
        g->get_lutmap()->set_pack_constraint(new PC_CONSTRAINT(*pc));
    cct->remove_phantom(phantom);
    u->set_phantom(nullptr);
    u->clear_int_sigs();
}

// Packs a map, searching its logic again first should an earlier pack have
// taken some of it; false when the map could not become one LUT.
bool pack_map(MM_CCT* cct, MM_LUTMAP_CONTAINER* lutmap) {
    if (!lutmap->refresh(cct))
        return false;
    MA_GUIDE_TASK::update_xrefs(lutmap);
    return lutmap->pack_lutmap_frags(cct);
}

// Packs a user map left after the guide LUTs, repairing it when it fails its
// checks; false after a failed pack.
bool pack_remaining_map(MM_CCT* cct, LUT_INFO* u) {
    MM_LUTMAP_CONTAINER* lutmap = u->get_lutmap();
    if (u->get_live_root_sig(cct) && lutmap->refresh(cct) &&
        (lutmap->verify_lutmap(0, 0) || lutmap->try_to_fix(cct)))
        return pack_map(cct, lutmap);
    KOR_MSG->issueError("FMAP %s is invalid.  See warnings for problems.\n",
                        lutmap->get_kind_text());
    return true;
}

// Packs a conflict-free guide LUT and marks the LUT it became; false when the
// pack failed (its phantom is gone then too).
bool pack_guide_lut(MM_CCT* cct, LUT_INFO* g) {
    MM_LUTMAP_CONTAINER* lutmap = g->get_lutmap();
    MM_SIG* root = g->get_root_sig();
    if (!pack_map(cct, lutmap)) {
        if (lutmap->get_phantom())
            cct->remove_phantom(lutmap->get_phantom());
        return false;
    }
    MM_PIN* driver = root->get_single_drive_pin();
    if (!driver)
        KOR_MSG->issueFatal(2, "Collapse of guide map driving sig %s failed!\n", root->get_name());
    MM_FRAG* lut = driver->get_frag();
    lut->set_no_trim();
    lut->set_was_guided();
    for (std::int32_t i = 0; i < lut->get_num_in_pins(); ++i)
        if (MM_SIG* x = lut->get_in_pin_by_count(i)->get_sig())
            x->set_no_trim();
    for (std::int32_t i = 0; i < lut->get_num_out_pins(); ++i)
        if (MM_SIG* x = lut->get_out_pin_by_count(i)->get_sig())
            x->set_no_trim();
    return true;
}

// The guide LUT rebuilt over the circuit, with its phantom; null, leaving no
// phantom, when it cannot be.
LUT_INFO* create_guide_lut(MM_CCT* cct, Qdm_Block* blk, const char* mode) {
    MM_FRAG* phantom = MA_GUIDE_TASK::create_guide_fmap(cct, blk, mode);
    if (!phantom)
        return nullptr;
    LUT_INFO* g = MA_GUIDE_TASK::create_lut_info(phantom);
    if (!g)
        cct->remove_phantom(phantom);
    return g;
}

} // namespace

// ---- records, phantoms and the list

LUT_INFO* MA_GUIDE_TASK::create_lut_info(MM_FRAG* phantom) {
    MM_SIG* root = out_sig(phantom);
    if (!root)
        return nullptr;
    auto* lutmap = new MM_LUTMAP_CONTAINER(phantom);
    if (!lutmap->verify_lutmap_frags(0, 1, 1)) {
        delete lutmap;
        return nullptr;
    }
    auto* record = new LUT_INFO(phantom->get_name(), root, lutmap, phantom);
    for (std::int32_t k = 0; k < lutmap->get_num_frags(); ++k) {
        MM_SIG* x = out_sig(lutmap->get_frag(k));
        if (x && x != root)
            record->add_int_sig(x);
    }
    return record;
}

MM_FRAG* MA_GUIDE_TASK::create_guide_fmap(MM_CCT* cct, Qdm_Block* lut_block, const char* mode) {
    if (no_guide_context) {
        const char* cell = LNW::get_string_prop(lut_block, "QMODULE_CELLTYPE");
        if (cell && UT_STR::Compare(cell, "CONTEXT") == 0)
            return nullptr;
    }
    const int number = guide_lut_number++;
    const std::int32_t num_pins = lut_block->GetNumPins();
    if (num_pins < 1 || num_pins - 1 > 0xFFFF)
        return nullptr;
    const auto n = static_cast<unsigned short>(num_pins - 1);
    const std::string name = "GUIDE_" + std::to_string(number) + "_" + lut_block->GetName();
    MM_FRAG* phantom = cct->add_phantom(name.c_str(), n, 1);
    for (unsigned short i = 0; i < n; ++i) {
        Qdm_Pin* pin = lut_block->GetPin(i);
        if (!pin->GetSignal())
            continue;
        MM_SIG* sig = circuit_sig(cct, pin);
        if (!sig) {
            cct->remove_phantom(phantom);
            return nullptr;
        }
        MM_PIN* in = phantom->get_in_pin_by_count(i);
        cct->connect_phantom_pin(in, sig);
        if (mode == MA_GUIDE_MODE_EXACT) {
            in->set_no_push_bufinv();
            in->set_no_collapse_lut();
        }
    }
    MM_SIG* sig = circuit_sig(cct, lut_block->GetPin(n));
    if (!sig) {
        cct->remove_phantom(phantom);
        return nullptr;
    }
    MM_PIN* out = phantom->get_single_out_pin();
    cct->connect_phantom_pin(out, sig);
    out->set_no_push_bufinv();
    out->set_no_collapse_lut();
    return phantom;
}

LUT_INFO* MA_GUIDE_TASK::find_fmap_info_match(MM_CCT* cct, Qdm_Block* lut_block) {
    const std::int32_t num_pins = lut_block->GetNumPins();
    MM_SIG* sig = num_pins > 0 ? circuit_sig(cct, lut_block->GetPin(num_pins - 1)) : nullptr;
    if (!sig || !fmap_index)
        return nullptr;
    auto it = fmap_index->by_root_tag.find(sig->get_tag());
    if (it == fmap_index->by_root_tag.end())
        return nullptr;
    for (std::int32_t idx : it->second)
        if (LUT_INFO* u = live_user_map(cct, idx); u && u->get_root_sig() == sig)
            return u;
    return nullptr;
}

// The list is the running operation's list of user maps; the entry is emptied
// rather than closed up, as every walk skips empty entries.
bool MA_GUIDE_TASK::remove_from_list(DARRAY_LUT_PTR* list, LUT_INFO* record) {
    if (!fmap_index || list != fmap_info_list)
        return false;
    auto it = fmap_index->position.find(record);
    if (it == fmap_index->position.end())
        return false;
    list->set(it->second, nullptr);
    fmap_index->position.erase(it);
    delete record;
    return true;
}

void MA_GUIDE_TASK::update_xrefs(MM_LUTMAP_CONTAINER* lutmap) {
    MA_GUIDE_NEWLOG_TO_NEWPHYS* map = MA_GUIDE_NEWLOG_TO_NEWPHYS::Instance();
    for (std::int32_t k = 0; k + 1 < lutmap->get_num_frags(); ++k)
        if (Qdh_PrimBlock* blk = lutmap->get_frag(k)->get_orig_blk())
            map->remove_newlog_to_newphys_xref(blk);
}

int MA_GUIDE_TASK::name_compare(const MM_SIG** a, const MM_SIG** b) {
    return UT_STR::Compare((*a)->get_name(), (*b)->get_name());
}

// ---- the checks

// Take-overs wait for all four checks: a guide LUT that fails one is not
// packed, and the user map it would have replaced must stay.
signed char MA_GUIDE_TASK::has_constraint_conflict(LUT_INFO* guide_lut, const char* mode,
                                                   MM_CCT* cct, signed char take_over_maps) {
    const bool exact = mode == MA_GUIDE_MODE_EXACT;
    const char* root = guide_lut->get_root_sig()->get_name();
    bool failed = check_enclosed_frags(guide_lut, root, exact);
    failed = check_user_outputs(cct, guide_lut, root, exact) || failed;
    failed = check_guide_output(cct, root, exact) || failed;
    std::vector<LUT_INFO*> takers;
    failed = check_same_output(cct, guide_lut, root, exact, takers) || failed;
    if (take_over_maps && !failed)
        for (LUT_INFO* u : takers)
            take_over(cct, guide_lut, u);
    return failed;
}

// ---- the two operations

signed char MA_GUIDE_TASK::guide_fmap_luts(MM_CCT* cct, Qdh_PrimDesign* guide, const char* mode) {
    const FMAP_LIST users(cct);
    bool seen = false;
    for (Qdm_Block* blk : guide_lut_blocks(guide)) {
        LUT_INFO* match = find_fmap_info_match(cct, blk);
        LUT_INFO* g = create_guide_lut(cct, blk, mode);
        if (!g)
            continue;
        if (!seen)
            seen = has_constraint_conflict(g, mode, cct, false);
        cct->remove_phantom(g->get_phantom());
        if ((!seen || mode == MA_GUIDE_MODE_LEVERAGE) && match) {
            const std::string root = match->get_root_sig()->get_name();
            if (!pack_map(cct, match->get_lutmap()))
                seen = true;
            if (!remove_from_list(fmap_info_list, match))
                KOR_MSG->issueFatal(
                    2, "Unable to remove fmap_info with root %s from fmap_info_list.\n",
                    root.c_str());
        }
        delete g;
    }
    for (std::int32_t i = 0; i < fmap_info_list->get_count(); ++i)
        if (LUT_INFO* u = fmap_info_list->get(i)) {
            if (!pack_remaining_map(cct, u))
                seen = true;
            remove_from_list(fmap_info_list, u);
        }
    return !(seen && mode == MA_GUIDE_MODE_EXACT);
}

signed char MA_GUIDE_TASK::guide_luts(MM_CCT* cct, Qdh_PrimDesign* guide, const char* mode) {
    const FMAP_LIST users(cct);
    bool seen = false;
    for (Qdm_Block* blk : guide_lut_blocks(guide)) {
        LUT_INFO* g = create_guide_lut(cct, blk, mode);
        if (!g)
            continue;
        if (!seen)
            seen = has_constraint_conflict(g, mode, cct, true);
        if (seen)
            cct->remove_phantom(g->get_phantom());
        else if (!pack_guide_lut(cct, g))
            seen = true;
        delete g;
    }
    return !(seen && mode == MA_GUIDE_MODE_EXACT);
}

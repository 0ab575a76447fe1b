// Cross-reference maps of guided mapping and the structural comparison of a
// guide's logical view with the target's.
//
// Model operations used: MM_CCT frag walk and find_frag_by_tag,
// MM_FRAG::get_orig_blk, MM_FACTORY::is_trash/is_terminal/is_lutmap.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "basmaguide.h"
#include "basmagxref.h"
#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmlnwrap.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmagxref";
static const char KOR_UNIT_REVISION[] = "1.1";

namespace {

int dict_compare(void* item, const char* key) {
    const char* entry_key = static_cast<const char*>(static_cast<GUIDE_DICT_ENTRY*>(item)->key);
    // Addresses of unrelated objects: compared as integers.
    auto a = reinterpret_cast<std::uintptr_t>(entry_key);
    auto b = reinterpret_cast<std::uintptr_t>(key);
    return a < b ? -1 : (a > b ? 1 : 0);
}

const char* as_key(void* key) {
    return static_cast<const char*>(key);
}

} // namespace

// ---- the tree of pairs

MA_GUIDE_XREF_OBJ::MA_GUIDE_XREF_OBJ() : UT_BTR_TREE(dict_compare) {}

MA_GUIDE_XREF_OBJ::~MA_GUIDE_XREF_OBJ() {
    flush([](void** slot, void*) { delete static_cast<GUIDE_DICT_ENTRY*>(*slot); }, nullptr);
}

void MA_GUIDE_XREF_OBJ::del_func(void* item) {
    delete static_cast<GUIDE_DICT_ENTRY*>(item);
}

signed char MA_GUIDE_XREF_OBJ::add_xref(void* key, void* value, std::int32_t tag) {
    if (find(as_key(key)))
        return false;
    *add(as_key(key)) = new GUIDE_DICT_ENTRY{key, value, tag};
    return true;
}

const GUIDE_DICT_ENTRY* MA_GUIDE_XREF_OBJ::find_entry(void* key) {
    void** slot = find(as_key(key));
    return slot ? static_cast<GUIDE_DICT_ENTRY*>(*slot) : nullptr;
}

const void* MA_GUIDE_XREF_OBJ::get_xref(void* key) {
    const GUIDE_DICT_ENTRY* entry = find_entry(key);
    return entry ? entry->value : nullptr;
}

bool MA_GUIDE_XREF_OBJ::remove_xref(void* key) {
    return remove(as_key(key));
}

void MA_GUIDE_XREF_OBJ::remove_all() {
    std::vector<void*> keys;
    flush(
        [](void** slot, void* data) {
            static_cast<std::vector<void*>*>(data)->push_back(
                static_cast<GUIDE_DICT_ENTRY*>(*slot)->key);
        },
        &keys);
    for (void* key : keys)
        remove_xref(key);
}

// ---- the two maps

MA_GUIDE_OLDLOG_TO_NEWLOG* MA_GUIDE_OLDLOG_TO_NEWLOG::instance_ = nullptr;
MA_GUIDE_NEWLOG_TO_NEWPHYS* MA_GUIDE_NEWLOG_TO_NEWPHYS::instance_ = nullptr;

MA_GUIDE_OLDLOG_TO_NEWLOG* MA_GUIDE_OLDLOG_TO_NEWLOG::Instance() {
    if (!instance_)
        instance_ = new MA_GUIDE_OLDLOG_TO_NEWLOG();
    return instance_;
}

signed char MA_GUIDE_OLDLOG_TO_NEWLOG::add_oldlog_to_newlog_xref(Qdh_PrimBlock* guide_blk,
                                                                 Qdh_PrimBlock* target_blk) {
    return tree_->add_xref(guide_blk, target_blk);
}

Qdh_PrimBlock* MA_GUIDE_OLDLOG_TO_NEWLOG::get_oldlog_to_newlog_xref(Qdh_PrimBlock* guide_blk) {
    return static_cast<Qdh_PrimBlock*>(const_cast<void*>(tree_->get_xref(guide_blk)));
}

MA_GUIDE_NEWLOG_TO_NEWPHYS* MA_GUIDE_NEWLOG_TO_NEWPHYS::Instance() {
    if (!instance_)
        instance_ = new MA_GUIDE_NEWLOG_TO_NEWPHYS();
    return instance_;
}

signed char MA_GUIDE_NEWLOG_TO_NEWPHYS::add_newlog_to_newphys_xref(Qdh_PrimBlock* blk,
                                                                   MM_FRAG* frag) {
    return tree_->add_xref(blk, frag, frag->get_tag());
}

MM_FRAG* MA_GUIDE_NEWLOG_TO_NEWPHYS::get_newlog_to_newphys_xref(MM_CCT* cct, Qdh_PrimBlock* blk) {
    const GUIDE_DICT_ENTRY* entry = tree_->find_entry(blk);
    if (!entry)
        return nullptr;
    // The pointer alone may name a freed frag or a new one at the same address.
    MM_FRAG* frag = static_cast<MM_FRAG*>(entry->value);
    if (cct && cct->find_frag_by_tag(entry->tag) == frag)
        return frag;
    tree_->remove_xref(blk);
    return nullptr;
}

bool MA_GUIDE_NEWLOG_TO_NEWPHYS::remove_newlog_to_newphys_xref(Qdh_PrimBlock* blk) {
    return tree_->remove_xref(blk);
}

// ---- filling the frag map

void MA_GUIDE_TASK::find_new_xrefs(MM_CCT* cct) {
    MA_GUIDE_NEWLOG_TO_NEWPHYS* map = MA_GUIDE_NEWLOG_TO_NEWPHYS::Instance();
    map->remove_all();
    for (MM_FRAG* frag : mm_frags(cct))
        if (Qdh_PrimBlock* blk = frag->get_orig_blk())
            map->add_newlog_to_newphys_xref(blk, frag);
}

// ---- the logical comparison

namespace {

using BLOCK_LIST = std::vector<Qdh_PrimBlock*>;

const int num_pin_types = 16;

const char* block_name(const Qdh_PrimBlock* blk) {
    return blk->GetNativeQdmBlock()->GetName();
}

// The terminal blocks below root, depth first in child order; LUT maps and
// trash are left out with everything below them.
BLOCK_LIST create_terminal_list(Qdh_PrimBlock* root, MM_FACTORY* factory) {
    BLOCK_LIST list;
    std::vector<Qdh_PrimBlock*> todo{root};
    while (!todo.empty()) {
        Qdh_PrimBlock* blk = todo.back();
        todo.pop_back();
        if (factory->is_trash(blk) || factory->is_lutmap(blk))
            continue;
        if (factory->is_terminal(blk)) {
            list.push_back(blk);
            continue;
        }
        for (std::int32_t i = blk->GetNumBlocks() - 1; i >= 0; --i)
            todo.push_back(blk->GetChildBlock(i));
    }
    return list;
}

void sort_by_name(BLOCK_LIST& list) {
    std::stable_sort(list.begin(), list.end(), [](Qdh_PrimBlock* a, Qdh_PrimBlock* b) {
        return UT_STR::ICompare(block_name(a), block_name(b)) < 0;
    });
}

// The first pin of the type named name (without case) among t's pins.
Qdh_PrimPin* my_get_pin_by_name(Qdh_PrimBlock* t, Qdh_PrimPin::PRIMITIVE_TYPE type,
                                const char* name) {
    Qdh_PrimPinPItr itr = t->GetPinItrByType(type);
    for (std::int32_t i = 0, n = itr.GetCount(); i < n; ++i) {
        Qdh_PrimPin* pin = itr.operator++(i);
        if (UT_STR::ICompare(pin->GetNativeQdmPin()->GetName(), name) == 0)
            return pin;
    }
    return nullptr;
}

bool same_connection(Qdh_PrimPin* p, Qdh_PrimPin* q) {
    Qdh_PrimSignal* ps = p->GetSignal();
    Qdh_PrimSignal* qs = q->GetSignal();
    if (!ps || !qs)
        return !ps && !qs;
    Qdh_PrimNetwork* pn = ps->GetNetwork();
    Qdh_PrimNetwork* qn = qs->GetNetwork();
    return pn && qn &&
           UT_STR::ICompare(pn->GetNativeQdmNetwork()->GetName(),
                            qn->GetNativeQdmNetwork()->GetName()) == 0;
}

bool qdm_pin_match(Qdh_PrimBlock* g, Qdh_PrimBlock* t) {
    for (int type = 0; type < num_pin_types; ++type) {
        auto ptype = static_cast<Qdh_PrimPin::PRIMITIVE_TYPE>(type);
        Qdh_PrimPinPItr gitr = g->GetPinItrByType(ptype);
        std::int32_t count = gitr.GetCount();
        if (count != t->GetPinItrByType(ptype).GetCount())
            return false;
        for (std::int32_t i = 0; i < count; ++i) {
            Qdh_PrimPin* p = gitr.operator++(i);
            Qdh_PrimPin* q = my_get_pin_by_name(t, ptype, p->GetNativeQdmPin()->GetName());
            if (!q || !same_connection(p, q))
                return false;
        }
    }
    return true;
}

const char* required_type(Qdh_PrimBlock* blk, const char* fatal) {
    const char* type = LNW::get_string_prop(blk->GetNativeQdmBlock(), "TYPE");
    if (!type)
        KOR_MSG->issueFatal(2, fatal, MM_TYPE_CACHE::find_create_type(block_name(blk)));
    return type;
}

bool is_terminal_block_match(Qdh_PrimBlock* g, Qdh_PrimBlock* t) {
    if (!g || !t)
        return false;
    if (g->IsPrim() != t->IsPrim())
        return false;
    if (g->IsPrim())
        return g->GetPrimType() == t->GetPrimType() && qdm_pin_match(g, t);
    const char* gtype = required_type(g, "terminal non-prim old_blk %s has NULL TYPE.\n");
    const char* ttype = required_type(t, "terminal non-prim new_blk %s has NULL TYPE.\n");
    return UT_STR::ICompare(gtype, ttype) == 0 && qdm_pin_match(g, t);
}

// ---- an index of the target's terminal blocks
//
// Two blocks can match only when they share a key: the primitive type or the
// lower-case TYPE, and the sorted lower-case (pin type, pin name, net name)
// triples. Blocks whose match the key cannot predict (pin names repeating
// within a type, a cell without TYPE) are always walked, so that every match
// and every fatal of the literal scan happens at the same place.

std::string lower(const char* text) {
    std::string out(text);
    for (char& c : out)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

// Appends a text so that no two sequences of texts give the same key.
void append_word(std::string& key, const std::string& word) {
    key += std::to_string(word.size());
    key += ':';
    key += word;
}

const char* const unpredictable = "";
const char* const unmatchable = "!";

// The block's key; unpredictable when the key cannot tell its partners (see
// above), unmatchable when it can match nothing (a pin's signal without network).
std::string match_key(Qdh_PrimBlock* blk) {
    std::string key;
    if (blk->IsPrim()) {
        key = "P" + std::to_string(blk->GetPrimType());
    } else {
        const char* type = LNW::get_string_prop(blk->GetNativeQdmBlock(), "TYPE");
        if (!type)
            return unpredictable;
        append_word(key += "T", lower(type));
    }
    for (int type = 0; type < num_pin_types; ++type) {
        Qdh_PrimPinPItr itr = blk->GetPinItrByType(static_cast<Qdh_PrimPin::PRIMITIVE_TYPE>(type));
        std::vector<std::pair<std::string, std::string>> pins; // (name, net or "")
        for (std::int32_t i = 0, n = itr.GetCount(); i < n; ++i) {
            Qdh_PrimPin* pin = itr.operator++(i);
            std::string net;
            if (Qdh_PrimSignal* sig = pin->GetSignal()) {
                Qdh_PrimNetwork* network = sig->GetNetwork();
                if (!network)
                    return unmatchable;
                net = "=" + lower(network->GetNativeQdmNetwork()->GetName());
            }
            pins.emplace_back(lower(pin->GetNativeQdmPin()->GetName()), std::move(net));
        }
        std::sort(pins.begin(), pins.end());
        key += "|" + std::to_string(type);
        for (std::size_t i = 0; i < pins.size(); ++i) {
            if (i > 0 && pins[i].first == pins[i - 1].first)
                return unpredictable;
            append_word(key, pins[i].first);
            append_word(key, pins[i].second);
        }
    }
    return key;
}

class TARGET_INDEX {
public:
    explicit TARGET_INDEX(const BLOCK_LIST& list) : list_(list) {
        for (std::size_t j = 0; j < list.size(); ++j) {
            std::string key = match_key(list[j]);
            if (key == unpredictable)
                walked_.push_back(j);
            else if (key != unmatchable)
                by_key_[key].push_back(j);
        }
    }

    // Into found, the index of g's first partner at or after start, or the
    // list's size; false when g's key cannot tell its partners.
    bool find(Qdh_PrimBlock* g, std::size_t start, std::size_t& found) const {
        std::string key = match_key(g);
        if (key == unpredictable)
            return false;
        static const std::vector<std::size_t> none;
        auto it = by_key_.find(key);
        const std::vector<std::size_t>& keyed = it == by_key_.end() ? none : it->second;
        auto k = std::lower_bound(keyed.begin(), keyed.end(), start);
        auto w = std::lower_bound(walked_.begin(), walked_.end(), start);
        while (k != keyed.end() || w != walked_.end()) {
            bool from_keyed = w == walked_.end() || (k != keyed.end() && *k < *w);
            std::size_t j = from_keyed ? *k++ : *w++;
            if (is_terminal_block_match(g, list_[j])) {
                found = j;
                return true;
            }
        }
        found = list_.size();
        return true;
    }

private:
    const BLOCK_LIST& list_;
    std::unordered_map<std::string, std::vector<std::size_t>> by_key_;
    std::vector<std::size_t> walked_; // ascending
};

// The root block of the design's logical view, or null.
Qdh_PrimBlock* logical_root(Qdh_PrimDesign* design) {
    Qdh_PrimView* view = design ? design->GetViewByName("MAPEXPANDED") : nullptr;
    return view ? view->GetBlock() : nullptr;
}

} // namespace

signed char MA_GUIDE_TASK::compare_logical(Qdh_PrimDesign* target, Qdh_PrimDesign* guide,
                                           MM_FACTORY* factory) {
    Qdh_PrimBlock* target_root = logical_root(target);
    Qdh_PrimBlock* guide_root = logical_root(guide);
    if (!target_root || !guide_root)
        return false;
    BLOCK_LIST a = create_terminal_list(guide_root, factory);
    BLOCK_LIST b = create_terminal_list(target_root, factory);
    sort_by_name(a);
    sort_by_name(b);
    const TARGET_INDEX index(b);
    MA_GUIDE_OLDLOG_TO_NEWLOG* map = MA_GUIDE_OLDLOG_TO_NEWLOG::Instance();
    std::size_t start = 0;
    signed char result = true;
    for (Qdh_PrimBlock* g : a) {
        std::size_t j = start;
        if (!index.find(g, start, j))
            while (j < b.size() && !is_terminal_block_match(g, b[j]))
                ++j;
        if (j == b.size()) {
            result = false;
            continue;
        }
        map->add_oldlog_to_newlog_xref(g, b[j]);
        // A partner at the last index leaves the start where it was.
        if (j + 1 < b.size())
            start = j + 1;
    }
    return result;
}

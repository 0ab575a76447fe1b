// Removal of signals and frags, trimming of dead and constant logic, and
// constant signals.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmdeduce.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmhash.h"
#include "basmmmodel.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_property.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmtrim";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmtrim_msg_init;

// Set at load: removed constant signals leave no STUCK_AT mark on their networks.
static const bool no_stuck_at = Port_Env::GetEnv("VOR_MAP_NO_STUCK_AT") != nullptr;

// A missing name is spelt "NULL" in messages, as in the simulation's.
static const char* text_or_null(const char* text) {
    return text ? text : "NULL";
}

// Replaces the property of that name, if any, with a 32-bit integer one.
static void put_int_property(Qdm_PropertyHolder* holder, const char* name, std::int32_t value) {
    if (Qdm_Property* old = holder->GetPropertyByName(name))
        holder->RemoveProperty(old);
    Qdm_Property::NewPropertyInt32(name, value, holder, true, true);
}

// Replaces the property of that name, if any, with a presence property.
static void put_bool_property(Qdm_PropertyHolder* holder, const char* name) {
    if (Qdm_Property* old = holder->GetPropertyByName(name))
        holder->RemoveProperty(old);
    Qdm_Property::NewPropertyBool(name, holder, true, true);
}

static void mark_stuck_at(MM_SIG* sig) {
    Qdh_PrimNetwork* network = sig->get_lndnet();
    if (!network || no_stuck_at)
        return;
    if (sig->is_stuck_at_0())
        put_int_property(network->GetNativeQdmNetwork(), "STUCK_AT", 0);
    else if (sig->is_stuck_at_1())
        put_int_property(network->GetNativeQdmNetwork(), "STUCK_AT", 1);
}

// Trims the timing references of every pin of the list.
static void trim_pin_tsrefs(MM_CCT_NUGGET* nugget, MM_SIG* sig, bool drivers) {
    for (MM_PIN* pin : mm_pins(sig, drivers))
        nugget->get_nugget(pin)->trim_all_tsrefs();
}

void MM_CCT_NUGGET::remove_sig(MM_SIG* sig) {
    trim_pin_tsrefs(this, sig, true);
    trim_pin_tsrefs(this, sig, false);
    disconnect_all_pins(sig);
    mark_stuck_at(sig);
    MM_SIG_NUGGET* sig_nugget = get_nugget(sig);
    MM_XREF* xref = sig_nugget->get_xref();
    if (!xref)
        KOR_MSG->issueFatal(2, "remove_sig has NULL xref.\n");
    xref->set_sig(nullptr);
    if (Qdh_PrimNetwork* network = xref->get_network())
        lndnet_sigs_.erase(network->GetNativeQdmNetwork());
    // Deliberately unbound: a buffer/inverter annotation still bound to the signal
    // would otherwise keep pointing at a deleted one.
    if (MM_ANNO* anno = sig_nugget->get_anno(); anno && anno->get_bufinv_sig() == sig)
        anno->set_bufinv_sig(nullptr);
    sigs_->remove_by_idx(sig, sig_nugget->get_idx());
    sig_tag_hash_->remove(sig);
    forget_pulled(sig);
    delete_sig(sig);
}

void MM_CCT_NUGGET::disconnect_frag_pins(MM_FRAG* frag) {
    for (bool outputs : {false, true}) {
        const std::int32_t n = mm_num_pins(frag, outputs);
        for (std::int32_t i = 0; i < n; ++i) {
            MM_PIN* pin = mm_pin(frag, outputs, i);
            if (pin->get_sig())
                disconnect(pin);
        }
    }
}

void MM_CCT_NUGGET::remove_frag(MM_FRAG* frag) {
    if (frag->is_phantom())
        KOR_MSG->issueFatal(2, "remove_frag %s should not be a phantom.\n",
                            text_or_null(frag->get_name()));
    MM_FRAG_NUGGET* frag_nugget = get_nugget(frag);
    MM_XREF* xref = frag_nugget->get_xref();
    if (!xref)
        KOR_MSG->issueFatal(2, "remove_frag frag has NULL xref.\n");
    xref->set_frag(nullptr);
    disconnect_frag_pins(frag);
    // Both lists find the frag through their pointer index: no scan of long lists.
    if (frag->is_buf_or_inv() && bufinvs_->contains(frag))
        remove_bufinv(frag);
    annos_->remove_frag(frag);
    frags_->remove_by_idx(frag, frag_nugget->get_idx());
    frag_tag_hash_->remove(frag);
    delete_frag(frag);
}

void MM_CCT_NUGGET::move_load_pins(MM_SIG* from, MM_SIG* to, std::int32_t n) {
    std::vector<MM_PIN*> moving;
    for (MM_PIN* pin : mm_load_pins(from)) {
        if (static_cast<std::int32_t>(moving.size()) >= n)
            break;
        moving.push_back(pin);
    }
    for (MM_PIN* pin : moving) {
        disconnect(pin);
        connect(pin, to);
    }
}

// ---- what simulation left: drives, redundancy

// A pin drives its signal to the value when it may carry it strongly, or when no drive pin
// of the signal carries it strongly (the signal then takes it from what there is).
static bool may_drive_strongly(MM_CCT_NUGGET* nugget, MM_PIN* pin, bool one) {
    MM_PIN_NUGGET* pn = nugget->get_nugget(pin);
    MM_FRAG* frag = pin->get_frag();
    return one ? !pn->is_never_1() && !frag->drives_weak_1()
               : !pn->is_never_0() && !frag->drives_weak_0();
}

static bool pin_drives_sig_to(MM_CCT_NUGGET* nugget, MM_PIN* pin, bool one) {
    if (may_drive_strongly(nugget, pin, one))
        return true;
    return !mm_any(mm_drive_pins(pin->get_sig()),
                   [&](MM_PIN* p) { return may_drive_strongly(nugget, p, one); });
}

// The frag's one output may be the value or float, and nothing else.
static bool frag_drives_value_or_z(MM_CCT_NUGGET* nugget, MM_FRAG* frag, bool one) {
    MM_PIN_NUGGET* pn = nugget->get_nugget(frag->get_out_pin_by_count(0));
    return one ? pn->is_never_0() && !pn->is_never_1() && !pn->is_never_Z()
               : pn->is_never_1() && !pn->is_never_0() && !pn->is_never_Z();
}

// Without the pin the signal still holds the constant: no other drive pin may carry the
// other value and one of them never floats (or there is none: the signal stays undriven
// and stuck, for constant merging). Otherwise removing the pin's frag would lose the
// constant, as on a pad's net.
static bool others_hold_constant(MM_CCT_NUGGET* nugget, MM_PIN* pin, bool one) {
    MM_SIG* sig = pin->get_sig();
    bool others = false;
    bool held = false;
    bool other_value = false;
    for (MM_PIN* p : mm_drive_pins(sig)) {
        if (p == pin)
            continue;
        MM_PIN_NUGGET* pn = nugget->get_nugget(p);
        // The signal's side of the pin: an inverted pin swaps its values.
        const bool may_other =
            !((one != (p->is_inverted() != 0)) ? pn->is_never_0() : pn->is_never_1());
        others = true;
        other_value = other_value || may_other;
        held = held || pn->is_never_Z();
    }
    return !others || (held && !other_value);
}

static bool input_is_dead(MM_FRAG* frag, std::int32_t i) {
    MM_PIN* pin = frag->get_in_pin_by_count(i);
    MM_SIG* sig = pin->get_sig();
    if (pin->is_redundant() || !sig || sig->is_stuck_at_Z())
        return true;
    // A pin that is not a pure input (a bidirectional half) with a signal of unknown
    // value, which its own output half drives: an output pad's pin, whose other half
    // is unconnected, reads its signal whatever it may carry.
    const auto lnm = frag->get_in_pin_lnm_pinidx(static_cast<unsigned short>(i));
    if (frag->get_lnm_pintype(lnm) == Qdm_Pin::PIN_INPUT || sig->is_never_0() ||
        sig->is_never_1() || sig->is_never_Z())
        return false;
    MM_PIN* partner = find_bi_partner(frag, pin);
    return partner && partner->get_sig() == sig;
}

static bool output_is_dead(MM_CCT_NUGGET* nugget, MM_PIN* pin) {
    MM_SIG* sig = pin->get_sig();
    return pin->is_always_Z() || !sig || sig->is_redundant() ||
           (sig->is_stuck_at_0() && !pin_drives_sig_to(nugget, pin, false)) ||
           (sig->is_stuck_at_1() && !pin_drives_sig_to(nugget, pin, true));
}

// Nothing observes what the frag does.
static bool is_redundant(MM_CCT_NUGGET* nugget, MM_FRAG* frag) {
    if (frag->no_trim())
        return false;
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
        if (!input_is_dead(frag, i))
            return false;
    for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i)
        if (!output_is_dead(nugget, frag->get_out_pin_by_count(i)))
            return false;
    return true;
}

// Merges the frag's annotation into the collection when it holds this frag alone.
static void retire_own_anno(MM_CCT_NUGGET* nugget, MM_FRAG* frag, MM_ANNO* into) {
    MM_ANNO* anno = frag->get_anno();
    if (anno && anno->get_single_frag() == frag)
        nugget->merge_anno(anno, into);
}

static bool is_bufinv_anno(MM_ANNO* anno) {
    return anno && UT_STR::ICompare(anno->get_type(), "BUFINV") == 0;
}

// ---- MM_CCT: trimming frags and annotations

signed char MM_CCT::can_trim_frag(MM_FRAG* frag) const {
    return is_redundant(nugget_, frag);
}

bool MM_CCT::trim_frag(MM_FRAG* frag) {
    if (!can_trim_frag(frag))
        return false;
    retire_own_anno(nugget_, frag, nugget_->get_annos()->get_clipped_anno());
    nugget_->remove_frag(frag);
    return true;
}

signed char MM_CCT::can_trim_constant_frag(MM_FRAG* frag) const {
    if (!frag->is_0_or_1()) {
        // A tristate driver that only ever drives the value its observed signal is stuck at.
        MM_SIG* sig =
            frag->get_num_out_pins() == 1 ? frag->get_out_pin_by_count(0)->get_sig() : nullptr;
        if (!sig || sig->is_redundant())
            return 0;
        if (!(sig->is_stuck_at_1() && frag_drives_value_or_z(nugget_, frag, true)) &&
            !(sig->is_stuck_at_0() && frag_drives_value_or_z(nugget_, frag, false)))
            return 0;
    }
    if (frag->no_trim())
        return 0;
    MM_PIN* out = frag->get_single_out_pin();
    MM_SIG* sig = out->get_sig();
    if (!sig || sig->is_redundant())
        return 0;
    const bool one = sig->is_stuck_at_1();
    if (!one && !sig->is_stuck_at_0())
        return 0;
    return pin_drives_sig_to(nugget_, out, one) && others_hold_constant(nugget_, out, one);
}

bool MM_CCT::trim_constant_frag(MM_FRAG* frag) {
    if (!can_trim_constant_frag(frag))
        return false;
    MM_ANNO_LIST* annos = nugget_->get_annos();
    retire_own_anno(nugget_, frag, annos->get_constant_anno());
    MM_FRAG_NUGGET* frag_nugget = nugget_->get_nugget(frag);
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i) {
        MM_PIN* pin = frag->get_in_pin_by_count(i);
        MM_SIG* sig = pin->get_sig();
        if (!sig || sig->is_stuck_at_0() || sig->is_stuck_at_1())
            continue;
        pin->set_redundant(frag_nugget, 1);
        nugget_->deduce_sig_backward(sig);
    }
    nugget_->remove_frag(frag);
    return true;
}

signed char MM_CCT::can_trim_anno(MM_ANNO* anno) const {
    return !mm_any(mm_frags(anno), [&](MM_FRAG* frag) { return !is_redundant(nugget_, frag); });
}

bool MM_CCT::trim_anno(MM_ANNO* anno) {
    if (!can_trim_anno(anno))
        return false;
    MM_ANNO* clipped = nugget_->get_annos()->get_clipped_anno();
    nugget_->merge_anno(anno, clipped);
    // Each removal takes the frag out of CLIPPED: the walk leaves holes behind it.
    for (MM_FRAG* frag : mm_frags(clipped))
        nugget_->remove_frag(frag);
    return true;
}

bool MM_CCT::trim_implied_anno(MM_ANNO* anno) {
    if (!can_trim_anno(anno))
        return false;
    for (Qdh_PrimBlock* blk : mm_logblks(anno))
        put_bool_property(blk->GetNativeQdmBlock(), "IMPLIED_NOT_CLIPPED");
    return trim_anno(anno);
}

// ---- MM_CCT: trimming signals

// Phantom connections last until the look-up-table maps are packed; the signal must stay.
signed char MM_CCT::can_trim_sig(MM_SIG* sig) const {
    if (sig->no_clip() || sig->no_trim() || sig->get_num_phantom_connections() != 0)
        return 0;
    if (sig->is_redundant() || sig->is_stuck_at_Z())
        return 1;
    if (sig->get_num_load_pins() > 0)
        return 0;
    return sig->is_stuck_at_0() || sig->is_stuck_at_1();
}

bool MM_CCT::trim_sig(MM_SIG* sig) {
    if (!can_trim_sig(sig))
        return false;
    Qdh_PrimNetwork* network = sig->get_lndnet();
    if ((sig->is_redundant() || sig->is_stuck_at_Z()) && network) {
        Qdm_PropertyHolder* native = network->GetNativeQdmNetwork();
        if (!native->GetPropertyByName("IMPLIED_NOT_CLIPPED"))
            put_bool_property(native, "CLIPPED");
    }
    if (MM_ANNO* anno = sig->get_anno(); is_bufinv_anno(anno))
        nugget_->merge_anno(anno, nugget_->get_annos()->get_removed_anno());
    nugget_->remove_sig(sig);
    return true;
}

// ---- MM_CCT: constant signals

MM_SIG* MM_CCT::add_constant_sig(signed char value, const char* name) {
    if (find_sig_by_name(name))
        return nullptr;
    MM_SIG* sig = nugget_->create_sig(name);
    MM_SIG_NUGGET* sig_nugget = nugget_->get_nugget(sig);
    sig_nugget->set_never_0(value);
    sig_nugget->set_never_1(!value);
    sig_nugget->set_never_Z(1);
    return sig;
}

// Deliberately false for a signal and itself: the merge would remove the signal
// after moving its loads onto it, and so disconnect every one of them.
signed char MM_CCT::can_merge_constant_sigs(MM_SIG* from, MM_SIG* to) const {
    if (from == to || from->get_num_drive_pins() > 0 || to->get_num_drive_pins() > 0 ||
        from->no_clip() || from->get_num_phantom_connections() != 0)
        return 0;
    return (from->is_stuck_at_0() && to->is_stuck_at_0()) ||
           (from->is_stuck_at_1() && to->is_stuck_at_1());
}

bool MM_CCT::merge_constant_sigs(MM_SIG* from, MM_SIG* to) {
    if (!can_merge_constant_sigs(from, to))
        return false;
    nugget_->move_load_pins(from, to, from->get_num_load_pins());
    if (MM_ANNO* anno = from->get_anno(); is_bufinv_anno(anno))
        nugget_->merge_anno(anno, nugget_->get_annos()->get_constant_anno());
    nugget_->copy_tsrefs(from, to);
    nugget_->remove_sig(from);
    return true;
}

// ---- MM_CCT: extraneous and global connections

static void disconnect_and_trim(MM_CCT_NUGGET* nugget, MM_PIN* pin) {
    nugget->disconnect(pin);
    nugget->get_nugget(pin)->trim_all_tsrefs();
}

// The input carries nothing the frag needs: it floats, it holds the value the frag takes
// for a dangling input anyway, or nothing observes it. An inverted pin gives the frag
// the other constant than its signal's and would keep its mark once dangling (where a
// tie-off would connect through it): it stays for its constant.
static bool is_extraneous(MM_FRAG* frag, MM_MODEL* model, unsigned short i, MM_PIN* pin) {
    MM_SIG* sig = pin->get_sig();
    if (sig->is_stuck_at_Z() || pin->is_redundant())
        return true;
    if (!model || sig->no_constant_propagate() || frag->is_reconfig() || pin->is_inverted())
        return false;
    return (sig->is_stuck_at_0() && model->is_dangle_constant(i, 0)) ||
           (sig->is_stuck_at_1() && model->is_dangle_constant(i, 1));
}

void MM_CCT::trim_extraneous_connections(MM_FRAG* frag) {
    if (frag->is_phantom() || frag->no_trim())
        return;
    if (frag->is_lut()) {
        compact_lut(frag);
        return;
    }
    MM_MODEL* model = nugget_->get_nugget(frag)->get_model();
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i) {
        MM_PIN* pin = frag->get_in_pin_by_count(i);
        MM_SIG* sig = pin->get_sig();
        if (!sig || !is_extraneous(frag, model, static_cast<unsigned short>(i), pin))
            continue;
        disconnect_and_trim(nugget_, pin);
        if (!sig->is_stuck_at_0() && !sig->is_stuck_at_1())
            nugget_->deduce_sig_backward(sig);
    }
}

// The pins that registered each global key, in registration order. A destroyed pin's
// registrations become holes, which lookups step over for good.
class GLOBAL_KEY_TABLE {
public:
    void add(const char* key, MM_PIN* pin) {
        std::vector<MM_PIN*>& pins = by_key_[key].pins;
        by_pin_[pin].push_back({key, pins.size()});
        pins.push_back(pin);
    }

    MM_PIN* find(const char* key) {
        auto found = by_key_.find(key);
        if (found == by_key_.end())
            return nullptr;
        REGISTRATIONS& regs = found->second;
        while (regs.first < regs.pins.size() && !regs.pins[regs.first])
            ++regs.first;
        return regs.first < regs.pins.size() ? regs.pins[regs.first] : nullptr;
    }

    void forget(const MM_PIN* pin) {
        auto found = by_pin_.find(pin);
        if (found == by_pin_.end())
            return;
        for (const PLACE& place : found->second)
            by_key_[place.key].pins[place.idx] = nullptr;
        by_pin_.erase(found);
    }

private:
    struct REGISTRATIONS {
        std::vector<MM_PIN*> pins;
        std::size_t first = 0; // no live registration before this one
    };
    struct PLACE {
        std::string key;
        std::size_t idx;
    };
    std::unordered_map<std::string, REGISTRATIONS> by_key_;
    std::unordered_map<const MM_PIN*, std::vector<PLACE>> by_pin_;
};

// Lives to process end: pins may be destroyed during static destruction.
static GLOBAL_KEY_TABLE& global_keys() {
    static auto* table = new GLOBAL_KEY_TABLE;
    return *table;
}

void MM_CCT_NUGGET::forget_global_pin(const MM_PIN* pin) {
    global_keys().forget(pin);
}

static MM_PIN* find_global_pin(const char* key) {
    return global_keys().find(key);
}

// The loads of the signal in list order, each with the model of its frag (null: none).
static std::vector<std::pair<MM_PIN*, MM_MODEL*>> modelled_loads(MM_CCT_NUGGET* nugget,
                                                                 MM_SIG* sig) {
    std::vector<std::pair<MM_PIN*, MM_MODEL*>> loads;
    for (MM_PIN* pin : mm_load_pins(sig))
        if (MM_MODEL* model = nugget->get_nugget(pin->get_frag())->get_model())
            loads.emplace_back(pin, model);
    return loads;
}

void MM_CCT::trim_global_connections(MM_SIG* sig) {
    const auto loads = modelled_loads(nugget_, sig);
    std::vector<const char*> keys; // this call's, interned
    for (const auto& [pin, model] : loads)
        if (const char* key = model->get_global_key(pin->get_idx())) {
            keys.push_back(key);
            global_keys().add(key, pin);
        }
    if (keys.empty())
        return;
    std::vector<const char*> warned;
    for (const auto& [pin, model] : loads) {
        const char* key = model->get_dangle_key(pin->get_idx());
        if (!key || std::find(keys.begin(), keys.end(), key) == keys.end())
            continue;
        MM_PIN* global = find_global_pin(key);
        if (!global)
            KOR_MSG->issueFatal(2, "no matching global pin for key %s\n", key);
        if (pin->is_inverted() != global->is_inverted())
            continue;
        if (std::find(warned.begin(), warned.end(), key) == warned.end()) {
            warned.push_back(key);
            KOR_MSG->issueWarning(
                "The %s pin on %s has driving signal '%s'.  Redundant connections of signal "
                "'%s' to other symbols have been removed.  See the following warnings for more "
                "details.\n",
                text_or_null(global->get_name()), global->get_frag()->formatblk(1),
                text_or_null(sig->get_name()), text_or_null(sig->get_name()));
        }
        disconnect_and_trim(nugget_, pin);
    }
}

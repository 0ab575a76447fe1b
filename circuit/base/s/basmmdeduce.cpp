// Three-valued simulation of a circuit: the value rule and the observability
// rule of one signal, and the passes that spread changes forward and backward
// until nothing changes. The passes run on one explicit stack of frames
// (basmmdeduce.h), so a chain of changes as long as the design needs no
// call-stack depth.
//
// Calls into the circuit model: the signal, pin and frag walks, the frag
// nugget's simulate slot, the signal nugget's mark setters.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "basmmcct.h"
#include "basmmdeduce.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmwalk.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "ut/vorform.h"

static const char KOR_UNIT[] = "basmmdeduce";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmdeduce_msg_init;

signed char MM_CCT_NUGGET::boot_all_cycles_ = 0;

namespace {

bool hit_recursion_limit = false;
bool hit_backward_limit = false;

// Signals whose one possible constant a pull decides; emptied by simulate_pulled.
PLIST* make_pulled_sigs() {
    auto* list = new PLIST(4);
    list->enable_index();
    return list;
}
PLIST* const pulled_sigs = make_pulled_sigs();

// The work stack. Frames are never moved (their iterators sit on the process-wide
// iterator stack) and the stack is never destroyed, so no frame outlives it even
// when a fatal message ends the run in the middle of a pass.
std::deque<MM_SIM_FRAME>& sim_stack() {
    static auto* stack = new std::deque<MM_SIM_FRAME>;
    return *stack;
}

const char* name_or_null(const char* name) {
    return name ? name : "NULL";
}

using Step = MM_SIM_FRAME::Step;
using Walk = MM_SIM_FRAME::Walk;

} // namespace

// ---------------------------------------------------------------- pulled list

static void set_pulled(MM_SIG_NUGGET* nugget, MM_SIG* sig, signed char pulled) {
    if (pulled && !nugget->is_pulled()) {
        pulled_sigs->append(sig, 4);
        nugget->set_pulled(1);
    } else if (!pulled && nugget->is_pulled()) {
        pulled_sigs->remove_first(sig);
        nugget->set_pulled(0);
    }
}

void MM_CCT_NUGGET::forget_pulled(MM_SIG* sig) {
    set_pulled(get_nugget(sig), sig, 0);
}

PLIST* MM_CCT_NUGGET::get_pulled_sigs() {
    return pulled_sigs;
}

// ---------------------------------------------------------------- value rule

namespace {

// What one driver, or all drivers folded so far, can put on a signal.
struct DRIVE {
    bool strong0 = false, strong1 = false;
    bool wired0 = false, wired1 = false;
    bool weak0 = false, weak1 = false;
    bool may_float = false;

    bool any_strong_or_wired() const { return strong0 || strong1 || wired0 || wired1; }
    bool may0() const { return strong0 || wired0 || weak0; }
    bool may1() const { return strong1 || wired1 || weak1; }
};

DRIVE drive_of(MM_PIN_NUGGET* pin, const MM_FRAG* frag) {
    const bool inv = pin->is_inverted();
    const bool may0 = !(inv ? pin->is_never_1() : pin->is_never_0());
    const bool may1 = !(inv ? pin->is_never_0() : pin->is_never_1());
    const bool weak0 = frag->drives_weak_0();
    const bool weak1 = frag->drives_weak_1();
    DRIVE d;
    d.may_float = !pin->is_never_Z();
    if (!weak0 && !weak1) {
        d.strong0 = may0;
        d.strong1 = may1;
    } else if (weak0 && !weak1) {
        d.wired1 = may1;
        d.weak0 = may0;
    } else if (!weak0 && weak1) {
        d.wired0 = may0;
        d.weak1 = may1;
    } else {
        d.weak0 = may0;
        d.weak1 = may1;
    }
    return d;
}

bool is_conflict(const DRIVE& acc, const DRIVE& pin) {
    if (acc.may_float && pin.may_float)
        return false;
    if (!acc.any_strong_or_wired() || !pin.any_strong_or_wired())
        return false;
    return acc.strong0 || acc.strong1 || pin.strong0 || pin.strong1 || (acc.wired0 && pin.wired1) ||
           (acc.wired1 && pin.wired0);
}

// Folds one more driver into the drive of the drivers before it: pulls lose against
// drivers on the other side, a side that always drives masks the other's floating, and
// strong wins over wired of the same value.
void fold_drive(DRIVE& acc, DRIVE pin) {
    if (!acc.may_float) {
        if ((acc.strong0 || acc.wired0) && !acc.weak1)
            pin.weak1 = false;
        if ((acc.strong1 || acc.wired1) && !acc.weak0)
            pin.weak0 = false;
    }
    if (!pin.may_float) {
        if ((pin.strong0 || pin.wired0) && !pin.weak1)
            acc.weak1 = false;
        if ((pin.strong1 || pin.wired1) && !pin.weak0)
            acc.weak0 = false;
    }
    if (!acc.may_float && acc.any_strong_or_wired())
        pin.may_float = false;
    if (!pin.may_float && pin.any_strong_or_wired())
        acc.may_float = false;
    if (acc.strong0)
        pin.wired0 = false;
    if (acc.strong1)
        pin.wired1 = false;
    if (pin.strong0)
        acc.wired0 = false;
    if (pin.strong1)
        acc.wired1 = false;
    acc.strong0 |= pin.strong0;
    acc.strong1 |= pin.strong1;
    acc.wired0 |= pin.wired0;
    acc.wired1 |= pin.wired1;
    acc.weak0 |= pin.weak0;
    acc.weak1 |= pin.weak1;
    acc.may_float |= pin.may_float;
}

} // namespace

// The name of the signal's logical network, else the signal's own name.
static const char* bus_name(MM_SIG* sig) {
    if (Qdh_PrimNetwork* net = sig->get_lndnet())
        return net->GetNativeQdmNetwork()->GetName();
    return name_or_null(sig->get_name());
}

// The first driver's frag name, then the others joined by ", " and a last " and ".
static void report_mult_drivers(MM_SIG* sig) {
    const std::vector<MM_PIN*> pins = mm_collect(mm_drive_pins(sig));
    const char* drivers = nullptr;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const char* name = name_or_null(pins[i]->get_frag()->get_name());
        drivers =
            i == 0 ? name : vorform(i + 1 < pins.size() ? "%s, %s" : "%s and %s", drivers, name);
    }
    KOR_MSG->issueError("Bus %s driven by %s has multiple active drivers.\n", bus_name(sig),
                        name_or_null(drivers));
}

void MM_CCT_NUGGET::deduce_sig_control(MM_SIG* sig) {
    MM_SIG_NUGGET* sn = get_nugget(sig);
    const std::int32_t n = sig->get_num_drive_pins();
    if (n == 1) {
        MM_PIN_NUGGET* pin = get_nugget(sig->get_single_drive_pin());
        const bool inv = pin->is_inverted();
        sn->set_never_0(inv ? pin->is_never_1() : pin->is_never_0());
        sn->set_never_1(inv ? pin->is_never_0() : pin->is_never_1());
        sn->set_never_Z(pin->is_never_Z());
    } else if (n >= 2) {
        DRIVE acc;
        bool all_float = true;
        for (MM_PIN* p : mm_drive_pins(sig)) {
            const DRIVE pin = drive_of(get_nugget(p), p->get_frag());
            if (!pin.may_float)
                all_float = false;
            if (is_conflict(acc, pin)) {
                if (!sn->is_conflict_reported())
                    report_mult_drivers(sig);
                sn->set_conflict_reported();
                break;
            }
            if (!acc.may_float && !pin.may_float && acc.may0() != acc.may1() &&
                pin.may0() != pin.may1() && acc.may0() != pin.may0() && !sn->is_short_reported()) {
                KOR_MSG->issueWarning("Short on signal %s detected.\n",
                                      name_or_null(sig->get_name()));
                sn->set_short_reported();
            }
            fold_drive(acc, pin);
        }
        const bool sig_may0 = acc.may0();
        const bool sig_may1 = acc.may1();

        // A constant never flips to the other constant.
        if (sig->is_stuck_at_0() && !sig->no_clip()) {
            if (!sig_may0 && sig_may1 && !all_float)
                KOR_MSG->issueFatal(2, "simulation 0 to 1 oscillation on sig %s.\n",
                                    name_or_null(sig->get_name()));
        } else if (sig->is_stuck_at_1() && !sig->no_clip()) {
            if (sig_may0 && !sig_may1 && !all_float)
                KOR_MSG->issueFatal(2, "simulation 1 to 0 oscillation on sig %s",
                                    name_or_null(sig->get_name()));
        } else {
            sn->set_never_0(!sig_may0);
            sn->set_never_1(!sig_may1);
            sn->set_never_Z(!acc.may_float);
            if (acc.may_float && !all_float && sig_may0 != sig_may1)
                set_pulled(sn, sig, 1);
        }
    }
    if (sig->no_clip() && sig->is_stuck_at_Z()) {
        sn->set_never_0(0);
        sn->set_never_1(0);
        sn->set_never_Z(0);
    }
}

// ---------------------------------------------------------------- observability rule

MM_PIN* find_bi_partner(MM_FRAG* frag, MM_PIN* in) {
    const unsigned short lnm = frag->get_in_pin_lnm_pinidx(in->get_idx());
    const std::int32_t n_out = frag->get_num_out_pins();
    for (std::int32_t j = 0; j < n_out; ++j)
        if (frag->get_out_pin_lnm_pinidx(static_cast<unsigned short>(j)) == lnm)
            return frag->get_out_pin_by_count(j);
    return nullptr;
}

// An input half of a bidirectional pin whose signal only its own output half drives.
static bool bi_load_is_defunct(MM_PIN* pin) {
    MM_FRAG* frag = pin->get_frag();
    if (frag->get_num_in_pins() + frag->get_num_out_pins() == frag->get_num_lnm_pins())
        return false;
    const unsigned short lnm = frag->get_in_pin_lnm_pinidx(pin->get_idx());
    const Qdm_Pin::PIN_DIRECTION type = frag->get_lnm_pintype(lnm);
    if (type != Qdm_Pin::PIN_BIDIR && type != Qdm_Pin::PIN_NONE)
        return false;
    MM_PIN* partner = find_bi_partner(frag, pin);
    if (!partner)
        KOR_MSG->issueFatal(2, "couldn't find bi partner.\n");
    // A pad whose own output half is not on the signal reads what others put there,
    // even when nothing drives it (an output pad on a constant left undriven).
    MM_SIG* sig = pin->get_sig();
    if (partner->get_sig() != sig)
        return false;
    return !mm_any(mm_drive_pins(sig),
                   [&](MM_PIN* d) { return d != partner && !d->is_always_Z(); });
}

void MM_CCT_NUGGET::deduce_sig_observe(MM_SIG* sig) {
    MM_SIG_NUGGET* sn = get_nugget(sig);
    if (sig->no_clip()) {
        sn->set_redundant(0);
        return;
    }
    // A live load on a frag without two-sided pins settles it; only when every live
    // load may be the input half of a bidirectional pin are they looked at one by one.
    const std::int32_t live = sig->get_num_live_loads();
    if (live == 0 || live > sig->get_num_live_two_sided_loads()) {
        sn->set_redundant(live == 0);
        return;
    }
    sn->set_redundant(1);
    for (MM_PIN* p : mm_load_pins(sig)) {
        if (!p->is_redundant() && !bi_load_is_defunct(p)) {
            sn->set_redundant(0);
            break;
        }
    }
}

// ---------------------------------------------------------------- frag simulation

void MM_CCT_NUGGET::simulate_frag(MM_FRAG* frag) {
    const signed char was = frag->is_buf_or_inv();
    get_nugget(frag)->simulate(frag);
    const signed char now = frag->is_buf_or_inv();
    if (was && !now)
        remove_bufinv(frag);
    else if (!was && now)
        bufinvs_->append(frag, 4);
}

static void simulate_drivers(MM_CCT_NUGGET* nugget, MM_SIG* sig) {
    for (MM_PIN* p : mm_drive_pins(sig))
        nugget->simulate_frag(p->get_frag());
}

static void simulate_loads(MM_CCT_NUGGET* nugget, MM_SIG* sig) {
    for (MM_PIN* p : mm_load_pins(sig))
        nugget->simulate_frag(p->get_frag());
}

// ---------------------------------------------------------------- the work stack

namespace {

// The next pin of the frame's walk over one pin list of its signal or frag; null at
// the end, where the walk stops, so that the next call starts a walk again. The walk
// outlives the step that starts it, so the frame keeps its cursor, not a range.
MM_PIN* next_sig_pin(MM_SIM_FRAME& f, bool drive) {
    if (!f.pins.is_walking())
        drive ? f.pins.start<MM_LIST_DRIVE_PINS>(f.sig) : f.pins.start<MM_LIST_LOAD_PINS>(f.sig);
    return f.pins.next();
}

MM_PIN* next_frag_pin(MM_SIM_FRAME& f, bool out) {
    if (!f.pins.is_walking())
        out ? f.pins.start<MM_LIST_OUT_PINS>(f.frag) : f.pins.start<MM_LIST_IN_PINS>(f.frag);
    return f.pins.next();
}

void push_frame(Step step, MM_SIG* sig, MM_FRAG* frag, bool with_backward, bool limited,
                std::int32_t depth) {
    sim_stack().emplace_back(step, sig, frag, with_backward, limited, depth);
}

// The depth of a callee of a limited step; unlimited steps carry no depth. A
// negative limit never reaches 0 and is not decremented, so it cannot wrap.
std::int32_t callee_depth(const MM_SIM_FRAME& f) {
    if (!f.limited)
        return 0;
    return f.depth > 0 ? f.depth - 1 : f.depth;
}

} // namespace

// One move of the top frame: either it pushes a callee and returns false, to be
// resumed when the callee is done, or it finishes and returns true.
static bool step_sig_forward(MM_CCT_NUGGET* nugget, MM_SIM_FRAME& f) {
    MM_SIG* sig = f.sig;
    switch (f.walk) {
    case Walk::Start: {
        if (f.limited && f.depth == 0) {
            hit_recursion_limit = true;
            return true;
        }
        const signed char n0 = sig->is_never_0();
        const signed char n1 = sig->is_never_1();
        const signed char nz = sig->is_never_Z();
        nugget->deduce_sig_control(sig);
        f.changed = n0 != sig->is_never_0() || n1 != sig->is_never_1() || nz != sig->is_never_Z();
        if (f.with_backward && (f.changed || sig->get_num_drive_pins() >= 2)) {
            f.walk = Walk::DriveBackward;
            return false;
        }
        if (!f.changed)
            return true;
        simulate_loads(nugget, sig);
        f.walk = Walk::LoadForward;
        return false;
    }
    case Walk::DriveBackward:
        if (MM_PIN* pin = next_sig_pin(f, true)) {
            // The drivers' backward steps are never depth-limited.
            push_frame(Step::FragBackward, nullptr, pin->get_frag(), false, false, 0);
            return false;
        }
        if (!f.changed)
            return true;
        simulate_loads(nugget, sig);
        f.walk = Walk::LoadForward;
        return false;
    case Walk::LoadForward:
        if (MM_PIN* pin = next_sig_pin(f, false)) {
            push_frame(Step::FragForward, nullptr, pin->get_frag(), false, f.limited,
                       callee_depth(f));
            return false;
        }
        return true;
    }
    KOR_MSG->issueFatal(2, "bad forward simulation frame.\n");
}

static bool step_sig_backward(MM_CCT_NUGGET* nugget, MM_SIM_FRAME& f) {
    MM_SIG* sig = f.sig;
    switch (f.walk) {
    case Walk::Start: {
        if (f.limited && f.depth == 0) {
            hit_backward_limit = true;
            return true;
        }
        const signed char was = sig->is_redundant();
        nugget->deduce_sig_observe(sig);
        if (was == sig->is_redundant())
            return true;
        simulate_drivers(nugget, sig);
        f.walk = Walk::DriveBackward;
        return false;
    }
    case Walk::DriveBackward:
        if (MM_PIN* pin = next_sig_pin(f, true)) {
            push_frame(Step::FragBackward, nullptr, pin->get_frag(), false, f.limited,
                       callee_depth(f));
            return false;
        }
        return true;
    case Walk::LoadForward:
        break;
    }
    KOR_MSG->issueFatal(2, "bad backward simulation frame.\n");
}

static bool step_frame(MM_CCT_NUGGET* nugget, MM_SIM_FRAME& f) {
    switch (f.step) {
    case Step::SigForward:
        return step_sig_forward(nugget, f);
    case Step::SigBackward:
        return step_sig_backward(nugget, f);
    case Step::FragForward:
        while (MM_PIN* pin = next_frag_pin(f, true)) {
            if (MM_SIG* sig = pin->get_sig()) {
                push_frame(Step::SigForward, sig, nullptr, true, f.limited, f.depth);
                return false;
            }
        }
        return true;
    case Step::FragBackward:
        while (MM_PIN* pin = next_frag_pin(f, false)) {
            if (MM_SIG* sig = pin->get_sig()) {
                push_frame(Step::SigBackward, sig, nullptr, false, f.limited, f.depth);
                return false;
            }
        }
        return true;
    case Step::LoadsForward:
        if (MM_PIN* pin = next_sig_pin(f, false)) {
            push_frame(Step::FragForward, nullptr, pin->get_frag(), false, false, 0);
            return false;
        }
        return true;
    }
    KOR_MSG->issueFatal(2, "bad simulation frame.\n");
}

// Runs one step and everything it calls to the end.
static void run_step(MM_CCT_NUGGET* nugget, Step step, MM_SIG* sig, MM_FRAG* frag,
                     bool with_backward, bool limited, std::int32_t depth) {
    std::deque<MM_SIM_FRAME>& stack = sim_stack();
    const std::size_t base = stack.size();
    push_frame(step, sig, frag, with_backward, limited, depth);
    while (stack.size() > base) {
        if (step_frame(nugget, stack.back()))
            stack.pop_back();
    }
}

// ---------------------------------------------------------------- propagation entry points

void MM_CCT_NUGGET::deduce_sig_forward(MM_SIG* sig, signed char with_backward) {
    run_step(this, Step::SigForward, sig, nullptr, with_backward, false, 0);
}

void MM_CCT_NUGGET::deduce_sig_forward_limit(MM_SIG* sig, signed char with_backward,
                                             std::int32_t depth) {
    run_step(this, Step::SigForward, sig, nullptr, with_backward, true, depth);
}

void MM_CCT_NUGGET::deduce_sig_backward(MM_SIG* sig) {
    run_step(this, Step::SigBackward, sig, nullptr, false, false, 0);
}

void MM_CCT_NUGGET::deduce_sig_backward_limit(MM_SIG* sig, std::int32_t depth) {
    run_step(this, Step::SigBackward, sig, nullptr, false, true, depth);
}

void MM_CCT_NUGGET::deduce_frag_forward(MM_FRAG* frag) {
    run_step(this, Step::FragForward, nullptr, frag, false, false, 0);
}

void MM_CCT_NUGGET::deduce_frag_backward(MM_FRAG* frag) {
    run_step(this, Step::FragBackward, nullptr, frag, false, false, 0);
}

void MM_CCT_NUGGET::simulate_pulled() {
    for (MM_SIG* sig : mm_entries<MM_SIG>(pulled_sigs)) {
        if (sig->is_never_0() == sig->is_never_1())
            continue;
        get_nugget(sig)->set_never_Z(1);
        simulate_loads(this, sig);
        run_step(this, Step::LoadsForward, sig, nullptr, false, false, 0);
    }
    // Signals stay marked until the walk ends, so that none is added twice.
    for (MM_SIG* sig : mm_entries<MM_SIG>(pulled_sigs))
        get_nugget(sig)->set_pulled(0);
    pulled_sigs->remove_all();
}

// ---------------------------------------------------------------- circuit entry points

void MM_CCT::simulate_from_sig(MM_SIG* sig) {
    MM_CCT_NUGGET* nugget = get_nugget(this);
    simulate_drivers(nugget, sig);
    simulate_loads(nugget, sig);
    nugget->deduce_sig_backward(sig);
    nugget->deduce_sig_forward(sig, 0);
    nugget->simulate_pulled();
}

void MM_CCT::simulate_from_frag(MM_FRAG* frag) {
    MM_CCT_NUGGET* nugget = get_nugget(this);
    nugget->simulate_frag(frag);
    for (MM_PIN* p : mm_in_pins(frag))
        if (p->get_sig())
            nugget->deduce_sig_backward(p->get_sig());
    for (MM_PIN* p : mm_out_pins(frag))
        if (p->get_sig())
            nugget->deduce_sig_forward(p->get_sig(), 0);
    nugget->simulate_pulled();
}

// The depth limit of the first passes: 100 unless the environment says otherwise.
static std::int32_t read_sim_recursion_limit() {
    std::int32_t limit = 100;
    if (!Port_Env::GetInt32("VOR_MAP_SIM_RECURSION_LIMIT", limit, KOR_MSG))
        return limit;
    KOR_MSG->issueStatus("sim_recursion_limit %d\n", limit);
    return limit;
}

static void simulate_all_frags(MM_CCT* cct, MM_CCT_NUGGET* nugget) {
    for (MM_FRAG* f : mm_frags(cct))
        nugget->simulate_frag(f);
}

static void simulate_limited_passes(MM_CCT* cct, MM_CCT_NUGGET* nugget, std::int32_t limit) {
    do {
        hit_recursion_limit = false;
        for (MM_SIG* s : mm_sigs(cct))
            nugget->deduce_sig_forward_limit(s, 1, limit);
        if (hit_recursion_limit)
            KOR_MSG->issueDebug("hit forward limit\n");
    } while (hit_recursion_limit);

    if (!Port_Env::GetEnv("VOR_MAP_SKIP_OBSERVE_RESTART")) {
        KOR_MSG->issueDebug("observe restart\n");
        for (MM_SIG* s : mm_sigs(cct))
            nugget->get_nugget(s)->set_redundant(1);
        simulate_all_frags(cct, nugget);
    }

    do {
        hit_backward_limit = false;
        for (MM_SIG* s : mm_sigs(cct))
            nugget->deduce_sig_backward_limit(s, limit);
        if (hit_backward_limit)
            KOR_MSG->issueDebug("hit backward limit\n");
    } while (hit_backward_limit);
}

// A value derived from signals that are still fresh may widen again later in the
// passes (a rule frag's output for an input that still floats), so look-up tables
// fold in only the constants that the simulation ends with: every look-up table is
// simulated once more with folding on, which changes its function but none of its
// marks.
static void fold_lut_constants(MM_CCT* cct, MM_CCT_NUGGET* nugget) {
    MM_LUT_NUGGET::set_fold_constants(1);
    for (MM_FRAG* f : mm_frags(cct))
        if (f->is_lut())
            nugget->simulate_frag(f);
}

void MM_CCT::simulate() {
    MM_CCT_NUGGET* nugget = get_nugget(this);
    MM_LUT_NUGGET::set_fold_constants(0);
    if (!Port_Env::GetEnv("SKIP_BOOT_CYCLES"))
        MM_CCT_NUGGET::set_boot_all_cycles(1);
    simulate_all_frags(this, nugget);
    const std::int32_t limit = read_sim_recursion_limit();
    if (limit != 0)
        simulate_limited_passes(this, nugget, limit);

    for (MM_SIG* s : mm_sigs(this))
        nugget->deduce_sig_backward(s);
    for (MM_SIG* s : mm_sigs(this))
        nugget->deduce_sig_forward(s, 1);
    nugget->simulate_pulled();

    MM_CCT_NUGGET::set_boot_all_cycles(0);
    for (MM_FRAG* f : mm_frags(this))
        if (f->can_boot_cycle())
            simulate_from_frag(f);
    nugget->simulate_pulled();
    fold_lut_constants(this, nugget);
}

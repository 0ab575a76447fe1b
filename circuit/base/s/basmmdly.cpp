// Signal arrival delays. The walk backwards through the circuit keeps its
// own stack, so a path of any length is evaluated without deep recursion.
#include "basmmdly.h"

#include "basmmfrag.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmplist.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmmdly";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmdly_msg_init;

namespace {

constexpr double default_pin_delay = 1.0;

// Every signal the walk reaches must carry a record.
MM_DLY* record_of(MM_SIG* sig) {
    MM_DLY* rec = sig->get_dly();
    if (!rec)
        KOR_MSG->issueFatal(2, "signal %s has no delay record.\n",
                            sig->get_name() ? sig->get_name() : "<unnamed>");
    return rec;
}

bool needs_update(const MM_DLY* rec) {
    return rec->sig && rec->dirty && !rec->fixed;
}

// Pins whose arrival does not count: unconnected ones and cycle starts.
bool counts(const MM_PIN* pin) {
    return pin->get_sig() && !pin->is_cycle_start();
}

double spec_delay(const MM_MODEL* model, unsigned short in_idx, unsigned short out_idx) {
    if (!model)
        return default_pin_delay;
    for (unsigned short i = 0, n = model->get_num_delay_specs(); i < n; ++i) {
        const MM_DLY_SPEC* spec = model->get_delay_spec(i);
        if (spec->match_delay_spec(in_idx, out_idx))
            return spec->get_delay();
    }
    return default_pin_delay;
}

const MM_MODEL* model_of(MM_FRAG* frag) {
    return MM_MODEL::find_model(frag->get_pm_type());
}

// The frag's delay at one output, its inputs' records being up to date.
double frag_delay(MM_FRAG* frag, unsigned short out_idx) {
    const MM_MODEL* model = model_of(frag);
    double result = 0.0;
    for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i) {
        MM_PIN* pin = frag->get_in_pin_by_count(i);
        if (!counts(pin))
            continue;
        double candidate = record_of(pin->get_sig())->delay +
                           spec_delay(model, static_cast<unsigned short>(i), out_idx);
        if (candidate > result)
            result = candidate;
    }
    return result;
}

// One record being computed: the greatest delay of its drivers so far.
struct Frame : MM_DRIVER_FRAME {
    MM_DLY* rec = nullptr;
    double max = 0.0;
};

// The update walks back through the drivers whose records must be ready
// before this one's.
struct Update {
    MM_DRIVER_WALK<Frame>& walk;

    // The dirty mark is cleared on entry, so that a record met again further
    // back on a cycle contributes the delay it has and the walk ends.
    void enter(MM_DLY* rec) {
        rec->dirty = 0;
        walk.push(rec->sig).rec = rec;
    }
    bool take_driver(Frame&, MM_PIN* pin) { return pin->get_frag() != nullptr; }
    void input(Frame&, MM_PIN* pin) {
        if (counts(pin) && needs_update(record_of(pin->get_sig())))
            enter(record_of(pin->get_sig()));
    }
    void driver_done(Frame& frame) {
        double d = frag_delay(frame.frag, frame.driver->get_idx());
        if (d > frame.max)
            frame.max = d;
    }
    void leave(Frame& frame, Frame*) { frame.rec->delay = frame.max; }
};

} // namespace

void MM_DLY::init() {
    if (sig)
        update();
}

void MM_DLY::update() {
    if (!needs_update(this))
        return;
    MM_DRIVER_WALK<Frame> walk;
    Update hooks{walk};
    hooks.enter(this);
    walk.run(hooks);
}

void MM_DLY::get_frag_delay(MM_FRAG* frag, unsigned short out_idx, double& delay) {
    delay = 0.0;
    if (!frag)
        return;
    for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i) {
        MM_PIN* pin = frag->get_in_pin_by_count(i);
        if (counts(pin))
            record_of(pin->get_sig())->update();
    }
    delay = frag_delay(frag, out_idx);
}

double MM_DLY::get_my_delay(MM_FRAG* frag, unsigned short in_idx, unsigned short out_idx) {
    return spec_delay(model_of(frag), in_idx, out_idx);
}

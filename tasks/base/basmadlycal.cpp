// The delay calculator: the backward walk that cuts combinational loops, the
// delay records it attaches and the summary of the delays.
//
// Circuit operations used: MM_CCT signal and frag walks, get_max_sig_tag;
// MM_FRAG pins, model type, is_lut, is_buf_or_inv; MM_PIN cycle-start marks;
// MM_SIG drive pins, get_dly, set_dly; MM_DLY::update.
#include "basmadlycal.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "basmatagtab.h"
#include "basmmcct.h"
#include "basmmdly.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmplist.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmadlycal";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmadlycal_msg_init;

// Trace texts of the walk; once on, on for the rest of the process.
static bool track = false;

// Delays at or below this are not counted by the report.
static constexpr double least_counted_delay = 0.4;

static const char* name_of(const char* name) {
    return name ? name : "NULL";
}

// Every signal the walk or the report reaches must carry a record.
static MM_DLY* record_of(MM_SIG* sig, const char* operation) {
    MM_DLY* rec = sig->get_dly();
    if (!rec)
        KOR_MSG->issueFatal(2, "%s: signal %s has no delay record.\n", operation,
                            name_of(sig->get_name()));
    return rec;
}

static bool type_begins(MM_FRAG* frag, const char* prefix) {
    return UT_STR::INCompare(frag->get_model_type(), prefix, 4) == 0;
}

bool is_input(MM_FRAG* frag) {
    return type_begins(frag, "IBUF");
}

bool is_output(MM_FRAG* frag) {
    return type_begins(frag, "OBUF");
}

bool is_comb(MM_FRAG* frag) {
    return frag->is_lut() || frag->is_buf_or_inv();
}

bool is_boundary(MM_FRAG* frag) {
    return is_input(frag) || is_output(frag) || !is_comb(frag);
}

// The visit entries, for any 32-bit tag. The finished value lies past every
// level a path can reach, negative tags included.
class MA_DLYCAL::VISITS {
public:
    explicit VISITS(MM_CCT* cct)
        : entries_(max_tag(cct), num_sigs(cct), -1), finished_(finished_value(cct)) {}

    void clear() { entries_.clear(); }
    std::int32_t get(const MM_SIG* sig) const { return entries_.get(sig->get_tag()); }
    void set(const MM_SIG* sig, std::int32_t idx) { entries_.set(sig->get_tag(), idx); }
    std::int32_t get_finished() const { return finished_; }

private:
    static std::int64_t num_sigs(MM_CCT* cct) { return cct ? cct->get_num_sigs() : 0; }
    static std::int64_t max_tag(MM_CCT* cct) { return cct ? cct->get_max_sig_tag() : 0; }
    static std::int32_t finished_value(MM_CCT* cct) {
        std::int64_t past = std::max(max_tag(cct) + 1, num_sigs(cct));
        return std::int32_t(std::min<std::int64_t>(past, std::numeric_limits<std::int32_t>::max()));
    }

    MA_TAG_TABLE<std::int32_t> entries_;
    std::int32_t finished_;
};

MA_DLYCAL::MA_DLYCAL(MM_CCT* cct) : cct_(cct) {}

MA_DLYCAL::~MA_DLYCAL() = default;

// The table is made on first use: calculate makes a fresh one and frees it.
MA_DLYCAL::VISITS& MA_DLYCAL::visits() {
    if (!visits_)
        visits_ = std::make_unique<VISITS>(cct_);
    return *visits_;
}

void MA_DLYCAL::init_topoidx() {
    if (cct_)
        visits().clear();
}

void MA_DLYCAL::set_topoidx(MM_SIG* sig, std::int32_t idx) {
    visits().set(sig, idx);
}

std::int32_t MA_DLYCAL::get_topoidx(MM_SIG* sig) {
    return visits().get(sig);
}

void MA_DLYCAL::init_pins() {
    if (!cct_)
        return;
    for (MM_FRAG* frag : mm_frags(cct_))
        for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i)
            frag->get_in_pin_by_count(i)->unset_cycle_start();
}

// A record left by an earlier calculate is replaced, not leaked.
void MA_DLYCAL::attach_records() {
    for (MM_SIG* sig : mm_sigs(cct_)) {
        MM_DLY* old = sig->get_dly();
        auto* rec = new MM_DLY;
        rec->sig = sig;
        sig->set_dly(rec);
        delete old;
    }
}

namespace {

// One signal of the backward path at its level.
struct WALK_FRAME : MM_DRIVER_FRAME {
    std::int32_t level = 0;
};

// The walk goes through the combinational drivers, marking the signal as a
// start at each boundary driver passed, and marks the inputs met again on
// the current path as cycle starts.
template <class VISITS> struct BACKWARD {
    MM_DRIVER_WALK<WALK_FRAME>& walk;
    VISITS& table;

    void enter(MM_SIG* sig, std::int32_t level) { walk.push(sig).level = level; }
    bool take_driver(WALK_FRAME& frame, MM_PIN* pin) {
        MM_FRAG* frag = pin->get_frag();
        if (!frag)
            return false;
        if (!is_boundary(frag))
            return true;
        record_of(frame.sig, "traverse_backward")->fixed = 1;
        if (track)
            Port_MsgManData::debugStub("Delay start at sig %s \n", name_of(frame.sig->get_name()));
        return false;
    }
    void input(WALK_FRAME& frame, MM_PIN* pin) {
        MM_SIG* x = pin->get_sig();
        if (!x)
            return;
        std::int32_t t = table.get(x);
        if (t >= 0 && t <= frame.level) {
            pin->set_cycle_start();
            if (track)
                Port_MsgManData::debugStub("Cycle start at frag %s, pin %s.\n",
                                           name_of(frame.frag->get_name()),
                                           name_of(pin->get_name()));
        } else if (t == -1) {
            table.set(x, frame.level + 1);
            if (track)
                Port_MsgManData::debugStub("Going back further along %s.\n",
                                           name_of(x->get_name()));
            enter(x, frame.level + 1);
        }
    }
    void driver_done(WALK_FRAME&) {}
    void leave(WALK_FRAME& frame, WALK_FRAME*) { table.set(frame.sig, table.get_finished()); }
};

} // namespace

// Depth first on an explicit stack, so that a path of any length is walked.
void MA_DLYCAL::traverse_backward(MM_SIG* sig, std::int32_t level) {
    if (!sig)
        return;
    MM_DRIVER_WALK<WALK_FRAME> walk;
    BACKWARD<VISITS> hooks{walk, visits()};
    hooks.enter(sig, level);
    walk.run(hooks);
}

// One input signal of a boundary frag: its walk, then its delay.
void MA_DLYCAL::start_walk(MM_SIG* sig) {
    set_topoidx(sig, 0);
    const char* track_path = Port_Env::GetEnv("VOR_MAP_TRACK_PATH");
    if (track_path && sig->get_name() && UT_STR::ICompare(track_path, sig->get_name()) == 0) {
        track = true;
        Port_MsgManData::debugStub("Update delay associated with sig %s\n", sig->get_name());
    }
    if (Port_Env::GetEnv("VOR_TRACK_ALL_PATH"))
        Port_MsgManData::debugStub("Update delay associated with sig %s\n",
                                   name_of(sig->get_name()));
    traverse_backward(sig, 0);
    sig->get_dly()->update();
}

void MA_DLYCAL::calculate() {
    if (!cct_)
        return;
    visits_ = std::make_unique<VISITS>(cct_);
    init_pins();
    attach_records();
    init_topoidx();
    for (MM_FRAG* frag : mm_frags(cct_)) {
        if (!is_boundary(frag))
            continue;
        for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i)
            if (MM_SIG* sig = frag->get_in_pin_by_count(i)->get_sig())
                start_walk(sig);
    }
    visits_.reset();
}

void MA_DLYCAL::report(const char* label) {
    if (!cct_)
        return;
    max_delay_ = 0.0;
    average_delay_ = 0.0;
    std::int32_t count = 0;
    double sum = 0.0;
    double max = 0.0;
    MM_SIG* max_sig = nullptr;
    for (MM_SIG* sig : mm_sigs(cct_)) {
        double d = record_of(sig, "report")->delay;
        if (d <= least_counted_delay)
            continue;
        ++count;
        sum += d;
        if (d > max) {
            max = d;
            max_sig = sig;
        }
    }
    double average = count ? sum / count : 0.0;
    if (max > least_counted_delay) {
        Port_MsgManData::debugStub("%s: Combinational  delay: max - %0.1f avg - %0.4f\n",
                                   name_of(label), max, average);
        max_delay_ = max;
        average_delay_ = average;
    }
    Port_MsgManData::debugStub("\n");
    if (Port_Env::GetEnv("VOR_REPORT_MAX_PATH") && max_sig)
        Port_MsgManData::debugStub("%s: Max delay from sig %s.\n", name_of(label),
                                   name_of(max_sig->get_name()));
}

void MA_DLYCAL::cleanup() {
    if (!cct_)
        return;
    for (MM_SIG* sig : mm_sigs(cct_)) {
        if (MM_DLY* rec = sig->get_dly()) {
            sig->set_dly(nullptr);
            delete rec;
        }
    }
}

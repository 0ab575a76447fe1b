// Fan-in and fan-out dumps. The walk keeps its own stack of frames, so a long chain
// of frags costs memory, not call depth.
#include "basmadbgfan.h"

#include <deque>
#include <string>
#include <unordered_set>

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "ut/ut_str.h"

// Parses and runs four commands that dump the frags feeding, or fed by, a start frag or signal.
// parse resolves the start to a tag and leaves the options in the shared debug state, where run
// reads them, so it must come first. run dumps the start object, then hands over to a depth-first
// walk that dumps each frag once, for a number of levels or through the whole cone. The commands
// share this code and differ in a table of texts and two flags, for the kind of start and the
// direction.
static Port_MsgDispatcherInit basmadbgfan_msg_init;

namespace {

// A frag (or the start signal) whose far pins are being walked: its pins in
// position order, each pin's signal, that signal's driver or load pins in order.
struct FAN_FRAME {
    FAN_FRAME(MM_FRAG* f, MM_SIG* s, std::int32_t l) : frag(f), start_sig(s), levels(l) {}

    MM_FRAG* frag;     // null for the start signal
    MM_SIG* start_sig; // the start signal, walked as if it were the frame's one pin's
    // Levels still to be dumped from this frame, the frags at its own far pins being the first; at
    // 1 those are dumped but not walked further.
    std::int32_t levels;
    std::int32_t next_pin = 0;
    MM_CURSOR<MM_PIN> far_pins; // of the signal being walked; frames live in a deque
};

class FAN_WALK {
public:
    FAN_WALK(bool fanout, bool cone, bool mark) : fanout_(fanout), cone_(cone), mark_(mark) {}

    void set_visited(const MM_FRAG* frag) { visited_.insert(frag->get_tag()); }
    // Walks from the frag or the signal; 1 when a far pin of the start had no frag.
    int walk(MM_FRAG* frag, MM_SIG* sig, std::int32_t levels);

private:
    void push_frame(MM_FRAG* frag, MM_SIG* sig, std::int32_t levels);
    MM_SIG* next_sig(FAN_FRAME& f) const;
    MM_PIN* next_far_pin(FAN_FRAME& f) const;
    // Dumps a frag reached for the first time; true when it was.
    bool reach(MM_FRAG* frag);

    bool fanout_;
    bool cone_;
    bool mark_;
    // Tags of the frags already reached. One set serves the whole walk, so loops end and a frag
    // reached by several paths is dumped once.
    std::unordered_set<std::int32_t> visited_;
    std::deque<FAN_FRAME> stack_;
};

void FAN_WALK::push_frame(MM_FRAG* frag, MM_SIG* sig, std::int32_t levels) {
    // In the whole cone the depth never runs out: the walk ends at visited frags.
    stack_.emplace_back(frag, sig, cone_ ? 2 : levels);
}

MM_SIG* FAN_WALK::next_sig(FAN_FRAME& f) const {
    // The start signal is handed out once; the increment makes the next call return null, which
    // ends the frame.
    if (!f.frag)
        return f.next_pin++ == 0 ? f.start_sig : nullptr;
    const std::int32_t n = mm_num_pins(f.frag, fanout_);
    while (f.next_pin < n) {
        MM_PIN* pin = mm_pin(f.frag, fanout_, f.next_pin++);
        if (MM_SIG* sig = pin->get_sig())
            return sig;
    }
    return nullptr;
}

// Flattens a frame's pins, their signals and those signals' far pins into one sequence: it drains
// the cursor of the current signal, then starts it on the next one, looping past signals without
// far pins. Null means that the frame is finished.
MM_PIN* FAN_WALK::next_far_pin(FAN_FRAME& f) const {
    for (;;) {
        if (f.far_pins.is_walking())
            if (MM_PIN* pin = f.far_pins.next())
                return pin;
        MM_SIG* sig = next_sig(f);
        if (!sig)
            return nullptr;
        if (fanout_)
            f.far_pins.start<MM_LIST_LOAD_PINS>(sig);
        else
            f.far_pins.start<MM_LIST_DRIVE_PINS>(sig);
    }
}

bool FAN_WALK::reach(MM_FRAG* frag) {
    const bool first = visited_.insert(frag->get_tag()).second;
    if (first) {
        frag->dump();
        MA_DEBUG_OUT out;
        if (out.open(UT_STREAM::APPEND, false) && out.is_open())
            out.file(ma_debug_text(frag) + "\n");
    }
    if (mark_)
        ma_debug_state().marked.insert(frag->get_tag());
    return first;
}

// Each turn advances the newest frame by one far pin, so a frag reached for the first time is
// walked before its parent goes on. In a fan-in walk with 2 levels from A, its driver B is dumped
// and gets a frame with 1 level; B's driver C is dumped but gets no frame.
int FAN_WALK::walk(MM_FRAG* frag, MM_SIG* sig, std::int32_t levels) {
    int result = 0;
    push_frame(frag, sig, levels);
    while (!stack_.empty()) {
        FAN_FRAME& f = stack_.back();
        MM_PIN* pin = next_far_pin(f);
        if (!pin) {
            stack_.pop_back();
            continue;
        }
        MM_FRAG* far = pin->get_frag();
        if (!far) {
            // Ends the walk of this frame; only the start's result reaches the command.
            if (stack_.size() == 1)
                result = 1;
            stack_.pop_back();
            continue;
        }
        const std::int32_t levels_left = f.levels;
        // reach has to stand first in the condition, because it also dumps and marks; behind the
        // level test, the frags of the last level would be missed.
        if (reach(far) && levels_left > 1)
            push_frame(far, nullptr, levels_left - 1);
    }
    return result;
}

} // namespace

// ---- the four commands

static const MA_FAN_KIND fanin_by_frag = {
    "usage: dump_fanin_by_frag [-m] [-c] <frag> [<num_levels>]\n",
    "<frag> may either be a tag or name (no wildcards)\n",
    "'Number of levels' argument not needed...\n",
    "invalid frag!\n",
    "invalid number of fanin levels!\n",
    "dumping input frag...\n",
    "",
    false,
    false,
};

// The last two values of each table are by_sig and fanout.
static const MA_FAN_KIND fanin_by_sig = {
    "usage: dump_fanin_by_sig [-m] [-c] <sig> [<num_levels>]\n",
    "<sig> may either be a tag or name (no wildcards)\n",
    "'Number of levels' argument not needed...\n",
    "invalid signal!\n",
    "invalid number of fanin levels!\n",
    "dumping input signal...\n",
    "",
    true,
    false,
};

static const MA_FAN_KIND fanout_by_frag = {
    "usage: dump_fanout_by_frag [-m] [-c] <frag> [<num_levels>]\n",
    "<frag> may either be a tag or name (no wildcards)\n",
    "'Number of levels' arguent not needed...\n",
    "invalid frag!\n",
    "invalid number of fanout levels!\n",
    "dumping input frag...\n",
    "",
    false,
    true,
};

static const MA_FAN_KIND fanout_by_sig = {
    "usage: dump_fanout_by_sig [-m] [-c] <sig> [<num_levels>]\n",
    "<sig> may either be a tag or name (no wildcards)\n",
    "'Number of levels' argument not needed...\n",
    "invalid signal!\n",
    "invalid number of fanout levels!\n",
    "dumping input signal...\n\n",
    "\n",
    true,
    true,
};

MA_DUMP_FANIN_BY_FRAG_TASK::MA_DUMP_FANIN_BY_FRAG_TASK() : MA_FAN_TASK(fanin_by_frag) {}
MA_DUMP_FANIN_BY_SIG_TASK::MA_DUMP_FANIN_BY_SIG_TASK() : MA_FAN_TASK(fanin_by_sig) {}
MA_DUMP_FANOUT_BY_FRAG_TASK::MA_DUMP_FANOUT_BY_FRAG_TASK() : MA_FAN_TASK(fanout_by_frag) {}
MA_DUMP_FANOUT_BY_SIG_TASK::MA_DUMP_FANOUT_BY_SIG_TASK() : MA_FAN_TASK(fanout_by_sig) {}

void MA_FAN_TASK::say_usage(MA_DEBUG_OUT& out) const {
    out.say("%s", kind_.usage);
    out.say("%s", kind_.object_usage);
    out.say("<num_levels> is 2 by default\n");
    out.say("-m option marks all the fanin frags\n");
    out.say("-c option dumps out entire cone\n");
    say_current_tag(out);
}

// Returns 0 when no object has the name, which parse takes as failure. One arm is cast so that
// both pointer kinds meet in the common base.
std::int32_t MA_FAN_TASK::find_start_by_name(const char* name) const {
    MM_CCT* cct = ma_current_cct();
    const MM_TAGGED* start = kind_.by_sig ? static_cast<const MM_TAGGED*>(find_named_sig(cct, name))
                                          : find_named_frag(cct, name);
    return start ? start->get_tag() : 0;
}

int MA_FAN_TASK::parse(int argc, char** argv, MA_DEBUG_OUT& out) {
    MA_DEBUG_STATE& state = ma_debug_state();
    int options = 0;
    if (argc >= 2 && argc <= 4) {
        state.mark_frags = state.dump_entire_cone = false;
        levels_ = 2;
        // -m is looked for only in the first place, and -c only behind it or in its stead. So -m
        // -c 12 sets both options, while in -c -m 12 the word -m is taken as the start object.
        state.mark_frags = UT_STR::Compare(argv[1], "-m") == 0;
        options += state.mark_frags;
        state.dump_entire_cone =
            1 + options < argc && UT_STR::Compare(argv[1 + options], "-c") == 0;
        options += state.dump_entire_cone;
    }
    // A line of options alone names no start object.
    if (argc < 2 || argc > 4 || 1 + options >= argc) {
        say_usage(out);
        return 1;
    }
    const char* start = argv[1 + options];
    // A word that parses as a number is a tag and is not tried as a name; whether such a tag
    // exists is checked only in run.
    if (!parse_number(start, start_tag_)) {
        start_tag_ = find_start_by_name(start);
        if (!start_tag_)
            return 1;
    }
    // Leaves when no level count follows the start. For -m 12 3, argc is 4 with one option, so the
    // difference is 3 and argv[3] is the count; -m -c 12 gives 2 and returns here.
    if (argc - options != 3)
        return 0;
    if (state.dump_entire_cone) {
        out.say_file(kind_.not_needed, "'Number of levels' argument not needed...\n");
        return 0;
    }
    return parse_number(argv[2 + options], levels_) ? 0 : 1;
}

int MA_FAN_TASK::run(MA_DEBUG_OUT& out) {
    MA_DEBUG_STATE& state = ma_debug_state();
    MM_CCT* cct = current_cct_or_say(out);
    if (!cct)
        return 1;
    MM_FRAG* start_frag = kind_.by_sig ? nullptr : find_frag(cct, start_tag_);
    MM_SIG* start_sig = kind_.by_sig ? find_sig(cct, start_tag_) : nullptr;
    if (!start_frag && !start_sig) {
        out.say_end("%s", kind_.not_found);
        return 1;
    }
    // The parse does not check the range, so a count below 1 is turned away here, before anything
    // is dumped.
    if (levels_ < 1) {
        out.say_end("%s", kind_.bad_levels);
        return 1;
    }
    FAN_WALK walk(kind_.fanout, state.dump_entire_cone, state.mark_frags);
    out.say_file(kind_.start_file, "%s",
                 kind_.by_sig ? "dumping input signal...\n" : "dumping input frag...\n");
    if (start_frag) {
        start_frag->dump();
        // Entered by hand, since the walk records only frags it reaches; otherwise a loop back to
        // the start would dump it again.
        walk.set_visited(start_frag);
        if (out.is_open())
            out.file(ma_debug_text(start_frag) + "\n");
        if (state.mark_frags)
            state.marked.insert(start_frag->get_tag());
    } else {
        start_sig->dump();
        if (out.is_open())
            out.file(ma_debug_text(start_sig) + "\n");
    }
    if (state.dump_entire_cone) {
        out.say("dumping remainder of cone...\n");
    } else {
        const std::string depth = "dumping " + std::to_string(levels_) +
                                  (kind_.fanout ? " fanout" : " fanin") + " level(s)...\n";
        out.say_file(depth + kind_.depth_file_end, "%s", depth.c_str());
    }
    // Closed before the walk because reach opens an output of its own, in append mode, for each
    // frag it dumps.
    out.close();
    if (walk.walk(start_frag, start_sig, levels_))
        return 1;
    state.dump_entire_cone = false;
    MA_DEBUG_OUT end;
    if (end.open(UT_STREAM::APPEND, false))
        end.file("\n");
    state.mark_frags = false;
    return 0;
}

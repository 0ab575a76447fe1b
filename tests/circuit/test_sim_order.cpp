// The simulation's work stack against a literal recursive transcription of the
// passes: random small circuits (multi-driver signals, loops, pulls, boot frags)
// are built twice from one seed, one copy simulated by each, and the order of
// the simulate calls, the final marks and the messages must agree. Also the
// depth of the stack: chains far longer than any call stack allows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

#include "basmmbdd.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "basmmwalk.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "sim_fixture.h"
#include "sim_nugget.h"
#include "ut/ut_str.h"

namespace {

// ---------------------------------------------------------------- the transcription

struct REF_SIM {
    MM_CCT* cct;
    MM_CCT_NUGGET* nug;
    // Set when a depth-limited walk was cut short. simulate() clears the flag before each round
    // and repeats the round while it comes back set.
    bool hit_forward = false;
    bool hit_backward = false;

    static Port_MsgManData* msg() {
        // The messages are part of the comparison, by level and text, so their wording here must
        // match the simulation's exactly.
        return Port_MsgManData::createObject("Korlib", "basmmdeduce", 0, "1.1");
    }

    // The callbacks recurse and, in a circuit with loops, can come back to a signal whose pins are
    // still being walked, so walks over the same list may nest.
    void each_drive(MM_SIG* s, const std::function<void(MM_PIN*)>& fn) {
        for (MM_PIN* p : mm_drive_pins(s))
            fn(p);
    }
    void each_load(MM_SIG* s, const std::function<void(MM_PIN*)>& fn) {
        for (MM_PIN* p : mm_load_pins(s))
            fn(p);
    }
    void each_pin(MM_FRAG* f, bool out, const std::function<void(MM_PIN*)>& fn) {
        for (MM_PIN* p : mm_pins(f, out))
            fn(p);
    }

    // Recomputes the possible values of a signal and tells whether they changed. The three marks
    // are packed into one number for this: never 0 and never Z give 4 + 1 = 5, and if 0 becomes
    // possible the result is 1, a change.
    bool control(MM_SIG* s) {
        const int before = s->is_never_0() * 4 + s->is_never_1() * 2 + s->is_never_Z();
        nug->deduce_sig_control(s);
        return before != s->is_never_0() * 4 + s->is_never_1() * 2 + s->is_never_Z();
    }

    void forward(MM_SIG* s, bool wb) {
        const bool changed = control(s);
        if (!changed) {
            // An unchanged value stops the walk towards the loads. With two or more drive pins the
            // inputs of the drivers are still examined again, if wb asks for it.
            if (wb && s->get_num_drive_pins() >= 2)
                each_drive(s, [&](MM_PIN* p) { frag_backward(p->get_frag()); });
            return;
        }
        if (wb)
            each_drive(s, [&](MM_PIN* p) { frag_backward(p->get_frag()); });
        // All loads are simulated before the walk descends into the first one. Merging the two
        // loops would give the same calls in a different order, which the test would report.
        each_load(s, [&](MM_PIN* p) { nug->simulate_frag(p->get_frag()); });
        each_load(s, [&](MM_PIN* p) { frag_forward(p->get_frag()); });
    }
    // Does what forward() does, but gives up after depth signals. The signal at which it stops is
    // not examined at all, only noted in hit_forward, so a later round has to reach it. With a
    // limit of 1 each signal passes its change to its direct loads and no further. A negative
    // depth starts below the stopping value and so does not cut the walk.
    void forward_limit(MM_SIG* s, bool wb, std::int32_t depth) {
        if (depth == 0) {
            hit_forward = true;
            return;
        }
        const bool changed = control(s);
        if (!changed) {
            if (wb && s->get_num_drive_pins() >= 2)
                each_drive(s, [&](MM_PIN* p) { frag_backward(p->get_frag()); });
            return;
        }
        // The limit applies to the forward direction only: the backward walks started here run to
        // their end.
        if (wb)
            each_drive(s, [&](MM_PIN* p) { frag_backward(p->get_frag()); });
        each_load(s, [&](MM_PIN* p) { nug->simulate_frag(p->get_frag()); });
        each_load(s, [&](MM_PIN* p) {
            each_pin(p->get_frag(), true, [&](MM_PIN* o) {
                if (o->get_sig())
                    forward_limit(o->get_sig(), true, depth - 1);
            });
        });
    }
    bool observe(MM_SIG* s) {
        const signed char was = s->is_redundant();
        nug->deduce_sig_observe(s);
        return was != s->is_redundant();
    }
    // Goes against the signal flow for as long as the redundancy of signals changes. The drivers
    // are simulated first because the redundancy of their inputs can depend on whether their
    // output is observed; only then are those inputs followed.
    void backward(MM_SIG* s) {
        if (!observe(s))
            return;
        each_drive(s, [&](MM_PIN* p) { nug->simulate_frag(p->get_frag()); });
        each_drive(s, [&](MM_PIN* p) { frag_backward(p->get_frag()); });
    }
    void backward_limit(MM_SIG* s, std::int32_t depth) {
        if (depth == 0) {
            hit_backward = true;
            return;
        }
        if (!observe(s))
            return;
        each_drive(s, [&](MM_PIN* p) { nug->simulate_frag(p->get_frag()); });
        // Steps over the drivers' input pins directly rather than through frag_backward(), which
        // would lose the depth count.
        each_drive(s, [&](MM_PIN* p) {
            each_pin(p->get_frag(), false, [&](MM_PIN* i) {
                if (i->get_sig())
                    backward_limit(i->get_sig(), depth - 1);
            });
        });
    }
    // Continues at each connected output. It passes wb as true, so the signals reached also send a
    // backward walk through their drivers.
    void frag_forward(MM_FRAG* f) {
        each_pin(f, true, [&](MM_PIN* o) {
            if (o->get_sig())
                forward(o->get_sig(), true);
        });
    }
    void frag_backward(MM_FRAG* f) {
        each_pin(f, false, [&](MM_PIN* i) {
            if (i->get_sig())
                backward(i->get_sig());
        });
    }
    // Settles the signals on the pulled list. The list is static, so it has to be emptied here
    // before another circuit is simulated.
    void pulled() {
        PLIST* list = MM_CCT_NUGGET::get_pulled_sigs();
        for (MM_SIG* s : mm_entries<MM_SIG>(list)) {
            // Equal marks mean that 0 and 1 are both possible or both excluded, and such a signal
            // is left as it is. If only one of them is possible, say never_0 = 1 and never_1 = 0,
            // Z is ruled out and the loads are brought up to date.
            if (s->is_never_0() == s->is_never_1())
                continue;
            nug->get_nugget(s)->set_never_Z(1);
            each_load(s, [&](MM_PIN* l) { nug->simulate_frag(l->get_frag()); });
            each_load(s, [&](MM_PIN* l) { frag_forward(l->get_frag()); });
        }
        // Entries are dropped only after the whole list has been worked through, including those
        // skipped above.
        for (MM_SIG* s : mm_entries<MM_SIG>(list))
            nug->forget_pulled(s);
    }
    void each_sig(const std::function<void(MM_SIG*)>& fn) {
        for (MM_SIG* s : mm_sigs(cct))
            fn(s);
    }
    void each_frag(const std::function<void(MM_FRAG*)>& fn) {
        for (MM_FRAG* f : mm_frags(cct))
            fn(f);
    }
    // Brings the circuit up to date after an edit at one signal. The frags on both sides are
    // simulated first, since the two walks judge the signal by their pins. The backward walk comes
    // before the forward one, which therefore runs with wb off.
    void from_sig(MM_SIG* s) {
        each_drive(s, [&](MM_PIN* p) { nug->simulate_frag(p->get_frag()); });
        each_load(s, [&](MM_PIN* p) { nug->simulate_frag(p->get_frag()); });
        backward(s);
        forward(s, false);
        pulled();
    }
    void from_frag(MM_FRAG* f) {
        nug->simulate_frag(f);
        each_pin(f, false, [&](MM_PIN* i) {
            if (i->get_sig())
                backward(i->get_sig());
        });
        each_pin(f, true, [&](MM_PIN* o) {
            if (o->get_sig())
                forward(o->get_sig(), false);
        });
        pulled();
    }
    // Runs the whole circuit in phases: simulate every frag once, push values forward and
    // redundancy backward in depth-limited rounds, repeat both without a limit, then redo the
    // boot-cycle frags with the boot switch off and finally the look-up tables with constant
    // folding on. Both switches are static and end in the state that later simulations from a
    // signal or frag use.
    void simulate() {
        MM_LUT_NUGGET::set_fold_constants(0);
        if (!Port_Env::GetEnv("SKIP_BOOT_CYCLES"))
            MM_CCT_NUGGET::set_boot_all_cycles(1);
        each_frag([&](MM_FRAG* f) { nug->simulate_frag(f); });
        std::int32_t limit = 100;
        if (const char* text = Port_Env::GetEnv("VOR_MAP_SIM_RECURSION_LIMIT")) {
            limit = static_cast<std::int32_t>(UT_STR::StrToL(text, nullptr, 10));
            msg()->issueStatus("sim_recursion_limit %d\n", limit);
        }
        // A limit of 0 skips the limited rounds and the observe restart, leaving all the work to
        // the unlimited walks below.
        if (limit != 0) {
            // A round whose changes all die out before the limit is the last one. The cut parts
            // are reached because each round starts again from every signal.
            do {
                hit_forward = false;
                each_sig([&](MM_SIG* s) { forward_limit(s, true, limit); });
                if (hit_forward)
                    msg()->issueDebug("hit forward limit\n");
            } while (hit_forward);
            if (!Port_Env::GetEnv("VOR_MAP_SKIP_OBSERVE_RESTART")) {
                msg()->issueDebug("observe restart\n");
                // Every signal is put back to unobserved and the frags are simulated on that
                // basis, so redundancy is built up anew from the final values rather than from
                // those met on the way.
                each_sig([&](MM_SIG* s) { nug->get_nugget(s)->set_redundant(1); });
                each_frag([&](MM_FRAG* f) { nug->simulate_frag(f); });
            }
            do {
                hit_backward = false;
                each_sig([&](MM_SIG* s) { backward_limit(s, limit); });
                if (hit_backward)
                    msg()->issueDebug("hit backward limit\n");
            } while (hit_backward);
        }
        each_sig([&](MM_SIG* s) { backward(s); });
        each_sig([&](MM_SIG* s) { forward(s, true); });
        pulled();
        MM_CCT_NUGGET::set_boot_all_cycles(0);
        // With the switch off these frags may give different outputs, so each is simulated again
        // and its effects are followed in both directions.
        each_frag([&](MM_FRAG* f) {
            if (f->can_boot_cycle())
                from_frag(f);
        });
        pulled();
        MM_LUT_NUGGET::set_fold_constants(1);
        each_frag([&](MM_FRAG* f) {
            if (f->is_lut())
                nug->simulate_frag(f);
        });
    }
};

// ---------------------------------------------------------------- random circuits

// Values a random driver may put out, with its weak marks.
struct DRIVE_KIND {
    // The flags stand for 0, 1 and Z in that order, so {true, false, true} is a driver that puts
    // out 0 or floats.
    MAY may;
    signed char weak0, weak1;
};

// The last three entries carry weak marks, and the final one has its mark on the value it does not
// drive. Adding or moving entries changes the circuit that a seed produces.
const DRIVE_KIND DRIVE_KINDS[] = {
    {{true, false, false}, 0, 0}, {{false, true, false}, 0, 0}, {{true, true, false}, 0, 0},
    {{true, true, true}, 0, 0},   {{false, true, true}, 0, 0},  {{true, false, true}, 0, 0},
    {{false, true, false}, 0, 1}, {{true, false, false}, 1, 0}, {{true, false, false}, 0, 1},
};

// Builds one random circuit. Signals with several drivers get only fixed drivers, so
// no constant can flip under them; the logic frags are monotone, so every pass ends.
struct RANDOM_CCT {
    SimFixture& fx;
    std::mt19937 rng;
    std::vector<MM_SIG*> sigs;
    std::vector<MM_FRAG*> frags;

    RANDOM_CCT(SimFixture& fx, unsigned seed) : fx(fx), rng(seed) { build(); }

    // A plain remainder is used, so the same seed gives the same circuit with any standard
    // library, which a standard distribution would not guarantee. Every call advances the
    // generator, so adding or reordering calls changes all the circuits. n must not be 0.
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }

    void build() {
        const unsigned n_sigs = 4 + pick(8);
        for (unsigned i = 0; i < n_sigs; ++i) {
            sigs.push_back(fx.sig(("s" + std::to_string(i)).c_str()));
            if (pick(3) == 0)
                fx.nug->get_nugget(sigs.back())->set_no_clip();
        }
        // Counts the drivers placed on each signal. The steps below rely on it to keep a signal at
        // either several fixed drivers or at most one driver of any kind.
        std::vector<int> drivers(n_sigs, 0);
        // Multi-driver signals: two or three fixed drivers each.
        const unsigned n_multi = pick(3);
        for (unsigned m = 0; m < n_multi; ++m) {
            const unsigned s = pick(n_sigs);
            // The same signal may be drawn twice; it keeps the two or three drivers it got the
            // first time.
            if (drivers[s])
                continue;
            const unsigned n = 2 + pick(2);
            for (unsigned d = 0; d < n; ++d)
                add_driver(s, drivers);
        }
        const unsigned n_logic = 3 + pick(10);
        for (unsigned l = 0; l < n_logic; ++l) {
            const unsigned s = pick(n_sigs);
            if (drivers[s] > 1)
                continue;
            // A signal that has its driver is left alone. One without gets a fixed driver in one
            // case out of four and a logic frag otherwise, so some of the 3 to 12 rounds add
            // nothing.
            if (drivers[s] == 1 || pick(4) == 0) {
                if (drivers[s] == 0)
                    add_driver(s, drivers);
                continue;
            }
            add_logic(s, drivers);
        }
        // Frags without a driven output, to load signals that have none.
        for (unsigned i = 0; i < 2; ++i) {
            // Frag names end in the number of frags made so far. That keeps them unique as long as
            // each new frag is appended to the list after it is named.
            MM_FRAG* f = fx.sim_frag(("x" + std::to_string(frags.size())).c_str(), 1, 0);
            fx.connect(fx.in(f, 0), sigs[pick(n_sigs)]);
            frags.push_back(f);
        }
    }
    void add_driver(unsigned s, std::vector<int>& drivers) {
        const DRIVE_KIND& k = DRIVE_KINDS[pick(sizeof(DRIVE_KINDS) / sizeof(DRIVE_KINDS[0]))];
        MM_FRAG* f =
            fx.driver(("d" + std::to_string(frags.size())).c_str(), k.may, k.weak0, k.weak1);
        fx.connect(fx.out(f), sigs[s]);
        ++drivers[s];
        frags.push_back(f);
    }
    // A look-up table of one to three inputs over AND, OR and XOR, maybe inverted.
    MM_FRAG* add_lut() {
        const unsigned short n_in = static_cast<unsigned short>(1 + pick(3));
        // The function starts as variable 0, and each round combines it with the next variable.
        // With three inputs and the picks AND, then XOR, it becomes (v0 and v1) xor v2.
        auto* func = new MM_BDD_FUNC(0);
        for (unsigned short i = 1; i < n_in; ++i) {
            static const char OPS[] = {8, 14, 6};
            func->binary_op(OPS[pick(3)], new MM_BDD_FUNC(static_cast<int>(i)));
        }
        if (pick(2))
            func->complement();
        MM_FRAG* f = fx.nug->create_frag(new MM_LUT_NUGGET(func));
        fx.name_frag(f, ("l" + std::to_string(frags.size())).c_str());
        fx.nug->add_frag(f);
        return f;
    }
    void add_logic(unsigned s, std::vector<int>& drivers) {
        if (pick(3) == 0) {
            MM_FRAG* f = add_lut();
            // About one input in eight stays unconnected. The others take any signal, the frag's
            // own output included, and this is where loops come from.
            for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
                if (pick(8) != 0)
                    fx.connect(fx.in(f, i), sigs[pick(static_cast<unsigned>(sigs.size()))]);
            fx.connect(fx.out(f), sigs[s]);
            ++drivers[s];
            frags.push_back(f);
            return;
        }
        // Draws from the enumerators 1 to 3, so the numbering of SimMode matters here. Only And
        // gets two or three inputs; the others have one.
        const SimMode mode = static_cast<SimMode>(1 + pick(3));
        const unsigned short n_in =
            mode == SimMode::And ? static_cast<unsigned short>(2 + pick(2)) : 1;
        MM_FRAG* f = fx.sim_frag(("g" + std::to_string(frags.size())).c_str(), n_in, 1, mode);
        if (pick(4) == 0)
            fx.nugget_of(f)->boot = 1;
        for (unsigned short i = 0; i < n_in; ++i)
            if (pick(8) != 0)
                fx.connect(fx.in(f, i), sigs[pick(static_cast<unsigned>(sigs.size()))]);
        fx.connect(fx.out(f), sigs[s]);
        ++drivers[s];
        frags.push_back(f);
    }
};

// The truth table of a function, from all its variables 0 upwards.
std::string truth(MM_BDD_FUNC* f) {
    std::string t;
    const unsigned n = f->get_num_vars();
    // Bit v of m is the value of variable v, so the rows run with variable 0 changing fastest: an
    // AND of two gives "0001". A function without variables has one row.
    for (unsigned m = 0; m < (1u << n); ++m) {
        // Substituting changes the function, so each row works on a copy and the circuit's own
        // function stays intact.
        MM_BDD_FUNC copy(f);
        for (unsigned v = 0; v < n; ++v)
            copy.substitute_var_with_constant(static_cast<unsigned short>(v), (m >> v) & 1);
        t += copy.get_top()->is_one() ? '1' : '0';
    }
    return t;
}

// Everything the simulation leaves behind, as text.
std::string marks(SimFixture& fx) {
    std::ostringstream out;
    for (MM_SIG* s : mm_sigs(fx.cct))
        out << s->get_name() << "=" << SimFixture::flags(s) << (s->is_redundant() ? "r " : " ");
    out << "\n";
    for (MM_FRAG* f : mm_frags(fx.cct)) {
        out << f->get_name() << (f->is_0() ? "0" : "") << (f->is_1() ? "1" : "")
            << (f->is_inv() ? "i" : "")
            << (f->is_buf_or_inv() ? f->get_bufinv_in_pin()->get_name() : "") << ":";
        // The function is included because constant folding may change a look-up table without
        // changing the marks on its pins.
        if (MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(fx.nug->get_nugget(f)))
            out << truth(lut->get_func()) << ":";
        // The first round lists the input pins and the second the output pins.
        for (int o = 0; o < 2; ++o) {
            for (MM_PIN* p : mm_pins(f, o != 0)) {
                MM_PIN_NUGGET* pn = fx.nug->get_nugget(p);
                out << int(pn->is_never_0()) << int(pn->is_never_1()) << int(pn->is_never_Z())
                    << int(pn->is_redundant()) << ",";
            }
        }
        out << " ";
    }
    out << "\nbufinv:";
    // The list is written in its own order, so two runs that reach the same set of buffers in a
    // different order still differ.
    for (MM_FRAG* f : mm_bufinvs(fx.cct))
        out << " " << f->get_name();
    return out.str();
}

std::vector<std::string> messages(const Port_MsgCapture& cap) {
    std::vector<std::string> texts;
    for (const Port_MsgRecord& r : cap.get_records())
        texts.push_back(std::to_string(static_cast<int>(r.level)) + " " + r.text);
    return texts;
}

// One run of a scenario: the simulate calls, the marks after each entry point, the messages.
struct TRACE {
    // The log covers all three steps of the run, while marks holds one snapshot after each step.
    std::vector<std::string> calls;
    std::vector<std::string> marks;
    std::vector<std::string> messages;
};

// simulate(), then an edit re-simulated from a signal, then one from a frag.
TRACE run(unsigned seed, bool reference) {
    TRACE t;
    SimFixture fx;
    RANDOM_CCT rc(fx, seed);
    REF_SIM ref{fx.cct, fx.nug};
    Port_MsgCapture cap;
    // The log is shared by all runs and has to be emptied before the first simulate call.
    sim_log().clear();
    reference ? ref.simulate() : fx.cct->simulate();
    t.marks.push_back(marks(fx));

    // Simulating draws no random numbers, so both runs of a seed stand at the same point of the
    // sequence and pick the same signal.
    MM_SIG* s = rc.sigs[rc.pick(static_cast<unsigned>(rc.sigs.size()))];
    fx.nug->get_nugget(s)->set_no_clip();
    reference ? ref.from_sig(s) : fx.cct->simulate_from_sig(s);
    t.marks.push_back(marks(fx));

    // Widen one single driver to drive anything: values only grow, so the passes end.
    for (MM_FRAG* f : rc.frags) {
        MM_PIN* o = f->get_num_out_pins() ? fx.out(f) : nullptr;
        // The look-up table check has to come before nugget_of(), because those frags hold a
        // different kind of nugget. Signals with several drivers are left out to keep their values
        // fixed.
        if (o && o->get_sig() && o->get_sig()->get_num_drive_pins() == 1 && !f->is_lut() &&
            fx.nugget_of(f)->mode == SimMode::Fixed) {
            fx.nugget_of(f)->fixed = MAY{true, true, false};
            reference ? ref.from_frag(f) : fx.cct->simulate_from_frag(f);
            break;
        }
    }
    // Taken even if no frag qualified, so a run always yields three snapshots.
    t.marks.push_back(marks(fx));
    t.calls = sim_log();
    t.messages = messages(cap);
    return t;
}

TEST(SimulateOrder, WorkStackMatchesRecursion) {
    // The limits cover the distinct paths: 0 skips the limited rounds, 1 and 3 cut walks early and
    // force repeats, 100 equals the default, and -1 does not cut.
    for (const char* limit : {"0", "1", "3", "100", "-1"}) {
        setenv("VOR_MAP_SIM_RECURSION_LIMIT", limit, 1);
        for (unsigned seed = 1; seed <= 150; ++seed) {
            const TRACE ref = run(seed, true);
            const TRACE got = run(seed, false);
            // The call order is compared first, as the most direct sign of where the two diverge;
            // differing marks or messages are checked after it.
            ASSERT_EQ(got.calls, ref.calls) << "seed " << seed << " limit " << limit;
            ASSERT_EQ(got.marks, ref.marks) << "seed " << seed << " limit " << limit;
            ASSERT_EQ(got.messages, ref.messages) << "seed " << seed << " limit " << limit;
        }
    }
}

} // namespace

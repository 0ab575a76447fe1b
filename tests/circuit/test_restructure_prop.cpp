// Random small circuits of look-up tables under random sequences of edits: after
// every step each signal that still exists computes what it computed before,
// and every table's inputs are I0, I1 ... one per variable.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "basmmlut.h"
#include "basmmwalk.h"
#include "lut_fixture.h"

namespace {

// Generates the circuit and the edits. The random choices all come from one generator seeded by
// the constructor, so rerunning the same build with a reported seed repeats the failing sequence.
struct PropCct : LutCctFixture {
    std::mt19937 rng;
    int names = 0;

    explicit PropCct(unsigned seed) : rng(seed) {}

    // Uniform over 0 to n - 1. n must be at least 1, because the distribution needs its lower
    // bound not to exceed its upper one.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    // Builds a random expression by recursion. A leaf ends it at depth 0, or earlier with a chance
    // of one in three, so depth 2 gives at most four leaves, as in "((<0>*!<2>)+<1>)". A variable
    // may appear several times or not at all.
    std::string expr(int num_vars, int depth) {
        if (depth == 0 || pick(3) == 0) {
            const std::string leaf = "<" + std::to_string(pick(num_vars)) + ">";
            return pick(2) ? leaf : "!" + leaf;
        }
        static const char ops[] = "*+@";
        return "(" + expr(num_vars, depth - 1) + ops[pick(3)] + expr(num_vars, depth - 1) + ")";
    }

    // Inputs i0..i3, then tables over earlier signals, some of them buffers and inverters.
    void build() {
        // Holds the signals made so far. A table picks its inputs from here and its output is
        // added only afterwards, so the built circuit has no loops.
        std::vector<std::string> sigs;
        for (int i = 0; i < 4; ++i) {
            sigs.push_back("i" + std::to_string(i));
            input(sigs.back().c_str());
        }
        for (int k = 0; k < 8; ++k) {
            // Kind 0 is a buffer and kind 1 an inverter, both with one input; kinds 2 and 3 are
            // random expressions over one to three inputs. About half the tables can therefore be
            // pushed.
            const int kind = pick(4);
            const int n = kind < 2 ? 1 : 1 + pick(3);
            std::vector<std::string> ins;
            // The same signal may be drawn twice, so tables with repeated inputs occur too.
            for (int i = 0; i < n; ++i)
                ins.push_back(sigs[static_cast<std::size_t>(pick(static_cast<int>(sigs.size())))]);
            const std::string eqn = kind == 0 ? "<0>" : kind == 1 ? "!<0>" : expr(n, 2);
            const std::string out = "s" + std::to_string(k);
            lut(("L" + std::to_string(k)).c_str(), eqn.c_str(), ins, out);
            sigs.push_back(out);
        }
        for (int k = 5; k < 8; ++k)
            observe(("s" + std::to_string(k)).c_str());
        cct->simulate();
    }

    // Collected afresh on each call, because edits add and remove tables and an older list could
    // hold stale pointers.
    std::vector<MM_FRAG*> luts() {
        return mm_collect_if(mm_frags(cct), [](MM_FRAG* f) { return f->is_lut() != 0; });
    }
    std::vector<MM_FRAG*> bufinvs() { return mm_collect(mm_bufinvs(cct)); }
    // Gives null for an empty vector; the push cases in step() test for that.
    template <class T> T* any_of(const std::vector<T*>& v) {
        return v.empty() ? nullptr : v[static_cast<std::size_t>(pick(static_cast<int>(v.size())))];
    }
    // The N prefix keeps new names apart from the i, s and L names of build().
    std::string new_name() { return "N" + std::to_string(names++); }

    // One random edit; returns what it did, for the failure message.
    std::string step() {
        switch (pick(6)) {
        case 0:
            if (MM_FRAG* f = any_of(bufinvs())) {
                // The text is put together before the push, so f is not read after a call that may
                // have removed it.
                const std::string what = "push forward " + std::string(f->get_name());
                const bool done = cct->push_bufinv_forward(f, static_cast<signed char>(pick(2)));
                return what + (done ? " done" : " refused");
            }
            return "no buffer";
        case 1:
            // Backward only where a table drives the input: the evaluator's free
            // signals stay the primary inputs.
            if (MM_FRAG* f = any_of(bufinvs())) {
                MM_SIG* in_sig = f->get_bufinv_in_pin()->get_sig();
                // An unconnected input, or one without a single driver, gives null and skips the
                // push.
                MM_PIN* drv = in_sig ? in_sig->get_single_drive_pin() : nullptr;
                if (drv && drv->get_frag()->is_lut()) {
                    const std::string what = "push backward " + std::string(f->get_name());
                    return what + (cct->push_bufinv_backward(f) ? " done" : " refused");
                }
            }
            return "no buffer";
        case 2: {
            MM_SIG* s = any_of(lut_eval::all_sigs(cct));
            // Ranges from no loads to all of them: with 3 load pins, n is 0 to 3.
            const int n = pick(s->get_num_load_pins() + 1);
            const std::string name = new_name();
            cct->add_buffer(s, static_cast<unsigned short>(n), name.c_str());
            return "add buffer " + name + " on " + s->get_name();
        }
        case 3: {
            MM_FRAG* f = any_of(luts());
            const int n = f->get_num_in_pins();
            // For a table without inputs the test on n stops first, so pick(0) is not reached and
            // the output pin is used.
            MM_PIN* pin = n && pick(2) ? in(f, pick(n)) : out(f);
            const std::string name = new_name();
            cct->insert_inverter(pin, name.c_str());
            return "insert inverter " + name + " on " + f->get_name();
        }
        case 4: {
            MM_FRAG* f = any_of(luts());
            if (pick(2))
                cct->rotate_down_lut_in_pins(f);
            else
                cct->rotate_up_lut_in_pins(f);
            return "rotate " + std::string(f->get_name());
        }
        default: {
            MM_FRAG* f = any_of(luts());
            const int n = f->get_num_in_pins();
            if (n == 0)
                return "nothing to swap";
            // Both indexes may be equal, so swapping a pin with itself is covered as well.
            const auto i = static_cast<unsigned short>(pick(n));
            const auto j = static_cast<unsigned short>(pick(n));
            cct->swap_in_pins(f, i, j);
            return "swap in " + std::string(f->get_name());
        }
        }
    }

    void expect_tidy_inputs(const std::string& what) {
        for (MM_FRAG* f : luts()) {
            EXPECT_EQ(f->get_num_in_pins(), lut_of(f)->get_func()->get_num_vars())
                << what << ": " << f->get_name();
            for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
                EXPECT_EQ(std::string(in(f, i)->get_name()), "I" + std::to_string(i))
                    << what << ": " << f->get_name();
        }
    }
};

class RestructureProperty : public ::testing::TestWithParam<unsigned> {};

TEST_P(RestructureProperty, EditsKeepEveryFunction) {
    const std::vector<std::string> free = {"i0", "i1", "i2", "i3"};
    // Each parameter covers 50 seeds, so 50 stands for 50 to 99 and the four parameters together
    // cover 0 to 199.
    for (unsigned seed = GetParam(); seed < GetParam() + 50; ++seed) {
        PropCct t(seed);
        t.build();
        // Stops after the first step that fails, since later steps would only repeat the damage.
        for (int k = 0; k < 25 && !::testing::Test::HasFailure(); ++k) {
            // Has to come before the next statement, because the edit itself happens inside the
            // expression that builds the message.
            const auto before = lut_eval::eval_cct(t.cct, free);
            const std::string what =
                "seed " + std::to_string(seed) + " step " + std::to_string(k) + ": " + t.step();
            SCOPED_TRACE(what);
            lut_eval::expect_same_functions(before, lut_eval::eval_cct(t.cct, free));
            t.expect_tidy_inputs(what);
            EXPECT_CCT_OK(t.cct);
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RestructureProperty, ::testing::Values(0u, 50u, 100u, 150u));

} // namespace

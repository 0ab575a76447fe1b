// A constant that the first passes derive from still-fresh signals and that later
// widens must not end up in a look-up table: the simulation's result does not
// depend on the order of the signal list.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>

#include "basmmbdd.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "dump_fixture.h"
#include "model_fixture.h"

namespace {

// ZCELL drives 0 while its input floats. The AND reads y = ZCELL(a) and the free
// input x, a = buffer(x): once a is driven, y is free too and the AND stays.
const char* const ZCELL_MODEL = R"(MM_MODELS(
MM_MODEL( ZCELL 2
MM_IN_NAMES( A )
MM_OUT_NAMES( O )
MM_IN_RULE( Z   X   0 )
MM_IN_RULE( *   *   01 )
)
)
)";

std::string transient_dump(bool y_first, bool with_models) {
    const char* y = "MM_SIG( 2 y   Z           MM_DRIVE_PINS( ) MM_LOAD_PINS( ) )\n";
    const char* a = "MM_SIG( 3 a   Z           MM_DRIVE_PINS( ) MM_LOAD_PINS( ) )\n";
    std::string text = "MM_CCT(\n";
    if (with_models)
        text += ZCELL_MODEL;
    text += "MM_CCT_SIGS(\n"
            "MM_SIG( 1 x   01 no_clip  MM_DRIVE_PINS( ) MM_LOAD_PINS( ) )\n";
    text += y_first ? std::string(y) + a : std::string(a) + y;
    text += "MM_SIG( 4 out Z no_clip   MM_DRIVE_PINS( ) MM_LOAD_PINS( ) )\n"
            ")\n"
            "MM_CCT_FRAGS(\n"
            "MM_FRAG( 1 cell MM_RULE_FRAG( ZCELL ) MM_IN_PINS( A 3 ) MM_OUT_PINS( O 2 01 ) )\n"
            "MM_FRAG( 2 buf MM_LUT_FRAG( LUT 1 <0> ) MM_IN_PINS( I0 1 ) "
            "MM_OUT_PINS( OUT 3 01 ) )\n"
            "MM_FRAG( 3 and MM_LUT_FRAG( LUT 2 (<0>*<1>) ) MM_IN_PINS( I0 2 I1 1 ) "
            "MM_OUT_PINS( OUT 4 01 ) )\n"
            ")\n"
            "MM_ANNO_LIST( )\n"
            ")\n";
    return text;
}

// The dump with its signal blocks sorted, so that two signal orders compare.
std::string sorted_sigs(const std::string& dump) {
    std::istringstream in(dump);
    std::vector<std::string> blocks;
    std::string rest, line, block;
    bool in_sig = false;
    while (std::getline(in, line)) {
        if (line.rfind("MM_SIG(", 0) == 0)
            in_sig = true;
        (in_sig ? block : rest) += line + "\n";
        if (in_sig && line.rfind(")", 0) == 0) {
            blocks.push_back(block);
            block.clear();
            in_sig = false;
        }
    }
    std::sort(blocks.begin(), blocks.end());
    for (const std::string& b : blocks)
        rest += b;
    return rest;
}

TEST(SimulateTransient, SignalOrderDoesNotMatter) {
    std::unique_ptr<MM_CCT> y_first(read_text(transient_dump(true, true), nullptr, "y_first"));
    std::unique_ptr<MM_CCT> a_first(read_text(transient_dump(false, false), nullptr, "a_first"));
    y_first->simulate();
    a_first->simulate();
    const std::string dump = dump_text(y_first.get());
    EXPECT_EQ(sorted_sigs(dump), sorted_sigs(dump_text(a_first.get())));
    EXPECT_NE(dump.find("MM_LUT_FRAG( LUT 2 (<0>*<1>) )"), std::string::npos) << dump;
    for (MM_CCT* cct : {y_first.get(), a_first.get()}) {
        MM_SIG* out = cct->find_sig_by_name("out");
        EXPECT_FALSE(out->is_never_0());
        EXPECT_FALSE(out->is_never_1());
    }
}

// A constant that holds to the end is still folded in.
TEST(SimulateTransient, LastingConstantIsFolded) {
    ModelFixture fx;
    MM_SIG* x = fx.valued("x", Val::Any);
    fx.nug->get_nugget(x)->set_no_clip();
    MM_SIG* k = fx.sig("k");
    MM_SIG* o = fx.sig("o");
    fx.nug->get_nugget(o)->set_no_clip();
    MM_FRAG* zero = fx.add("zero", new MM_LUT_NUGGET(0, "0"));
    fx.connect(fx.out(zero), k);
    MM_FRAG* conj = fx.add("and", new MM_LUT_NUGGET(2, "(<0>*<1>)"));
    fx.connect(fx.in(conj, 0), k);
    fx.connect(fx.in(conj, 1), x);
    fx.connect(fx.out(conj), o);
    fx.cct->simulate();
    EXPECT_TRUE(MM_LUT_NUGGET::cast(fx.fn(conj))->get_func()->get_top()->is_zero());
    EXPECT_TRUE(conj->is_0());
    EXPECT_TRUE(o->is_stuck_at_0());
    EXPECT_TRUE(fx.in(conj, 1)->is_redundant());
}

// ---------------------------------------------------------------- random circuits

// Cells whose rules read floating inputs: constants while an input floats (the
// transients), and a dangle constant that stands in for a floating input.
struct CELLS {
    MM_MODEL* zero_while_z = make_model("PZ0", {"A"}, {"O"}, {"Z X 0", "* * 01"});
    MM_MODEL* one_while_z = make_model("PZ1", {"A"}, {"O"}, {"Z X 1", "* * BUF"});
    MM_MODEL* dangle_and = make_dangle_and();

    // O = A AND B, with A reading 1 when it floats; B floating gives a floating output.
    static MM_MODEL* make_dangle_and() {
        auto* m = new MM_MODEL("PDAND", 3, 0, 0);
        m->add_in_name("A", 0);
        m->set_dangle_constant(1);
        m->add_in_name("B", 0);
        m->add_out_name("O", 0);
        for (const char* text :
             {"0 * * X 0", "* 0 X * 0", "* Z X X Z", "1 1 * * 1", "* * * * 01"}) {
            auto* r = new MM_IN_RULE(m);
            r->read(text);
            m->add_in_rule(r);
        }
        return m;
    }
    static CELLS& get() {
        static CELLS cells;
        return cells;
    }
};

// One random acyclic circuit, described so that it can be built with its signals in
// any order: every frag drives a signal of its own and reads earlier ones.
struct PLAN {
    struct FRAG {
        int kind; // 0 look-up table, 1 to 3 the cells
        std::string eqn;
        std::vector<int> ins; // signal indices, -1 unconnected
        int out;
    };
    int n_inputs = 0;
    std::vector<int> input_kind; // 0 fresh, 1 free (0 or 1), 2 constant 0, 3 constant 1
    std::vector<FRAG> frags;
    std::vector<bool> observed;
    int n_sigs() const { return n_inputs + static_cast<int>(frags.size()); }
};

PLAN make_plan(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    PLAN plan;
    plan.n_inputs = 2 + pick(3);
    for (int i = 0; i < plan.n_inputs; ++i)
        plan.input_kind.push_back(pick(4));
    const int n_frags = 3 + pick(8);
    for (int f = 0; f < n_frags; ++f) {
        PLAN::FRAG frag;
        const int avail = plan.n_inputs + f;
        frag.kind = pick(2) ? 0 : 1 + pick(3);
        int n_in = frag.kind == 3 ? 2 : frag.kind ? 1 : 1 + pick(3);
        if (frag.kind == 0) {
            static const char* const OPS[] = {"*", "+", "@"};
            frag.eqn = "<0>";
            for (int v = 1; v < n_in; ++v)
                frag.eqn = "(" + frag.eqn + OPS[pick(3)] + "<" + std::to_string(v) + ">)";
            if (pick(3) == 0)
                frag.eqn = "!" + frag.eqn;
        }
        for (int i = 0; i < n_in; ++i)
            frag.ins.push_back(pick(10) == 0 ? -1 : pick(avail));
        frag.out = avail;
        plan.frags.push_back(frag);
    }
    for (int s = 0; s < plan.n_sigs(); ++s)
        plan.observed.push_back(s >= plan.n_inputs && pick(3) == 0);
    plan.observed.back() = true;
    return plan;
}

// Builds the plan with the signals created in the given order, simulates it, and
// returns its functions and marks by name.
std::string simulate_in_order(const PLAN& plan, const std::vector<int>& order) {
    ModelFixture fx;
    std::vector<MM_SIG*> sigs(plan.n_sigs());
    for (int s : order) {
        sigs[s] = fx.sig(("s" + std::to_string(s)).c_str());
        if (s < plan.n_inputs && plan.input_kind[s] > 0) {
            static const Val VALUES[] = {Val::Z, Val::Any, Val::V0, Val::V1};
            fx.set_value(sigs[s], VALUES[plan.input_kind[s]]);
            fx.nug->get_nugget(sigs[s])->set_no_clip();
        }
        if (plan.observed[s])
            fx.nug->get_nugget(sigs[s])->set_no_clip();
    }
    CELLS& cells = CELLS::get();
    std::vector<MM_FRAG*> frags;
    for (std::size_t i = 0; i < plan.frags.size(); ++i) {
        const PLAN::FRAG& p = plan.frags[i];
        const std::string name = "f" + std::to_string(i);
        MM_FRAG* f;
        if (p.kind == 0) {
            f = fx.add(name.c_str(),
                       new MM_LUT_NUGGET(static_cast<unsigned short>(p.ins.size()), p.eqn.c_str()));
        } else {
            MM_MODEL* models[] = {cells.zero_while_z, cells.one_while_z, cells.dangle_and};
            f = fx.cell(name.c_str(), models[p.kind - 1]);
        }
        for (std::size_t k = 0; k < p.ins.size(); ++k)
            if (p.ins[k] >= 0)
                fx.connect(fx.in(f, static_cast<int>(k)), sigs[p.ins[k]]);
        fx.connect(fx.out(f), sigs[p.out]);
        frags.push_back(f);
    }
    fx.cct->simulate();

    std::ostringstream text;
    for (int s = 0; s < plan.n_sigs(); ++s)
        text << "s" << s << "=" << int(sigs[s]->is_never_0()) << int(sigs[s]->is_never_1())
             << int(sigs[s]->is_never_Z()) << int(sigs[s]->is_redundant()) << " ";
    text << "\n";
    for (MM_FRAG* f : frags) {
        text << f->get_name() << ":" << int(f->is_0()) << int(f->is_1()) << int(f->is_inv())
             << (f->is_buf_or_inv() ? f->get_bufinv_in_pin()->get_name() : "-") << ":";
        if (MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(fx.fn(f))) {
            UT_STROBJ eqn;
            lut->get_func()->write_to_string(&eqn);
            text << eqn.get_text() << ":";
        }
        for (int o = 0; o < 2; ++o) {
            const std::int32_t n = o ? f->get_num_out_pins() : f->get_num_in_pins();
            for (std::int32_t i = 0; i < n; ++i) {
                MM_PIN_NUGGET* pn = fx.nug->get_nugget(o ? fx.out(f, i) : fx.in(f, i));
                text << int(pn->is_never_0()) << int(pn->is_never_1()) << int(pn->is_never_Z())
                     << int(pn->is_redundant()) << ",";
            }
        }
        text << "\n";
    }
    return text.str();
}

TEST(SimulateTransient, RandomCircuitsInTwoSignalOrders) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const PLAN plan = make_plan(seed);
        std::vector<int> first(plan.n_sigs());
        std::iota(first.begin(), first.end(), 0);
        std::vector<int> second = first;
        std::mt19937 rng(seed);
        std::shuffle(first.begin(), first.end(), rng);
        std::shuffle(second.begin(), second.end(), rng);
        ASSERT_EQ(simulate_in_order(plan, first), simulate_in_order(plan, second))
            << "seed " << seed;
    }
}

} // namespace

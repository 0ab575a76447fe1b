// Look-up-table frags: pins, function edits, toggles, decomposition and simulation.
#include <gtest/gtest.h>

#include <functional>

#include "basmmbdd.h"
#include "basmmlut.h"
#include "sim_fixture.h"
#include "ut/ut_strobj.h"

namespace {

MM_BDD_FUNC* var(int i) {
    return new MM_BDD_FUNC(i);
}

// op(a, b) with the operation's 4-bit truth table: 8 AND, 14 OR, 6 XOR.
MM_BDD_FUNC* op(char code, MM_BDD_FUNC* a, MM_BDD_FUNC* b) {
    a->binary_op(code, b);
    return a;
}

MM_BDD_FUNC* constant(bool one) {
    auto* f = new MM_BDD_FUNC();
    if (one)
        f->complement();
    return f;
}

bool same(MM_BDD_FUNC* f, MM_BDD_FUNC* g) {
    const bool eq = f->is_equivalent(g);
    delete g;
    return eq;
}

struct LutFixture : SimFixture {
    MM_FRAG* lut(const char* name, MM_BDD_FUNC* f) {
        MM_FRAG* frag = nug->create_frag(new MM_LUT_NUGGET(f));
        name_frag(frag, name);
        nug->add_frag(frag);
        return frag;
    }
    MM_LUT_NUGGET* lut_of(MM_FRAG* f) { return MM_LUT_NUGGET::cast(nug->get_nugget(f)); }
    // A signal with the given may-values ("0", "1", "Z", "01" ...).
    MM_SIG* valued(const char* name, const char* may) {
        MM_SIG* s = sig(name);
        MM_SIG_NUGGET* sn = nug->get_nugget(s);
        const std::string m = may;
        sn->set_never_0(m.find('0') == std::string::npos);
        sn->set_never_1(m.find('1') == std::string::npos);
        sn->set_never_Z(m.find('Z') == std::string::npos);
        return s;
    }
    static std::string pin_flags(MM_CCT_NUGGET* nug, MM_PIN* p) {
        MM_PIN_NUGGET* pn = nug->get_nugget(p);
        std::string t;
        if (!pn->is_never_0())
            t += "0";
        if (!pn->is_never_1())
            t += "1";
        if (!pn->is_never_Z())
            t += "Z";
        return t;
    }
};

TEST(Lut, PinsFollowTheFunction) {
    LutFixture fx;
    MM_FRAG* f = fx.lut("l", op(8, var(0), var(2)));
    ASSERT_EQ(f->get_num_in_pins(), 3);
    ASSERT_EQ(f->get_num_out_pins(), 1);
    EXPECT_STREQ(fx.in(f, 2)->get_name(), "I2");
    EXPECT_STREQ(fx.out(f)->get_name(), "OUT");
    EXPECT_STREQ(f->get_nugget_type(), "LUT");
    EXPECT_EQ(f->get_nugget_type(), f->get_model_type());
    EXPECT_TRUE(f->is_lut());
    MM_LUT_NUGGET* n = fx.lut_of(f);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->get_equiv_func(), n->get_func());
    EXPECT_EQ(MM_LUT_NUGGET::cast(fx.nug->get_nugget(fx.driver("d", MAY{}))), nullptr);
    EXPECT_STREQ(n->get_known_in_pin_name(12), "I12");

    EXPECT_TRUE(n->is_var_redundant(1));
    EXPECT_FALSE(n->is_var_redundant(2));
    EXPECT_EQ(n->add_in_pin(), 3);
    EXPECT_EQ(n->get_num_known_in_pins(), 4);
    n->swap_in_pins(2, 3);
    EXPECT_TRUE(same(n->get_func(), op(8, var(0), var(3))));
    n->remove_in_pin(2);
    EXPECT_EQ(n->get_func()->get_num_vars(), 3);
    EXPECT_TRUE(same(n->get_func(), op(8, var(0), var(2))));
}

TEST(Lut, SwapAndDecomposeMarks) {
    LutFixture fx;
    MM_FRAG* f = fx.lut("l", op(8, var(0), var(2)));
    MM_LUT_NUGGET* n = fx.lut_of(f);
    EXPECT_TRUE(n->can_swap_in_pins(0, 2));
    EXPECT_FALSE(n->can_swap_in_pins(0, 3));
    EXPECT_FALSE(n->can_swap_in_pins(3, 0));
    n->set_locked_pins();
    EXPECT_FALSE(n->can_swap_in_pins(0, 1));

    EXPECT_FALSE(f->no_decompose_lut());
    f->set_no_decompose_lut();
    EXPECT_TRUE(f->no_decompose_lut());
    MM_FRAG* other = fx.driver("d", MAY{});
    other->set_no_decompose_lut();
    EXPECT_TRUE(other->no_decompose_lut());
}

TEST(Lut, TogglesAreAbsorbed) {
    LutFixture fx;
    MM_FRAG* f = fx.lut("l", op(8, var(0), var(1)));
    fx.nug->toggle_pin(fx.in(f, 1));
    EXPECT_FALSE(fx.in(f, 1)->is_inverted());
    MM_BDD_FUNC* not1 = var(1);
    not1->complement();
    EXPECT_TRUE(same(fx.lut_of(f)->get_func(), op(8, var(0), not1)));
    fx.nug->toggle_pin(fx.out(f));
    EXPECT_FALSE(fx.out(f)->is_inverted());
    MM_BDD_FUNC* expect = op(8, var(0), [] {
        MM_BDD_FUNC* g = var(1);
        g->complement();
        return g;
    }());
    expect->complement();
    EXPECT_TRUE(same(fx.lut_of(f)->get_func(), expect));
}

TEST(Lut, DecomposeSplitsTheBoundSet) {
    LutFixture fx;
    // (x0 * x1) + x2: the first two inputs form a bound set.
    MM_FRAG* f = fx.lut("l", op(14, op(8, var(0), var(1)), var(2)));
    MM_LUT_NUGGET* n = fx.lut_of(f);
    auto* old = new MM_BDD_FUNC(n->get_func());
    ASSERT_TRUE(n->can_decompose(2));
    MM_LUT_NUGGET* bound = n->decompose(2);
    EXPECT_STREQ(bound->get_pm_type(), "DECOMP");
    EXPECT_EQ(bound->get_num_known_in_pins(), 2);
    // The remainder with its input 0 replaced by the bound function is the old function.
    auto* rebuilt = new MM_BDD_FUNC(n->get_func());
    auto* g = new MM_BDD_FUNC(bound->get_func());
    g->expand_vars(rebuilt->get_num_vars());
    rebuilt->substitute_var_with_func(0, g);
    EXPECT_TRUE(rebuilt->is_equivalent(old));
    delete rebuilt;
    delete old;
    delete bound;
}

TEST(Lut, EquationIsPaddedToTheInputCount) {
    MM_LUT_NUGGET n(4, "(<0>*<1>)");
    EXPECT_EQ(n.get_num_known_in_pins(), 4);
    EXPECT_TRUE(n.is_var_redundant(2));
    EXPECT_TRUE(n.is_var_redundant(3));
    EXPECT_TRUE(same(n.get_func(), [] {
        MM_BDD_FUNC* f = op(8, var(0), var(1));
        f->expand_vars(4);
        return f;
    }()));
}

// Each call makes a new text; the toggles show in it.
TEST(Lut, ConfigTextFollowsToggles) {
    LutFixture fx;
    MM_FRAG* f = fx.lut("l", op(8, var(0), var(1)));
    const std::string plain = f->get_config();
    EXPECT_EQ(plain.rfind("O=", 0), 0u);
    EXPECT_NE(plain.find("I0"), std::string::npos);
    EXPECT_NE(plain.find("I1"), std::string::npos);
    EXPECT_EQ(plain.find("~"), std::string::npos);
    EXPECT_EQ(std::string(f->get_config()), plain);

    fx.nug->toggle_pin(fx.in(f, 1));
    const std::string toggled = f->get_config();
    EXPECT_NE(toggled.find("~I1"), std::string::npos) << toggled;
    EXPECT_EQ(toggled.find("~I0"), std::string::npos) << toggled;
    fx.nug->toggle_pin(fx.in(f, 1));
    EXPECT_EQ(std::string(f->get_config()), plain);
}

TEST(LutDeath, TooManyVariables) {
    EXPECT_EXIT(MM_LUT_NUGGET(1, "(<0>*<1>)"), ::testing::ExitedWithCode(3),
                "Equation has 2 variables but LUT has only 1\\.");
}

TEST(LutDeath, NullFunctionAndConfig) {
    EXPECT_EXIT(MM_LUT_NUGGET(nullptr), ::testing::ExitedWithCode(3), "LUT function is NULL\\.");
    EXPECT_EXIT(
        {
            MM_LUT_NUGGET n(var(0));
            n.set_config("x");
        },
        ::testing::ExitedWithCode(3), "Cannot set lut config\\.");
    EXPECT_EXIT(
        {
            MM_LUT_NUGGET n(var(0));
            n.get_known_out_pin_name(1);
        },
        ::testing::ExitedWithCode(3), "paranoid\\.");
}

// ---------------------------------------------------------------- simulation

struct LUT_ROW {
    const char* what;
    std::function<MM_BDD_FUNC*()> func;
    // Per input: the name of its signal ("" for none); signals of one name are one signal.
    std::vector<const char*> inputs;
    std::vector<const char*> sig_values; // may-values of the signals in order of first use
    bool locked;
    bool no_constant_propagate; // on the first signal
    // Expected.
    const char* out;      // output may-values
    const char* constant; // "0", "1" or ""
    int bufinv;           // buffer/inverter input pin, -1 for none
    bool inv;
    const char* redundant; // per input: 'r' redundant, '-' not
};

void PrintTo(const LUT_ROW& row, std::ostream* os) {
    *os << row.what;
}

class LutSimulate : public ::testing::TestWithParam<LUT_ROW> {};

TEST_P(LutSimulate, Row) {
    const LUT_ROW& row = GetParam();
    LutFixture fx;
    MM_FRAG* f = fx.lut("l", row.func());
    if (row.locked)
        fx.lut_of(f)->set_locked_pins();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < row.inputs.size(); ++i) {
        const std::string name = row.inputs[i];
        if (name.empty())
            continue;
        MM_SIG* s = fx.cct->find_sig_by_name(name.c_str());
        if (!s) {
            s = fx.valued(name.c_str(), row.sig_values.at(names.size()));
            if (names.empty() && row.no_constant_propagate)
                fx.nug->get_nugget(s)->set_no_constant_propagate();
            names.push_back(name);
        }
        fx.connect(fx.in(f, static_cast<int>(i)), s);
    }
    MM_SIG* out = fx.sig("out");
    fx.nug->get_nugget(out)->set_no_clip();
    fx.nug->get_nugget(out)->set_redundant(0);
    fx.connect(fx.out(f), out);

    fx.nug->simulate_frag(f);
    EXPECT_EQ(LutFixture::pin_flags(fx.nug, fx.out(f)), row.out);
    EXPECT_EQ(std::string(f->is_0() ? "0" : "") + (f->is_1() ? "1" : ""), row.constant);
    MM_PIN* bufinv = row.bufinv < 0 ? nullptr : fx.in(f, row.bufinv);
    EXPECT_EQ(f->get_bufinv_in_pin(), bufinv);
    EXPECT_EQ(f->is_inv(), row.inv);
    std::string redundant;
    for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
        redundant += fx.in(f, i)->is_redundant() ? 'r' : '-';
    EXPECT_EQ(redundant, row.redundant);
    EXPECT_EQ(fx.cct->get_num_bufinvs(), bufinv ? 1 : 0);
}

MM_BDD_FUNC* and2() {
    return op(8, var(0), var(1));
}

INSTANTIATE_TEST_SUITE_P(Rows, LutSimulate,
                         ::testing::Values(LUT_ROW{"xor_on_one_signal_is_0",
                                                   [] { return op(6, var(0), var(2)); },
                                                   {"a", "", "a"},
                                                   {"01"},
                                                   false,
                                                   false,
                                                   "0",
                                                   "0",
                                                   -1,
                                                   false,
                                                   "r-r"},
                                           LUT_ROW{"and_with_a_1_is_a_buffer",
                                                   and2,
                                                   {"a", "b"},
                                                   {"01", "1"},
                                                   false,
                                                   false,
                                                   "01",
                                                   "",
                                                   0,
                                                   false,
                                                   "--"},
                                           LUT_ROW{"and_with_a_0_is_0",
                                                   and2,
                                                   {"a", "b"},
                                                   {"01", "0"},
                                                   false,
                                                   false,
                                                   "0",
                                                   "0",
                                                   -1,
                                                   false,
                                                   "r-"},
                                           LUT_ROW{"no_constant_propagate_keeps_the_and",
                                                   and2,
                                                   {"b", "a"},
                                                   {"1", "01"},
                                                   false,
                                                   true,
                                                   "01",
                                                   "",
                                                   -1,
                                                   false,
                                                   "--"},
                                           LUT_ROW{"nand_with_a_1_is_an_inverter",
                                                   [] {
                                                       MM_BDD_FUNC* f = and2();
                                                       f->complement();
                                                       return f;
                                                   },
                                                   {"a", "b"},
                                                   {"1", "01"},
                                                   false,
                                                   false,
                                                   "01",
                                                   "",
                                                   1,
                                                   true,
                                                   "--"},
                                           LUT_ROW{"unconnected_input_floats",
                                                   [] { return var(0); },
                                                   {""},
                                                   {},
                                                   false,
                                                   false,
                                                   "Z",
                                                   "",
                                                   0,
                                                   false,
                                                   "r"},
                                           LUT_ROW{"unconnected_input_floats_locked",
                                                   [] { return var(0); },
                                                   {""},
                                                   {},
                                                   true,
                                                   false,
                                                   "Z",
                                                   "",
                                                   -1,
                                                   false,
                                                   "r"},
                                           LUT_ROW{"input_stuck_at_Z_floats",
                                                   [] { return var(0); },
                                                   {"a"},
                                                   {"Z"},
                                                   false,
                                                   false,
                                                   "Z",
                                                   "",
                                                   0,
                                                   false,
                                                   "r"},
                                           LUT_ROW{"input_stuck_at_Z_locked_drives",
                                                   [] { return var(0); },
                                                   {"a"},
                                                   {"Z"},
                                                   true,
                                                   false,
                                                   "01",
                                                   "",
                                                   -1,
                                                   false,
                                                   "-"},
                                           LUT_ROW{"locked_constant_reports_nothing",
                                                   [] { return constant(true); },
                                                   {},
                                                   {},
                                                   true,
                                                   false,
                                                   "01",
                                                   "",
                                                   -1,
                                                   false,
                                                   ""},
                                           LUT_ROW{"constant_1_without_inputs",
                                                   [] { return constant(true); },
                                                   {},
                                                   {},
                                                   false,
                                                   false,
                                                   "1",
                                                   "1",
                                                   -1,
                                                   false,
                                                   ""},
                                           LUT_ROW{"unused_inputs",
                                                   [] {
                                                       MM_BDD_FUNC* f = var(1);
                                                       f->expand_vars(3);
                                                       return f;
                                                   },
                                                   {"a", "b", "c"},
                                                   {"01", "01", "0"},
                                                   false,
                                                   false,
                                                   "01",
                                                   "",
                                                   1,
                                                   false,
                                                   "r--"}),
                         [](const ::testing::TestParamInfo<LUT_ROW>& info) {
                             return std::string(info.param.what);
                         });

TEST(LutSimulate, UnobservedOutputMakesInputsRedundant) {
    LutFixture fx;
    MM_FRAG* f = fx.lut("l", and2());
    fx.connect(fx.in(f, 0), fx.valued("a", "01"));
    fx.connect(fx.in(f, 1), fx.valued("b", "01"));
    fx.connect(fx.out(f), fx.sig("out"));
    fx.nug->simulate_frag(f);
    EXPECT_TRUE(fx.in(f, 0)->is_redundant());
    EXPECT_TRUE(fx.in(f, 1)->is_redundant());
}

} // namespace

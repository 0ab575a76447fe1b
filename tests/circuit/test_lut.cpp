// Look-up-table frags: pins, function edits, toggles, decomposition and simulation.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "basmmbdd.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmproxy.h"
#include "basmmsignug.h"
#include "sim_fixture.h"
#include "ut/ut_strobj.h"

namespace {

// The function has as many variables as its highest index needs: var(2) has three, of which 0 and
// 1 are unused.
MM_BDD_FUNC* var(int i) {
    return new MM_BDD_FUNC(i);
}

// op(a, b) with the operation's 4-bit truth table: 8 AND, 14 OR, 6 XOR.
MM_BDD_FUNC* op(char code, MM_BDD_FUNC* a, MM_BDD_FUNC* b) {
    // The operation edits a in place and a is what is returned, so the two operands must be
    // separate objects. In the code, bit 3 is the result for both operands 1 and bit 0 for both 0:
    // 8 is binary 1000, 14 is 1110 and 6 is 0110.
    a->binary_op(code, b);
    return a;
}

MM_BDD_FUNC* constant(bool one) {
    // A newly made function is constant 0, so complementing it gives constant 1.
    auto* f = new MM_BDD_FUNC();
    if (one)
        f->complement();
    return f;
}

// Deletes g but not f. The expected function, built for the comparison, therefore goes second, and
// the one still owned by a table goes first; swapping them would delete the table's function.
bool same(MM_BDD_FUNC* f, MM_BDD_FUNC* g) {
    const bool eq = f->is_equivalent(g);
    delete g;
    return eq;
}

struct LutFixture : SimFixture {
    // The frag is named and added to the circuit before it is returned, so tests can connect,
    // toggle and simulate it at once. The function goes to the nugget and is not deleted by the
    // tests.
    MM_FRAG* lut(const char* name, MM_BDD_FUNC* f) {
        MM_FRAG* frag = nug->create_frag(new MM_LUT_NUGGET(f));
        name_frag(frag, name);
        nug->add_frag(frag);
        return frag;
    }
    // Gives null for a frag whose nugget is not a look-up table.
    MM_LUT_NUGGET* lut_of(MM_FRAG* f) { return MM_LUT_NUGGET::cast(nug->get_nugget(f)); }
    // A signal with the given may-values ("0", "1", "Z", "01" ...).
    MM_SIG* valued(const char* name, const char* may) {
        // The nugget stores what a signal can never be, so each mark is set when its letter is
        // absent. "01" sets only never_Z, while "Z" sets never_0 and never_1 and makes the signal
        // stuck at Z.
        MM_SIG* s = sig(name);
        MM_SIG_NUGGET* sn = nug->get_nugget(s);
        const std::string m = may;
        sn->set_never_0(m.find('0') == std::string::npos);
        sn->set_never_1(m.find('1') == std::string::npos);
        sn->set_never_Z(m.find('Z') == std::string::npos);
        return s;
    }
    // The inverse of valued for a pin: it lists the values the pin may take in the fixed order 0,
    // 1, Z, so results can be compared as text with the expected strings.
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
    // The highest variable is 2, so the table gets three input pins although variable 1 has no
    // influence.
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
    // The name is formed from the number alone; 12 lies beyond the three inputs and is still
    // answered.
    EXPECT_STREQ(n->get_known_in_pin_name(12), "I12");

    EXPECT_TRUE(n->is_var_redundant(1));
    EXPECT_FALSE(n->is_var_redundant(2));
    // The new input goes to the end and its index is returned. The function does not depend on it
    // yet.
    EXPECT_EQ(n->add_in_pin(), 3);
    EXPECT_EQ(n->get_num_known_in_pins(), 4);
    // After the swap the function is x0 * x3 and input 2 is the unused one, so it can be removed
    // without changing the logic. The removal shifts the inputs behind it down by one, which turns
    // x3 into x2.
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
    // The table has inputs 0 to 2, so index 3 is refused in either argument position.
    EXPECT_FALSE(n->can_swap_in_pins(0, 3));
    EXPECT_FALSE(n->can_swap_in_pins(3, 0));
    // Locking ties each input to its pin, so even a swap of two existing inputs is refused.
    n->set_locked_pins();
    EXPECT_FALSE(n->can_swap_in_pins(0, 1));

    EXPECT_FALSE(f->no_decompose_lut());
    f->set_no_decompose_lut();
    EXPECT_TRUE(f->no_decompose_lut());
    // The mark is kept on the frag and not in the table, so a frag that is no look-up table takes
    // it too.
    MM_FRAG* other = fx.driver("d", MAY{});
    other->set_no_decompose_lut();
    EXPECT_TRUE(other->no_decompose_lut());
}

TEST(Lut, TogglesAreAbsorbed) {
    LutFixture fx;
    MM_FRAG* f = fx.lut("l", op(8, var(0), var(1)));
    // A table has no need for an inverted pin: the toggle is moved into the function, where x1
    // becomes ~x1, and the pin itself stays plain.
    fx.nug->toggle_pin(fx.in(f, 1));
    EXPECT_FALSE(fx.in(f, 1)->is_inverted());
    MM_BDD_FUNC* not1 = var(1);
    not1->complement();
    EXPECT_TRUE(same(fx.lut_of(f)->get_func(), op(8, var(0), not1)));
    fx.nug->toggle_pin(fx.out(f));
    EXPECT_FALSE(fx.out(f)->is_inverted());
    // The input toggle is still in force, so the expected function is ~(x0 * ~x1). With x0 = 1 and
    // x1 = 0 the table gave 1 before the output toggle and gives 0 after it.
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
    // decompose rewrites the function of n, so the old one has to be copied first.
    auto* old = new MM_BDD_FUNC(n->get_func());
    ASSERT_TRUE(n->can_decompose(2));
    // The bound table is a new nugget that belongs to the caller. It computes the first two
    // inputs' part, and n keeps the remainder, whose input 0 now stands for the bound table's
    // output.
    MM_LUT_NUGGET* bound = n->decompose(2);
    EXPECT_STREQ(bound->get_pm_type(), "DECOMP");
    EXPECT_EQ(bound->get_num_known_in_pins(), 2);
    // The remainder with its input 0 replaced by the bound function is the old function.
    auto* rebuilt = new MM_BDD_FUNC(n->get_func());
    // The two parts are checked by putting them together again, because a split is not unique:
    // complementing the bound function and its use in the remainder gives the same whole.
    auto* g = new MM_BDD_FUNC(bound->get_func());
    // The bound function has only two variables and must be widened to the remainder's count
    // before it can be substituted into it.
    g->expand_vars(rebuilt->get_num_vars());
    rebuilt->substitute_var_with_func(0, g);
    EXPECT_TRUE(rebuilt->is_equivalent(old));
    delete rebuilt;
    delete old;
    delete bound;
}

TEST(Lut, EquationIsPaddedToTheInputCount) {
    // The equation uses two variables and the table is declared with four, so inputs 2 and 3 exist
    // but have no influence.
    MM_LUT_NUGGET n(4, "(<0>*<1>)");
    EXPECT_EQ(n.get_num_known_in_pins(), 4);
    EXPECT_TRUE(n.is_var_redundant(2));
    EXPECT_TRUE(n.is_var_redundant(3));
    EXPECT_TRUE(same(n.get_func(), [] {
        MM_BDD_FUNC* f = op(8, var(0), var(1));
        // The expected function is widened as well, so that both sides have four variables.
        f->expand_vars(4);
        return f;
    }()));
}

// Each call makes a new text; the toggles show in it.
TEST(Lut, ConfigTextFollowsToggles) {
    LutFixture fx;
    MM_FRAG* f = fx.lut("l", op(8, var(0), var(1)));
    const std::string plain = f->get_config();
    // rfind with start position 0 can match only at the beginning, so this checks that the text
    // starts with "O=".
    EXPECT_EQ(plain.rfind("O=", 0), 0u);
    EXPECT_NE(plain.find("I0"), std::string::npos);
    EXPECT_NE(plain.find("I1"), std::string::npos);
    EXPECT_EQ(plain.find("~"), std::string::npos);
    EXPECT_EQ(std::string(f->get_config()), plain);

    fx.nug->toggle_pin(fx.in(f, 1));
    const std::string toggled = f->get_config();
    EXPECT_NE(toggled.find("~I1"), std::string::npos) << toggled;
    // The inversion mark must appear on the toggled input alone.
    EXPECT_EQ(toggled.find("~I0"), std::string::npos) << toggled;
    // A second toggle cancels the first and must restore the very same text, not just an
    // equivalent equation.
    fx.nug->toggle_pin(fx.in(f, 1));
    EXPECT_EQ(std::string(f->get_config()), plain);
}

// Gates of one function (one equation, read once and copied): an edit of one
// table, a toggle, a new input, a decomposition or a collapse into it,
// leaves the other and a table made afterwards with the gate's function and
// configuration, and the edited one with the edit.
TEST(Lut, GatesOfOneFunctionKeepTheirOwnFunctions) {
    const char* and3 = "((<0>*<1>)*<2>)";
    // The same function as the equation, built without reading it, so the check does not depend on
    // the equation reader. Each call makes a fresh object, as same deletes it.
    auto gate = [] { return op(8, op(8, var(0), var(1)), var(2)); };
    struct EDIT {
        const char* what;
        // The edit receives only the nugget and works on its function in place; result builds the
        // function expected afterwards.
        std::function<void(MM_LUT_NUGGET*)> apply;
        std::function<MM_BDD_FUNC*()> result;
    };
    const EDIT edits[] = {
        {"toggle input", [](MM_LUT_NUGGET* n) { n->toggle_in_pin(1); },
         [&] {
             // Only the middle factor changes, which gives x0 * ~x1 * x2.
             MM_BDD_FUNC* not1 = var(1);
             not1->complement();
             return op(8, op(8, var(0), not1), var(2));
         }},
        {"toggle output", [](MM_LUT_NUGGET* n) { n->toggle_out_pin(0); },
         [&] {
             MM_BDD_FUNC* f = gate();
             f->complement();
             return f;
         }},
        {"new input", [](MM_LUT_NUGGET* n) { n->add_in_pin(); },
         [&] {
             // The logic stays the same and only the variable count grows from 3 to 4.
             MM_BDD_FUNC* f = gate();
             f->expand_vars(4);
             return f;
         }},
        {"decomposition", [](MM_LUT_NUGGET* n) { delete n->decompose(2); },
         [] { return op(8, var(0), var(2)); }},
        {"collapse",
         [](MM_LUT_NUGGET* n) {
             // Collapsing puts the source's function in place of input 2 and reads its variables
             // as the gate's own inputs, so x0 * x1 * x2 becomes x0 * x1 * (x0 @ x2). For x0 = x1
             // = 1 and x2 = 0 the gate changes from 0 to 1.
             MM_LUT_NUGGET src(3, "(<0>@<2>)");
             n->collapse(2, &src);
         },
         [] { return op(8, op(8, var(0), var(1)), op(6, var(0), var(2))); }},
    };
    for (const EDIT& e : edits) {
        SCOPED_TRACE(e.what);
        LutFixture fx;
        // These frags are made outside the circuit, so the test has to delete them itself at the
        // end of the round.
        MM_FRAG* edited = MM_CCT::create_lut_frag(3, and3);
        MM_FRAG* other = MM_CCT::create_lut_frag(3, and3);
        const std::string config = other->get_config();
        e.apply(fx.lut_of(edited));
        // Made after the edit on purpose: if the edit had reached the function kept for this
        // equation, the new table would start with the edited one.
        MM_FRAG* later = MM_CCT::create_lut_frag(3, and3);
        for (MM_FRAG* f : {other, later}) {
            EXPECT_TRUE(same(fx.lut_of(f)->get_func(), gate()));
            EXPECT_EQ(f->get_config(), config);
        }
        EXPECT_TRUE(same(fx.lut_of(edited)->get_func(), e.result()));
        for (MM_FRAG* f : {edited, other, later})
            MM_CCT_PROXY::delete_frag(f);
    }
}

TEST(LutDeath, TooManyVariables) {
    // Variable <1> needs two inputs. An equation that does not fit ends the program and is not cut
    // down.
    EXPECT_EXIT(MM_LUT_NUGGET(1, "(<0>*<1>)"), ::testing::ExitedWithCode(3),
                "Equation has 2 variables but LUT has only 1\\.");
}

TEST(LutDeath, NullFunctionAndConfig) {
    EXPECT_EXIT(MM_LUT_NUGGET(nullptr), ::testing::ExitedWithCode(3), "LUT function is NULL\\.");
    // The table is built inside the statement, so it exists only in the child process that exits.
    EXPECT_EXIT(
        {
            MM_LUT_NUGGET n(var(0));
            n.set_config("x");
        },
        ::testing::ExitedWithCode(3), "Cannot set lut config\\.");
    // A table has one output, at index 0, so index 1 is already out of range and fatal.
    EXPECT_EXIT(
        {
            MM_LUT_NUGGET n(var(0));
            n.get_known_out_pin_name(1);
        },
        ::testing::ExitedWithCode(3), "paranoid\\.");
}

// ---------------------------------------------------------------- simulation

struct LUT_ROW {
    // Also becomes the name of the test, so it must be unique and consist of letters, digits and
    // underscores.
    const char* what;
    // A maker and not a function object, because the row is a stored parameter while the table
    // needs a function of its own.
    std::function<MM_BDD_FUNC*()> func;
    // Per input: the name of its signal ("" for none); signals of one name are one signal.
    std::vector<const char*> inputs;
    // There is one entry per distinct name, not per input: inputs "a", "", "a" need a single
    // value. Too few entries make the lookup throw.
    std::vector<const char*> sig_values; // may-values of the signals in order of first use
    bool locked;
    bool no_constant_propagate; // on the first signal
    // Expected.
    const char* out;      // output may-values
    const char* constant; // "0", "1" or ""
    // The pin is reported after merging and folding, so an AND with one input at 1 counts as a
    // buffer of the other input.
    int bufinv;           // buffer/inverter input pin, -1 for none
    bool inv;
    // One letter per input pin of the table, and the function sets the number of pins. An input
    // without a signal still needs its letter.
    const char* redundant; // per input: 'r' redundant, '-' not
};

// GoogleTest finds this overload by its name and argument type and uses it to show a failing row
// by its name.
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
        // Searching by name first puts inputs with equal names on one signal, which the merging
        // cases depend on.
        MM_SIG* s = fx.cct->find_sig_by_name(name.c_str());
        if (!s) {
            // names holds the signals made so far, so its size is the index of the new signal's
            // value.
            s = fx.valued(name.c_str(), row.sig_values.at(names.size()));
            if (names.empty() && row.no_constant_propagate)
                fx.nug->get_nugget(s)->set_no_constant_propagate();
            names.push_back(name);
        }
        // Skipped names leave their pin unconnected, but i still counts them, so later inputs keep
        // their positions.
        fx.connect(fx.in(f, static_cast<int>(i)), s);
    }
    MM_SIG* out = fx.sig("out");
    fx.nug->get_nugget(out)->set_no_clip();
    // The output has to count as observed. Otherwise every input would be marked redundant and the
    // expected marks would say nothing about the function.
    fx.nug->get_nugget(out)->set_redundant(0);
    fx.connect(fx.out(f), out);

    fx.nug->simulate_frag(f);
    EXPECT_EQ(LutFixture::pin_flags(fx.nug, fx.out(f)), row.out);
    // If both marks were set the text would be "01", which no row expects, so this also checks
    // that they exclude each other.
    EXPECT_EQ(std::string(f->is_0() ? "0" : "") + (f->is_1() ? "1" : ""), row.constant);
    MM_PIN* bufinv = row.bufinv < 0 ? nullptr : fx.in(f, row.bufinv);
    EXPECT_EQ(f->get_bufinv_in_pin(), bufinv);
    EXPECT_EQ(f->is_inv(), row.inv);
    std::string redundant;
    for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
        redundant += fx.in(f, i)->is_redundant() ? 'r' : '-';
    EXPECT_EQ(redundant, row.redundant);
    // The circuit keeps its own count of buffers and inverters, which has to follow the mark on
    // the frag.
    EXPECT_EQ(fx.cct->get_num_bufinvs(), bufinv ? 1 : 0);
}

MM_BDD_FUNC* and2() {
    return op(8, var(0), var(1));
}

// s ? a : b over the variables given.
MM_BDD_FUNC* mux(int s, int a, int b) {
    // The select appears twice, so it is built as two objects: complement and binary_op change
    // their object in place.
    MM_BDD_FUNC* not_s = var(s);
    not_s->complement();
    return op(14, op(8, var(s), var(a)), op(8, not_s, var(b)));
}

// The fields follow the order of LUT_ROW. In the first row both ends of x0 @ x2 are on "a", so x2
// is replaced by x0 and the result is 0. Inputs 0 and 2 become redundant, while the unconnected
// input 1 keeps '-'. An input on a constant also keeps '-', as "and_with_a_0_is_0" shows, unless
// the output floats: then every input is 'r'.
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
                                                       // With the first input at 1, ~(1 * x1) is ~x1, so
                                                       // pin 1 is reported as the input of an inverter.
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
                                           // The inputs are looked at in pin order: a
                                           // constant decides which later inputs count,
                                           // an earlier input counts before it.
                                           LUT_ROW{"constant_hides_the_input_it_deselects",
                                                   [] { return mux(0, 1, 2); },
                                                   {"a", "b", "c"},
                                                   {"1", "Z", "01"},
                                                   false,
                                                   false,
                                                   "Z",
                                                   "",
                                                   1,
                                                   false,
                                                   "rrr"},
                                           LUT_ROW{"input_before_the_constant_still_drives",
                                                   [] { return mux(1, 0, 2); },
                                                   {"a", "b", "c"},
                                                   {"01", "0", "Z"},
                                                   false,
                                                   false,
                                                   "01",
                                                   "",
                                                   2,
                                                   false,
                                                   "r--"},
                                           LUT_ROW{"unused_inputs",
                                                   [] {
                                                       // Only x1 matters of the three inputs. Input 0 is
                                                       // therefore redundant, but input 2, which matters
                                                       // just as little, keeps '-' because its signal is
                                                       // stuck at 0.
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
                             // GoogleTest requires unique names made of letters, digits and
                             // underscores here.
                             return std::string(info.param.what);
                         });

TEST(LutSimulate, UnobservedOutputMakesInputsRedundant) {
    LutFixture fx;
    MM_FRAG* f = fx.lut("l", and2());
    fx.connect(fx.in(f, 0), fx.valued("a", "01"));
    fx.connect(fx.in(f, 1), fx.valued("b", "01"));
    // The output signal is left without set_redundant(0), so nothing observes the gate and neither
    // input matters, although the AND depends on both.
    fx.connect(fx.out(f), fx.sig("out"));
    fx.nug->simulate_frag(f);
    EXPECT_TRUE(fx.in(f, 0)->is_redundant());
    EXPECT_TRUE(fx.in(f, 1)->is_redundant());
}

// The simulation of a look-up table as a walk over its inputs in pin order would do
// it, on truth tables: bit a of a table is the value under the assignment whose bit
// i is input i.
struct TT_REF {
    // Holds 2^n entries. An AND of two inputs is {0, 0, 0, 1}: only assignment 3, with both bits
    // set, gives 1.
    std::vector<bool> f;
    int n;

    // An input matters if flipping its bit changes some entry. In {0, 0, 0, 1}, entries 2 and 3
    // differ, so input 0 matters. v must be below n, or the flipped index would leave the table.
    bool depends(int v) const {
        for (std::size_t a = 0; a < f.size(); ++a)
            if (f[a] != f[a ^ (std::size_t{1} << v)])
                return true;
        return false;
    }
    // Replaces input v by input "by", or by the constant if "by" is negative. The table keeps its
    // size and merely stops depending on v. For XOR, {0, 1, 1, 0}, substitute(1, 0, 0) reads
    // entries 0, 3, 0, 3 and gives all zeros, since x0 @ x0 is 0.
    void substitute(int v, int by, int constant) {
        // The result goes into a second table because later entries still read the old values.
        std::vector<bool> g(f.size());
        for (std::size_t a = 0; a < f.size(); ++a) {
            const std::size_t bit = std::size_t{1} << v;
            const bool value = by >= 0 ? (a >> by) & 1 : constant != 0;
            g[a] = f[value ? a | bit : a & ~bit];
        }
        f = g;
    }
    bool all(bool value) const {
        for (bool b : f)
            if (b != value)
                return false;
        return true;
    }
    // The literal the table is, positive or negative; -1 for none.
    int literal(bool negative) const {
        for (int k = 0; k < n; ++k) {
            bool is = true;
            // Each entry must equal bit k, or its complement when negative is set. {1, 0, 1, 0}
            // with two inputs is the negative literal of input 0. A constant table matches no
            // input.
            for (std::size_t a = 0; a < f.size() && is; ++a)
                is = f[a] == ((((a >> k) & 1) != 0) != negative);
            if (is)
                return k;
        }
        return -1;
    }
};

// A decision diagram of the table, as an OR of its minterms.
MM_BDD_FUNC* bdd_of(const TT_REF& t) {
    MM_BDD_FUNC* f = constant(false);
    // Widening even the empty sum makes sure the finished table gets t.n input pins, including
    // when the function is constant or ignores some inputs.
    f->expand_vars(static_cast<unsigned short>(t.n));
    for (std::size_t a = 0; a < t.f.size(); ++a) {
        if (!t.f[a])
            continue;
        // The product is 1 for exactly one assignment: with two inputs, a = 2 gives ~x0 * x1. The
        // work grows as 2^n times n, which suits the small tables used here.
        MM_BDD_FUNC* m = constant(true);
        m->expand_vars(static_cast<unsigned short>(t.n));
        for (int k = 0; k < t.n; ++k) {
            MM_BDD_FUNC* lit = var(k);
            lit->expand_vars(static_cast<unsigned short>(t.n));
            if (!((a >> k) & 1))
                lit->complement();
            m = op(8, m, lit);
        }
        f = op(14, f, m);
    }
    return f;
}

// The table of a decision diagram over n variables.
TT_REF table_of(const MM_BDD_FUNC* g, int n) {
    TT_REF t{std::vector<bool>(std::size_t{1} << n), n};
    for (std::size_t a = 0; a < t.f.size(); ++a) {
        const MM_BDD_NODE* x = g->get_top();
        // Follows one path down the diagram, taking the if-child where the tested input is 1.
        // Inputs that the path never tests do not influence this entry.
        while (!x->is_terminal())
            x = (a >> x->get_idx()) & 1 ? x->get_if_child() : x->get_else_child();
        t.f[a] = x->is_one();
    }
    return t;
}

// What simulating a look-up table of that table finds.
struct LUT_MARKS {
    // The defaults describe a table that is neither constant nor floating and is no buffer or
    // inverter; the reference changes only what it finds to differ.
    std::string out = "01";
    std::string constant;
    int bufinv = -1;
    bool inv = false;
    std::string redundant;
    TT_REF folded; // the table with the merges and constants
};

LUT_MARKS reference_simulation(TT_REF t, const std::vector<MM_SIG*>& on, bool locked,
                               bool observed) {
    const int n = t.n;
    LUT_MARKS m;
    // With an unobserved output all inputs are redundant from the start, and nothing below turns
    // an 'r' back into '-'.
    m.redundant.assign(n, observed ? '-' : 'r');
    // Assumed until an input is found that drives the output. Unconnected inputs are skipped, so a
    // table that depends on nothing else floats.
    bool all_z = true;
    for (int i = 0; i < n; ++i) {
        MM_SIG* s = on[i];
        if (!s)
            continue;
        // A locked table is neither merged nor folded. A connected input that matters counts as
        // driving, even if its signal is stuck at Z.
        if (locked) {
            all_z = all_z && !t.depends(i);
            continue;
        }
        // Every later input on the same signal is replaced by this one. The later input then no
        // longer matters, so its own turn cannot change the result.
        for (int j = i + 1; j < n; ++j)
            if (on[j] == s)
                t.substitute(j, i, 0);
        // A signal stuck at a constant that is never 0 must be 1, which gives the value to fold
        // in.
        if (!s->no_constant_propagate() && (s->is_stuck_at_0() || s->is_stuck_at_1()))
            t.substitute(i, -1, s->is_never_0() ? 1 : 0);
        // The dependence is read after folding this input but before folding later ones, so order
        // counts. In mux(0, 1, 2) with x0 = 1, only x1 on Z is left and the output floats. In
        // mux(1, 0, 2) with x1 = 0, x0 was looked at before the constant and still counts as
        // driving, although the result is x2 on Z.
        if (t.depends(i) && !s->is_stuck_at_Z())
            all_z = false;
    }
    // A locked constant table passes all three branches and keeps "01", with no constant reported.
    const bool zero = t.all(false), one = t.all(true);
    if (zero && !locked)
        m.out = m.constant = "0";
    else if (one && !locked)
        m.out = m.constant = "1";
    else if (!zero && !one && all_z)
        m.out = "Z";
    // This overrides the exemption for constants and unconnected inputs: behind a floating output
    // every input is redundant.
    if (m.out == "Z")
        m.redundant.assign(n, 'r');
    // Taken from the table after merging and folding, so a gate reduced to one input counts. A
    // floating table can still be a buffer, as with a single unconnected input.
    const int buf = t.literal(false), inv = t.literal(true);
    if (!locked && (buf >= 0 || inv >= 0)) {
        m.bufinv = buf >= 0 ? buf : inv;
        m.inv = buf < 0;
    }
    // Judged on the folded table, so the second input on a shared signal becomes 'r'. Inputs that
    // are locked, unconnected or stuck at 0 or 1 get no mark here.
    for (int i = 0; i < n; ++i)
        if (!locked && on[i] && !on[i]->is_stuck_at_0() && !on[i]->is_stuck_at_1() && !t.depends(i))
            m.redundant[i] = 'r';
    m.folded = t;
    return m;
}

// The reference walks the inputs one by one on truth tables; the simulation reads each
// input a fixed number of times. Each run is checked against the function it starts
// from: folding in the first run may change what the second finds.
TEST(LutSimulate, RandomTablesAndInputsMatchAStepByStepReference) {
    // "01" is listed twice so that ordinary signals are drawn more often than any one special
    // kind.
    static const char* const values[] = {"01", "01", "0", "1", "Z", "0Z", "1Z", "01Z"};
    // The seed decides everything in a round. mt19937 is fixed by the C++ standard and no library
    // distribution is used, so a reported seed gives the same case on every platform.
    for (unsigned seed = 1; seed <= 600; ++seed) {
        std::mt19937 rng(seed);
        const int n = 1 + static_cast<int>(rng() % 5);
        TT_REF table{std::vector<bool>(std::size_t{1} << n), n};
        const unsigned shape = rng() % 4; // a random table, AND, OR or XOR of every input
        for (std::size_t a = 0; a < table.f.size(); ++a) {
            // With every bit set the count equals n, which is the AND case; above 0 is OR and odd
            // is XOR.
            const int ones = __builtin_popcount(static_cast<unsigned>(a));
            table.f[a] = shape == 0   ? rng() % 2 != 0
                         : shape == 1 ? ones == n
                         : shape == 2 ? ones > 0
                                      : ones % 2 != 0;
        }
        // The three moduli have no common factor, so the switches also occur together: seed 33 is
        // locked without folding, and seed 429 is unobserved as well.
        const bool fold = seed % 3 != 0;
        const bool locked = seed % 11 == 0;
        const bool observed = seed % 13 != 0;

        LutFixture fx;
        MM_FRAG* f = fx.lut("l", bdd_of(table));
        if (locked)
            fx.lut_of(f)->set_locked_pins();
        std::vector<MM_SIG*> sigs;
        // Gives 1 to n + 1 signals, so some rounds force inputs to share a signal and others leave
        // signals unused.
        const int num_sigs = 1 + static_cast<int>(rng() % static_cast<unsigned>(n + 1));
        for (int k = 0; k < num_sigs; ++k) {
            MM_SIG* s = fx.valued(("s" + std::to_string(k)).c_str(), values[rng() % 8]);
            if (rng() % 5 == 0)
                fx.nug->get_nugget(s)->set_no_constant_propagate();
            sigs.push_back(s);
        }
        std::vector<MM_SIG*> on(n, nullptr);
        // About one input in eight stays unconnected and keeps its null entry, which the reference
        // reads as "no signal".
        for (int i = 0; i < n; ++i)
            if (rng() % 8 != 0)
                fx.connect(fx.in(f, i), on[i] = sigs[rng() % sigs.size()]);
        MM_SIG* out = fx.sig("out");
        fx.nug->get_nugget(out)->set_redundant(observed ? 0 : 1);
        fx.connect(fx.out(f), out);

        // The switch is static and applies to all tables, so it has to be restored at the end of
        // the round.
        MM_LUT_NUGGET::set_fold_constants(fold ? 1 : 0);
        for (int run = 0; run < 2; ++run) {
            // The expectation must be computed before simulating, because the simulation may
            // rewrite the function it is read from.
            const LUT_MARKS want =
                reference_simulation(table_of(fx.lut_of(f)->get_func(), n), on, locked, observed);
            fx.nug->simulate_frag(f);
            const std::string where =
                "seed " + std::to_string(seed) + " run " + std::to_string(run);
            EXPECT_EQ(LutFixture::pin_flags(fx.nug, fx.out(f)), want.out) << where;
            EXPECT_EQ(std::string(f->is_0() ? "0" : "") + (f->is_1() ? "1" : ""), want.constant)
                << where;
            EXPECT_EQ(f->get_bufinv_in_pin(), want.bufinv < 0 ? nullptr : fx.in(f, want.bufinv))
                << where;
            EXPECT_EQ(f->is_inv(), want.inv) << where;
            std::string got;
            for (int i = 0; i < n; ++i)
                got += fx.in(f, i)->is_redundant() ? 'r' : '-';
            EXPECT_EQ(got, want.redundant) << where;
            // Only an unlocked table with folding switched on stores the reduced function, so only
            // then must it equal the reference's folded table.
            if (fold && !locked) {
                EXPECT_EQ(table_of(fx.lut_of(f)->get_func(), n).f, want.folded.f) << where;
            }
        }
        // Tests that run later in this process, such as the wide gate below, expect folding to be
        // on.
        MM_LUT_NUGGET::set_fold_constants(1);
    }
}

// A gate of a thousand inputs, two on each signal: the second of each pair is merged
// away, a constant 1 is absorbed, and a constant 0 makes the gate 0.
TEST(LutSimulate, WideAndMergesPairsAndFoldsConstants) {
    // A truth table of 2^1000 entries is impossible, so the expected marks are written out here
    // and the reference is not used.
    const int n = 1000;
    LutFixture fx;
    MM_BDD_FUNC* g = var(0);
    g->expand_vars(n);
    for (int i = 1; i < n; ++i) {
        MM_BDD_FUNC* lit = var(i);
        lit->expand_vars(n);
        g = op(8, g, lit);
    }
    MM_FRAG* f = fx.lut("l", g);
    std::vector<MM_SIG*> sigs;
    // Signal 0 is the constant 1; the other 499 may be 0 or 1.
    for (int k = 0; k < n / 2; ++k)
        sigs.push_back(fx.valued(("s" + std::to_string(k)).c_str(), k == 0 ? "1" : "01"));
    for (int i = 0; i < n; ++i)
        fx.connect(fx.in(f, i), sigs[static_cast<std::size_t>(i / 2)]);
    MM_SIG* out = fx.sig("out");
    fx.nug->get_nugget(out)->set_redundant(0);
    fx.connect(fx.out(f), out);

    auto marks = [&] {
        std::string t;
        for (int i = 0; i < n; ++i)
            t += fx.in(f, i)->is_redundant() ? 'r' : '-';
        return t;
    };
    // Inputs 0 and 1 sit on the constant and therefore keep '-'. In each later pair the first
    // input stays and the second is merged into it.
    std::string pairs = "--";
    for (int k = 1; k < n / 2; ++k)
        pairs += "-r";
    fx.nug->simulate_frag(f);
    EXPECT_EQ(LutFixture::pin_flags(fx.nug, fx.out(f)), "01");
    EXPECT_EQ(f->get_bufinv_in_pin(), nullptr);
    EXPECT_EQ(marks(), pairs);
    // This looks at the stored function, not at the pin marks: inputs 0 and 1 are folded away and
    // every odd input is merged, so 499 inputs still matter.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(fx.lut_of(f)->is_var_redundant(static_cast<unsigned short>(i)),
                  i < 2 || i % 2 != 0)
            << i;

    // The signal could already never be Z, so ruling out 1 leaves it stuck at 0. It feeds inputs
    // 14 and 15.
    fx.nug->get_nugget(sigs[7])->set_never_1(1);
    // The second run starts from the function already reduced by the first, and the single
    // constant 0 now decides the whole AND.
    fx.nug->simulate_frag(f);
    EXPECT_TRUE(f->is_0());
    // Nothing matters to a gate that is 0, so every input is redundant except those on the two
    // constant signals.
    std::string stuck(n, 'r');
    stuck.replace(0, 2, "--");
    stuck.replace(14, 2, "--"); // the inputs on the constant 0
    EXPECT_EQ(marks(), stuck);
}

} // namespace

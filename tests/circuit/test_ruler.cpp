/*
 * Checks frags whose behaviour comes from a model's rule table. The tests build a model, place a
 * cell of it in a fixture circuit, give its input signals may-values, simulate the frag and read
 * back the output values, the input redundancy and the constant or buffer marks. An input rule
 * lists one pattern per input, then one action per input, then one result per output: with "0 *
 * * X   0", a 0 on the first input makes the second redundant and the output 0. Rules are tried in
 * order, so a table normally ends with a rule that matches everything.
 */
#include <gtest/gtest.h>

#include <string>

#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmruler.h"
#include "basmmsignug.h"
#include "model_fixture.h"

using ::testing::ExitedWithCode;

namespace {

// The may-values of an output pin as text: "0", "1", "Z", "01" or "?" for others.
std::string out_values(MM_PIN* pin) {
    // The three fixed values are asked for first, so "01" is returned only for a pin that is none
    // of them.
    if (pin->is_always_0())
        return "0";
    if (pin->is_always_1())
        return "1";
    if (pin->is_always_Z())
        return "Z";
    if (pin->is_either_0_or_1())
        return "01";
    return "?";
}

} // namespace

TEST(RuleFrag, AnswersFromItsModel) {
    ModelFixture t;
    auto* m = new MM_MODEL("IOCELL", 3, 1, 0);
    m->add_in_name("T", 1);
    // The bidirectional pin is one model pin but two frag pins, the input SNK and the output SRC.
    // The three model pins T, PAD and O therefore give the frag two inputs (T, SNK) and two
    // outputs (SRC, O).
    m->add_bi_pin("SNK", "SRC", "PAD", 0);
    m->add_out_name("O", 0);
    m->set_constant_stopper();
    MM_FRAG* f = t.cell("F", m);
    EXPECT_EQ(m->get_num_nuggets(), 1);
    EXPECT_STREQ(f->get_nugget_type(), "RULE");
    EXPECT_EQ(f->get_model_type(), m->get_type());
    ASSERT_EQ(f->get_num_in_pins(), 2);
    ASSERT_EQ(f->get_num_out_pins(), 2);
    EXPECT_STREQ(t.in(f, 1)->get_name(), "SNK");
    EXPECT_STREQ(t.out(f, 0)->get_name(), "SRC");
    EXPECT_EQ(f->get_num_lnm_pins(), 3);
    EXPECT_STREQ(f->get_lnm_pinname(1), "PAD");
    EXPECT_EQ(f->get_lnm_pintype(0), Qdm_Pin::PIN_INPUT);
    EXPECT_EQ(f->get_lnm_pintype(1), Qdm_Pin::PIN_BIDIR);
    EXPECT_EQ(f->get_lnm_pintype(2), Qdm_Pin::PIN_OUTPUT);
    // Frag pin indexes and model pin indexes differ because of the split: input 1 is SNK, which
    // belongs to PAD at 1, while output 1 is O at 2.
    EXPECT_EQ(f->get_in_pin_lnm_pinidx(1), 1);
    EXPECT_EQ(f->get_out_pin_lnm_pinidx(1), 2);
    EXPECT_TRUE(f->may_have_two_sided_pins());
    EXPECT_TRUE(f->drives_weak_0());
    EXPECT_FALSE(f->drives_weak_1());
    EXPECT_EQ(t.fn(f)->get_model(), m);
    EXPECT_TRUE(t.fn(f)->constant_stopper());
    EXPECT_FALSE(f->can_boot_cycle());
    EXPECT_EQ(t.fn(f)->get_equiv_func(), nullptr);
    EXPECT_FALSE(f->is_reduced());
    // The model counts its live nuggets. The cell above holds the first, so creating and deleting
    // a second moves the count from 1 to 2 and back.
    auto* loose = new MM_RULE_NUGGET(m);
    EXPECT_EQ(m->get_num_nuggets(), 2);
    delete loose;
    EXPECT_EQ(m->get_num_nuggets(), 1);
}

TEST(RuleFrag, BufferAndInverterTable) {
    const Val inputs[] = {Val::Z, Val::V0, Val::V1, Val::Any};
    MM_MODEL* models[] = {make_model("BUF", {"EN", "I"}, {"O"}, {"* *   X *   BUF"}),
                          make_model("INV", {"EN", "I"}, {"O"}, {"* *   X *   INV"})};
    for (int inverter = 0; inverter < 2; ++inverter)
        for (int connected = 0; connected < 2; ++connected)
            for (Val v : inputs)
                for (int in_inv = 0; in_inv < 2; ++in_inv)
                    for (int out_inv = 0; out_inv < 2; ++out_inv) {
                        // An unconnected pin has no signal to carry a value, so it gets a single
                        // pass, under Z, whose expectations it shares. That makes five input
                        // states for each of the two models and four inversion settings, 40 cases
                        // in total.
                        if (!connected && v != Val::Z)
                            continue;
                        ModelFixture t;
                        MM_FRAG* f = t.cell("F", models[inverter]);
                        t.connect(t.in(f, 0), t.valued("en", Val::Any));
                        if (connected)
                            t.connect(t.in(f, 1), t.valued("s", v));
                        if (in_inv)
                            t.invert(t.in(f, 1));
                        if (out_inv)
                            t.invert(t.out(f));
                        t.simulate(f);

                        std::string what = "inverter " + std::to_string(inverter) + " connected " +
                                           std::to_string(connected) + " value " +
                                           std::to_string(int(v)) + " in_inv " +
                                           std::to_string(in_inv) + " out_inv " +
                                           std::to_string(out_inv);
                        // A floating input stays Z whatever the inversions are, and the frag
                        // counts neither as a constant nor as a buffer.
                        if (v == Val::Z) {
                            EXPECT_EQ(out_values(t.out(f)), "Z") << what;
                            EXPECT_FALSE(f->is_0_or_1()) << what;
                            EXPECT_FALSE(f->is_buf_or_inv()) << what;
                        } else if (v == Val::Any) {
                            EXPECT_EQ(out_values(t.out(f)), "01") << what;
                            EXPECT_EQ(f->get_bufinv_in_pin(), t.in(f, 1)) << what;
                            // Each inversion flips the sense, the one on the output pin included.
                            // An INV with an inverted input pin and a plain output gives 1 ^ 1 ^ 0
                            // = 0, so the frag counts as a buffer.
                            EXPECT_EQ(bool(f->is_inv()), bool(inverter ^ in_inv ^ out_inv)) << what;
                            EXPECT_FALSE(f->is_0_or_1()) << what;
                        } else {
                            // Unlike the buffer sense, a constant leaves out_inv out: the pin
                            // values and the marks are those before the output pin's inversion. An
                            // INV fed with 1 through a plain input gives 1 ^ 1 ^ 0 = 0, hence "0"
                            // for either out_inv.
                            bool one = (v == Val::V1) ^ inverter ^ in_inv;
                            EXPECT_EQ(out_values(t.out(f)), one ? "1" : "0") << what;
                            EXPECT_EQ(bool(f->is_1()), one) << what;
                            EXPECT_EQ(bool(f->is_0()), !one) << what;
                            EXPECT_FALSE(f->is_buf_or_inv()) << what;
                            EXPECT_FALSE(f->is_inv()) << what;
                        }
                        // The enable input is unobserved; the passed input stays observed.
                        EXPECT_TRUE(t.in(f, 0)->is_redundant()) << what;
                        EXPECT_FALSE(t.in(f, 1)->is_redundant()) << what;
                    }
}

// A frag is on the circuit's buffer/inverter list only while a buffer or
// inverter rule passes its input.
TEST(RuleFrag, LeavesTheBufferListWhenAnotherRuleMatches) {
    ModelFixture t;
    MM_MODEL* m = make_model("BUFE", {"EN", "I"}, {"O"}, {"1 *   X *   BUF", "* *   * *   01"});
    MM_FRAG* f = t.cell("F", m);
    MM_SIG* en = t.valued("en", Val::V1);
    t.connect(t.in(f, 0), en);
    t.connect(t.in(f, 1), t.valued("i", Val::Any));
    // With the output pin inverted, the BUF rule has to report an inverter.
    t.invert(t.out(f));
    t.nug->simulate_frag(f);
    EXPECT_EQ(f->get_bufinv_in_pin(), t.in(f, 1));
    EXPECT_TRUE(f->is_inv());
    EXPECT_EQ(t.cct->get_num_bufinvs(), 1);

    // EN may now be 0 as well, so the pattern 1 no longer matches and the second rule applies. The
    // output reads "01" under both rules, so it is the marks and the list count that show the
    // change.
    t.set_value(en, Val::Any);
    t.nug->simulate_frag(f);
    EXPECT_FALSE(f->is_buf_or_inv());
    EXPECT_FALSE(f->is_inv());
    EXPECT_EQ(t.cct->get_num_bufinvs(), 0);
    EXPECT_EQ(out_values(t.out(f)), "01");
}

TEST(RuleFrag, ConstantRuleSparesConstantAndUnconnectedInputs) {
    ModelFixture t;
    // The rule marks every input X and has a constant output. A is constant and B is unconnected,
    // so only C ends up redundant.
    MM_MODEL* m = make_model("K", {"A", "B", "C"}, {"O"}, {"* * *   X X X   1"});
    MM_FRAG* f = t.cell("F", m);
    t.connect(t.in(f, 0), t.valued("zero", Val::V0));
    t.connect(t.in(f, 2), t.valued("any", Val::Any));
    t.simulate(f);
    EXPECT_TRUE(f->is_1());
    EXPECT_FALSE(f->is_0());
    EXPECT_EQ(out_values(t.out(f)), "1");
    EXPECT_FALSE(t.in(f, 0)->is_redundant());
    EXPECT_FALSE(t.in(f, 1)->is_redundant());
    EXPECT_TRUE(t.in(f, 2)->is_redundant());

    // A rule whose output is not constant spares nothing.
    MM_MODEL* any = make_model("K01", {"A"}, {"O"}, {"*   X   01"});
    MM_FRAG* g = t.cell("G", any);
    // This is the same constant signal that kept A observed above. Only the rule's output differs,
    // and that is enough to make the input redundant.
    t.connect(t.in(g, 0), t.nug->find_create_sig_by_name("zero"));
    t.simulate(g);
    EXPECT_TRUE(t.in(g, 0)->is_redundant());
    EXPECT_FALSE(g->is_0_or_1());
}

TEST(RuleFrag, FirstMatchingRuleWinsAndTheDefaultIsNotReduced) {
    ModelFixture t;
    MM_MODEL* m =
        make_model("AND2", {"A", "B"}, {"O"}, {"0 *   * X   0", "* 0   X *   0", "* *   * *   01"});
    MM_FRAG* f = t.cell("F", m);
    MM_SIG* a = t.valued("a", Val::Any);
    MM_SIG* b = t.valued("b", Val::Any);
    t.connect(t.in(f, 0), a);
    t.connect(t.in(f, 1), b);
    // The last case shows that the table decides, not the logic the name suggests: with both
    // inputs 1 no specific rule fits, so the default's "01" stands instead of a 1.
    const struct {
        Val a, b;
        bool a_redundant, b_redundant, reduced;
        const char* out;
    } cases[] = {{Val::Any, Val::Any, false, false, false, "01"},
                 {Val::V0, Val::Any, false, true, true, "0"},
                 {Val::Any, Val::V0, true, false, true, "0"},
                 // The constant rule spares B, which is constant itself.
                 {Val::V0, Val::V0, false, false, true, "0"},
                 {Val::V1, Val::V1, false, false, false, "01"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        // The same frag is used for all cases, so each simulation must also undo the marks of the
        // one before: the second case makes B redundant and the third expects it observed again.
        t.set_value(a, c.a);
        t.set_value(b, c.b);
        t.simulate(f);
        EXPECT_EQ(bool(t.in(f, 0)->is_redundant()), c.a_redundant);
        EXPECT_EQ(bool(t.in(f, 1)->is_redundant()), c.b_redundant);
        EXPECT_EQ(bool(f->is_reduced()), c.reduced);
        EXPECT_EQ(out_values(t.out(f)), c.out);
        // Not every input action is X, so the constant output sets no mark.
        EXPECT_FALSE(f->is_0_or_1());
    }
}

TEST(RuleFrag, NoMatchingInputRuleIsFatal) {
    ModelFixture t;
    MM_MODEL* m = make_model("ONLY0", {"A"}, {"O"}, {"0   *   1"});
    MM_FRAG* f = t.cell("F", m);
    // The only rule wants a sure 0, and a signal that may also be 1 does not match it.
    t.connect(t.in(f, 0), t.valued("a", Val::Any));
    EXPECT_TRUE(f->is_reduced());
    EXPECT_EXIT(t.simulate(f), ExitedWithCode(3), "Missing default in rule!");
}

TEST(RuleFrag, BootCycleWidensTheOutputsOfADrivenFrag) {
    ModelFixture t;
    auto* m = new MM_MODEL("BOOT", 2, 0, 0);
    m->set_boot_cycle();
    m->add_in_name("D", 0);
    m->add_out_name("Q", 0);
    auto* r = new MM_IN_RULE(m);
    r->read("*   X   0");
    m->add_in_rule(r);
    MM_FRAG* f = t.cell("F", m);
    EXPECT_TRUE(f->can_boot_cycle());

    // This switch is static and so shared by all circuits. It has to be set back to 0 before the
    // test ends, or later tests would simulate with it on.
    MM_CCT_NUGGET::set_boot_all_cycles(1);
    t.simulate(f);
    EXPECT_EQ(out_values(t.out(f)), "0") << "unconnected inputs change nothing";
    // Connecting an input is what makes the boot cycle count: the rule still says 0, but the
    // output is widened to "01".
    t.connect(t.in(f, 0), t.valued("d", Val::V1));
    t.simulate(f);
    EXPECT_EQ(out_values(t.out(f)), "01");
    EXPECT_TRUE(f->is_0()) << "the rule's constant mark stays";
    MM_CCT_NUGGET::set_boot_all_cycles(0);
    t.simulate(f);
    EXPECT_EQ(out_values(t.out(f)), "0");
}

TEST(RuleFrag, OutputRulesApplyWithoutInputRules) {
    ModelFixture t;
    MM_MODEL* m = make_model("OR2", {"A", "B"}, {"O"});
    // An output rule starts with the output patterns, followed by the input actions. This one
    // makes A redundant when the output is unobserved and leaves B alone.
    auto* out_rule = new MM_OUT_RULE(m);
    out_rule->read("X   X *");
    m->add_out_rule(out_rule);
    MM_FRAG* f = t.cell("F", m);
    // Marks are planted by hand to see which ones a simulation resets: the constant mark goes,
    // while the redundancy of B stays because no rule writes it.
    t.fn(f)->set_1(1);
    t.in(f, 1)->set_redundant(t.fn(f), 1);

    t.simulate(f);
    EXPECT_FALSE(f->is_1()) << "the marks are cleared";
    EXPECT_TRUE(t.in(f, 0)->is_redundant()) << "an unconnected output is unobserved";
    EXPECT_TRUE(t.in(f, 1)->is_redundant()) << "other inputs keep their redundancy";
    EXPECT_FALSE(f->is_reduced());

    MM_SIG* o = t.sig("o");
    t.connect(t.out(f), o);
    // The rule only ever sets this mark, so the one left by the first simulation is cleared by
    // hand. Otherwise the check below could not tell a rule that did not match from one that did.
    t.in(f, 0)->set_redundant(t.fn(f), 0);
    t.nug->get_nugget(o)->set_redundant(0);
    t.simulate(f);
    EXPECT_FALSE(t.in(f, 0)->is_redundant()) << "an observed output matches no X pattern";
    t.nug->get_nugget(o)->set_redundant(1);
    t.simulate(f);
    EXPECT_TRUE(t.in(f, 0)->is_redundant());
}

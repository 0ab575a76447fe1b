/*
 * Exercises the input and output rules of a model: parsing their text, writing it back, building
 * rules through setters, and matching them against the pins of a frag. The small models fix how
 * many columns a rule has. An input rule lists input patterns, input actions and output actions;
 * an output rule lists output patterns and input actions. Text passes through a plain string form
 * and through a token form wrapped in a keyword and parentheses. The last two tests capture a
 * frag's pin states into the model before looking at patterns, so a capture has to follow each
 * change to the pins.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "basmmmodel.h"
#include "basmmnug.h"
#include "basmmrule.h"
#include "basmmsignug.h"
#include "basmmtoken.h"
#include "model_fixture.h"
#include "ut/ut_strobj.h"

using ::testing::ExitedWithCode;

namespace {

// Inputs A, B, C; outputs Q, P.
MM_MODEL* model3() {
    // The 5 equals the number of names added below, three inputs and two outputs. The order of the
    // calls fixes the columns, so A is input 0 and P is output 1.
    auto* m = new MM_MODEL("M3", 5, 0, 0);
    m->add_in_name("A", 0);
    m->add_in_name("B", 0);
    m->add_in_name("C", 0);
    m->add_out_name("Q", 0);
    m->add_out_name("P", 0);
    return m;
}

// Inputs A and B, output Q.
MM_MODEL* model2() {
    auto* m = new MM_MODEL("M2", 3, 0, 0);
    m->add_in_name("A", 0);
    m->add_in_name("B", 0);
    m->add_out_name("Q", 0);
    return m;
}

std::string string_form(MM_MODEL* m, const MM_IN_RULE* r) {
    UT_STROBJ out;
    r->write(m, &out);
    return out.get_text();
}

std::string string_form(MM_MODEL* m, const MM_OUT_RULE* r) {
    UT_STROBJ out;
    r->write(m, &out);
    return out.get_text();
}

// Works for both rule types, since each has a write that takes a token stream. The stream writes
// into out, which must therefore outlive it.
template <class Rule> std::string token_form(MM_MODEL* m, const Rule* r) {
    UT_STROBJ out;
    MM_TOKEN_STREAM ts(&out);
    r->write(m, &ts);
    return out.get_text();
}

// The rule is parsed but not added to the model, so it is still unlocked and the caller decides
// whether to add or delete it.
MM_IN_RULE* in_rule(MM_MODEL* m, const char* text) {
    auto* r = new MM_IN_RULE(m);
    r->read(text);
    return r;
}

} // namespace

TEST(Rule, InputRulesRoundTripInBothForms) {
    MM_MODEL* m = model3();
    // Every pattern code, every action token, buffer and inverter.
    const char* texts[] = {"* 0 1   X * X   01 Z ",      "Z = A ! A   * X X   01Z 0 ",
                           "* * *   X * X   BUF BUF ",   "0 1 Z   X X *   INV INV ",
                           "* ! C =  B   * * *   1 0Z ", "* * *   * * *   1Z 01 "};
    // Only the fifth text changes on the way through: the doubled space after its = sign is
    // written back as one. The others are already in the form the writer produces.
    const char* canonical[] = {texts[0], texts[1], texts[2], texts[3], "* ! C = B   * * *   1 0Z ",
                               texts[5]};
    for (int i = 0; i < 6; ++i) {
        MM_IN_RULE* r = in_rule(m, texts[i]);
        // Adding the rule locks it, so it has to be read first.
        m->add_in_rule(r);
        EXPECT_TRUE(r->is_locked());
        EXPECT_EQ(string_form(m, r), canonical[i]);

        std::string tokens = token_form(m, r);
        // The token form is the string form between "MM_IN_RULE( " and ") ", which lets one
        // expected text serve both.
        EXPECT_EQ(tokens, std::string("MM_IN_RULE( ") + canonical[i] + ") ");
        MM_TOKEN_STREAM ts(tokens.c_str());
        MM_IN_RULE* back = MM_IN_RULE::read(m, &ts);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(string_form(m, back), canonical[i]);
        EXPECT_EQ(back->is_buffer(), r->is_buffer());
        EXPECT_EQ(back->is_inverter(), r->is_inverter());
        EXPECT_EQ(back->get_bufinv_idx(), r->get_bufinv_idx());
        // The copy was not added to the model, so it is deleted here.
        delete back;
    }
    // Rule 1 starts with "Z = A ! A": B must equal A and C must be its opposite, so both refer to
    // input 0.
    const MM_IN_RULE* shared = m->get_in_rule(1);
    EXPECT_EQ(shared->get_in_pattern(1), MM_PAT_SAME);
    EXPECT_EQ(shared->get_in_pattern(2), MM_PAT_OPPOSITE);
    EXPECT_EQ(shared->get_shared_idx(1), 0);
    // Input 0 has the plain pattern Z and also reports 0, so the index means something only when
    // the pattern is a shared one.
    EXPECT_EQ(shared->get_shared_idx(0), 0);
    // The input actions of rule 3 are "X X *". The one input marked * is the one the inverter
    // follows, hence index 2; rule 2 has "X * X" and gives 1.
    const MM_IN_RULE* inv = m->get_in_rule(3);
    EXPECT_TRUE(inv->is_inverter());
    EXPECT_FALSE(inv->is_buffer());
    EXPECT_EQ(inv->get_bufinv_idx(), 2);
    EXPECT_EQ(m->get_in_rule(2)->get_bufinv_idx(), 1);
}

TEST(Rule, OutputRulesRoundTripInBothForms) {
    MM_MODEL* m = model3();
    // Two output patterns come first, then three input actions, matching the two outputs and three
    // inputs of the model.
    for (const char* text : {"X *   * X X ", "* *   * * * ", "X X   X X X "}) {
        auto* r = new MM_OUT_RULE(m);
        r->read(text);
        m->add_out_rule(r);
        EXPECT_EQ(string_form(m, r), text);
        std::string tokens = token_form(m, r);
        EXPECT_EQ(tokens, std::string("MM_OUT_RULE( ") + text + ") ");
        MM_TOKEN_STREAM ts(tokens.c_str());
        MM_OUT_RULE* back = MM_OUT_RULE::read(m, &ts);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(string_form(m, back), text);
        delete back;
    }
}

TEST(Rule, StringFormSpacingAndIgnoredTail) {
    MM_MODEL* m = model2();
    MM_IN_RULE r(m);
    // Spaces, tabs and newlines all separate tokens. Reading ends once the single output action of
    // this model is filled, so the words after the 1 are not looked at.
    r.read("  0\n= A\t*  X 1 and whatever follows");
    EXPECT_EQ(string_form(m, &r), "0 = A   * X   1 ");
    // The action 1 rules out the two other values, 0 and Z.
    EXPECT_EQ(r.get_out_action(0), MM_NEVER_0 | MM_NEVER_Z);

    // A token form reader leaves a different block alone.
    MM_TOKEN_STREAM ts("MM_OUT_RULE( ) END");
    EXPECT_EQ(MM_IN_RULE::read(m, &ts), nullptr);
    MM_TOKEN_STREAM end("END");
    EXPECT_EQ(MM_OUT_RULE::read(m, &end), nullptr);
    // The refused read consumed nothing, so another reader can still pick up the block from its
    // keyword.
    EXPECT_TRUE(ts.peek_is_match("MM_OUT_RULE("));
}

TEST(Rule, ActionTokensGiveTheirBits) {
    // A token lists the values an output may take, while the stored bits name those it cannot
    // take. So "01" sets only the bit for Z, and "01Z" sets none.
    const struct {
        const char* token;
        bool never_0, never_1, never_Z;
    } actions[] = {{"0", false, true, true},    {"1", true, false, true},
                   {"Z", true, true, false},    {"01", false, false, true},
                   {"0Z", false, true, false},  {"1Z", true, false, false},
                   {"01Z", false, false, false}};
    MM_MODEL* m = model2();
    for (const auto& a : actions) {
        MM_IN_RULE* r = in_rule(m, (std::string("* *   * *   ") + a.token).c_str());
        char action = r->get_out_action(0);
        EXPECT_EQ(bool(MM_IN_RULE::is_never_0(action)), a.never_0) << a.token;
        EXPECT_EQ(bool(MM_IN_RULE::is_never_1(action)), a.never_1) << a.token;
        EXPECT_EQ(bool(MM_IN_RULE::is_never_Z(action)), a.never_Z) << a.token;
        delete r;
    }
}

TEST(Rule, BuildersByName) {
    MM_MODEL* m = model2();
    // Each builder runs on a fresh rule, and the first row shows what that holds: any input
    // pattern, all inputs observed and any output. The other rows differ from it only where a
    // setter acted; set_buffer("B"), for example, marks A with X and leaves B as *.
    const struct {
        std::function<void(MM_IN_RULE*)> build;
        const char* text;
    } cases[] = {
        {[](MM_IN_RULE*) {}, "* *   * *   01Z "},
        {[](MM_IN_RULE* r) { r->set_constant_0(); }, "* *   X X   0 "},
        {[](MM_IN_RULE* r) { r->set_constant_1(); }, "* *   X X   1 "},
        {[](MM_IN_RULE* r) { r->set_constant_Z(); }, "* *   X X   Z "},
        {[](MM_IN_RULE* r) { r->set_all_outputs_Z(); }, "* *   X X   Z "},
        {[](MM_IN_RULE* r) { r->set_sink_source(); }, "* *   * *   01 "},
        {[](MM_IN_RULE* r) { r->set_buffer("B"); }, "* *   X *   BUF "},
        {[](MM_IN_RULE* r) { r->set_inverter("A"); }, "* *   * X   INV "},
        {[](MM_IN_RULE* r) {
             r->set_in_pattern_stuck_0("A");
             r->set_in_pattern_stuck_Z("B");
             r->set_in_action_redundant("B");
             // The three flags mean never 0, never 1 and never Z, in that order. Setting only the
             // first leaves 1 and Z possible, written "1Z".
             r->set_out_action("Q", 1, 0, 0);
         },
         "0 Z   * X   1Z "},
        {[](MM_IN_RULE* r) {
             r->set_in_pattern_stuck_1("A");
             // The last argument asks for the opposite value, so B is written as "! A"; with 0 it
             // would be "= A".
             r->set_in_pattern_shared("B", "A", 1);
         },
         "1 ! A   * *   01Z "},
    };
    for (const auto& c : cases) {
        auto* r = new MM_IN_RULE(m);
        c.build(r);
        EXPECT_EQ(string_form(m, r), c.text);
        delete r;
    }
    MM_OUT_RULE out(m);
    out.set_propagate();
    EXPECT_EQ(string_form(m, &out), "X   X X ");
    MM_OUT_RULE by_name(m);
    by_name.set_out_pattern_redundant("Q");
    by_name.set_in_action_redundant("B");
    // Only Q and B were marked redundant, so the column of A keeps its default *.
    EXPECT_EQ(string_form(m, &by_name), "X   * X ");
}

TEST(Rule, ParseErrors) {
    // The messages are regular expressions, so dots and the parenthesis are escaped. Tokens have
    // to match exactly: "10" is refused although "01" is valid.
    const struct {
        const char* what;
        std::function<void()> run;
        const char* message;
    } cases[] = {
        {"pattern token", [] { in_rule(model2(), "* Q   * *   0"); }, "token does not match\\."},
        {"input action token", [] { in_rule(model2(), "* *   * Y   0"); }, "Can't match token\\."},
        {"output action token", [] { in_rule(model2(), "* *   * *   10"); },
         "Token does not match\\."},
        {"shared name", [] { in_rule(model2(), "* = D   * *   0"); },
         "Cannot find correct type\\."},
        {"text ends early", [] { in_rule(model2(), "* *   *"); },
         "found EOF while peeking at next token\\."},
        {"output pattern token", [] { (new MM_OUT_RULE(model2()))->read("Y   * *"); },
         "Can't match token\\."},
        {"token form without close",
         [] {
             // Two patterns, two input actions and one output action fill the rule for this model,
             // so the next token has to be the closing parenthesis and x is fatal.
             MM_TOKEN_STREAM ts("MM_IN_RULE( * * * * 01 x");
             MM_IN_RULE::read(model2(), &ts);
         },
         "expecting \\) token, found x\\."},
        {"BUF with two observed inputs", [] { in_rule(model2(), "* *   * *   BUF"); },
         "more than one buf/inv rule\\."},
        {"INV with no observed input", [] { in_rule(model2(), "* *   X X   INV"); },
         "no buf/inv rule\\."},
    };
    // The statement runs in a child process that exits, so the models and rules the rows allocate
    // do not pile up in the test program.
    for (const auto& c : cases)
        EXPECT_EXIT(c.run(), ExitedWithCode(3), c.message) << c.what;
}

TEST(Rule, BuilderAndWriterMisuse) {
    const struct {
        const char* what;
        std::function<void()> run;
        const char* message;
    } cases[] = {
        {"writing all three bits",
         [] {
             MM_MODEL* m = model2();
             auto* r = new MM_IN_RULE(m);
             // Ruling out all three values leaves none to write, and no token exists for that. The
             // cast selects the overload taking an index, because a bare 0 could also convert to
             // the name pointer.
             r->set_out_action(static_cast<unsigned short>(0), 1, 1, 1);
             string_form(m, r);
         },
         "invalid token to write\\."},
        {"writing an unknown pattern",
         [] {
             MM_MODEL* m = model2();
             auto* r = new MM_IN_RULE(m);
             // The setter accepts the unknown code 6; the error comes only when the rule is
             // written.
             r->set_in_pattern(0, 6);
             string_form(m, r);
         },
         "Unknown rule\\."},
        {"locked rule counts",
         [] {
             MM_MODEL* m = model2();
             auto* r = new MM_IN_RULE(m);
             m->add_in_rule(r);
             // Once a rule has been added to a model, asking it for its input count is fatal.
             r->get_num_in();
         },
         "rule has already been added to model\\."},
        {"rule added twice",
         [] {
             MM_MODEL* m = model2();
             auto* r = new MM_IN_RULE(m);
             m->add_in_rule(r);
             // The second call fails because the first already locked the rule, with the same
             // message as for a rule made for another model.
             m->add_in_rule(r);
         },
         "rule and model disagree\\."},
        {"rule of another model",
         [] {
             MM_MODEL* m = model2();
             // The rule was built for a model with two inputs and one output and is offered to one
             // with three and two.
             model3()->add_out_rule(new MM_OUT_RULE(m));
         },
         "rule and model disagree\\."},
        {"buffer by name on two outputs", [] { (new MM_IN_RULE(model3()))->set_buffer("A"); },
         "number of output > 1\\."},
        {"constant on two outputs", [] { (new MM_IN_RULE(model3()))->set_constant_1(); },
         "number of outputs > 1\\."},
        {"builder name", [] { (new MM_IN_RULE(model2()))->set_out_action("A", 0, 0, 1); },
         "Cannot find correct type\\."},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(c.run(), ExitedWithCode(3), c.message) << c.what;
}

TEST(Rule, CaptureTable) {
    ModelFixture t;
    // A reads 0 when unconnected; B has no dangle value.
    auto* d = new MM_MODEL("DANGLE", 3, 0, 0);
    d->add_in_name("A", 0);
    d->set_dangle_constant(0);
    d->add_in_name("B", 0);
    d->add_out_name("O", 0);
    // The frag's pins line up by position with the names added to the model, so pin 0 is A and pin
    // 1 is B.
    MM_FRAG* f = t.frag("F", {"A", "B"}, {"O"});
    // A signal stuck at Z is treated like no connection: both read as the dangle value if the pin
    // has one, else as Z. Inversion swaps 0 and 1, so "stuck at 0 with INV" is captured as 1.
    const struct {
        const char* what;
        int pin;
        bool connected;
        Val v;
        bool inv, no_prop;
        char code;
    } cases[] = {
        {"unconnected with dangle 0", 0, false, Val::Z, false, false, MM_VAL_0},
        {"unconnected without dangle", 1, false, Val::Z, false, false, MM_VAL_Z},
        {"stuck at Z with dangle", 0, true, Val::Z, false, false, MM_VAL_0},
        {"stuck at Z without dangle", 1, true, Val::Z, false, false, MM_VAL_Z},
        {"stuck at 0", 1, true, Val::V0, false, false, MM_VAL_0},
        {"stuck at 0 with INV", 1, true, Val::V0, true, false, MM_VAL_1},
        {"stuck at 1", 1, true, Val::V1, false, false, MM_VAL_1},
        {"stuck at 1 with INV", 1, true, Val::V1, true, false, MM_VAL_0},
        {"stuck at 1, no constant propagation", 1, true, Val::V1, false, true, MM_VAL_ANY},
        {"any value", 1, true, Val::Any, false, false, MM_VAL_ANY},
    };
    int n = 0;
    for (const auto& c : cases) {
        MM_PIN* pin = t.in(f, c.pin);
        if (c.connected) {
            // Earlier rows leave their signals in the circuit with only the pin taken off, so each
            // connected row needs a name of its own.
            MM_SIG* s = t.valued(("s" + std::to_string(n++)).c_str(), c.v);
            // With propagation off, the constant is hidden from the capture and the pin reads as
            // any value.
            if (c.no_prop)
                t.nug->get_nugget(s)->set_no_constant_propagate();
            t.connect(pin, s);
        }
        if (c.inv)
            t.invert(pin);
        d->capture_in_pins(f);
        EXPECT_EQ(d->get_in_pattern(c.pin), c.code) << c.what;
        // Only A can dangle, since B has no dangle value. This holds for A both when it is
        // unconnected and when its signal is stuck at Z.
        EXPECT_EQ(bool(d->is_dangling(c.pin)), c.pin == 0 && c.code == MM_VAL_0) << c.what;
        // Inverting a second time restores the pin, so the next row starts from an uninverted one.
        if (c.inv)
            t.invert(pin);
        if (c.connected)
            t.nug->disconnect(pin);
    }
}

TEST(Rule, SharedInputPatterns) {
    ModelFixture t;
    MM_MODEL* m = make_model("SH", {"A", "B"}, {"O"});
    // Both rules tie B to A and differ only in the last argument: 0 asks for equal values and 1
    // for opposite ones. They are matched directly and need not be added to the model.
    MM_IN_RULE same(m), opposite(m);
    same.set_in_pattern_shared("B", "A", 0);
    opposite.set_in_pattern_shared("B", "A", 1);
    MM_FRAG* f = t.frag("F", {"A", "B"}, {"O"});
    MM_SIG* s = t.valued("s", Val::Any);
    MM_SIG* other = t.valued("other", Val::Any);
    // What counts is whether the two inversions differ. Inverting both pins of one signal still
    // gives equal values, while inverting one gives opposite values. Two different signals match
    // neither rule, and neither do two unconnected pins, although both then have a null signal.
    const struct {
        const char* what;
        MM_SIG *a, *b;
        bool a_inv, b_inv, same, opposite;
    } cases[] = {
        {"one signal", s, s, false, false, true, false},
        {"one signal, both inverted", s, s, true, true, true, false},
        {"one signal, A inverted", s, s, true, false, false, true},
        {"one signal, B inverted", s, s, false, true, false, true},
        {"two signals", s, other, false, true, false, false},
        {"A unconnected", nullptr, s, false, false, false, false},
        {"B unconnected", s, nullptr, false, true, false, false},
        {"both unconnected", nullptr, nullptr, false, false, false, false},
    };
    for (const auto& c : cases) {
        if (c.a)
            t.connect(t.in(f, 0), c.a);
        if (c.b)
            t.connect(t.in(f, 1), c.b);
        if (c.a_inv)
            t.invert(t.in(f, 0));
        if (c.b_inv)
            t.invert(t.in(f, 1));
        // The capture comes after the connections and inversions of this row; without it the model
        // would still hold the pin states of the row before.
        m->capture_in_pins(f);
        EXPECT_EQ(bool(same.match_in_rule(m, f)), c.same) << c.what;
        EXPECT_EQ(bool(opposite.match_in_rule(m, f)), c.opposite) << c.what;
        // Puts both pins back to unconnected and uninverted, so that no row depends on the one
        // before. The state is read from the pins themselves, which covers rows that set only one
        // of them.
        for (int i = 0; i < 2; ++i) {
            if (t.in(f, i)->get_sig())
                t.nug->disconnect(t.in(f, i));
            if (t.in(f, i)->is_inverted())
                t.invert(t.in(f, i));
        }
    }
}

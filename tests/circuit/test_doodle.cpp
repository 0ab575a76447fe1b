/*
 * Exercises a doodle circuit that stands beside an ordinary one: lookup by tag, naming of frags,
 * connecting with optional inversion, removal, and cloning from the ordinary circuit.
 * DoodleFixture supplies both circuits and the helpers, and CloneFixture adds a complex frag with
 * a small body for clone_frags_from_complex to copy by name. After edits most tests run
 * EXPECT_CCT_OK to see that the circuit is still consistent. Fatal paths run inside EXPECT_EXIT,
 * whose statement executes in a child process, so each builds its own fixture there and the
 * parent's objects stay untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "basmmcomplex.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmruler.h"
#include "basmmsignug.h"
#include "doodle_fixture.h"
#include "model_fixture.h"
#include "test_nugget.h"
#include "ut/ut_strobj.h"

using ::testing::ExitedWithCode;

TEST(Doodle, IsARegisteredCircuitWithoutFactory) {
    DoodleFixture t;
    // Both kinds of circuit are numbered in one sequence, so tag 2 leads to the doodle through
    // either lookup.
    EXPECT_EQ(t.cct->get_tag(), 1);
    EXPECT_EQ(t.doodle->get_tag(), 2);
    EXPECT_EQ(MM_CCT::find_cct_by_tag(2), t.doodle);
    EXPECT_EQ(MM_DOODLE_CCT::find_doodle_by_tag(2), t.doodle);
    EXPECT_EQ(t.dnug->get_factory(), nullptr);
    // The factory counts the ordinary circuit alone: the doodle can be found by tag although its
    // nugget has no factory.
    EXPECT_EQ(t.factory->get_num_ccts(), 1);
    // An ordinary circuit is no doodle: the doodle operations would run on an object of
    // another class.
    EXPECT_EQ(MM_DOODLE_CCT::find_doodle_by_tag(1), nullptr);
    // Tags 0 and 3 lie just outside the two in use and must give null, not a fatal error.
    EXPECT_EQ(MM_DOODLE_CCT::find_doodle_by_tag(0), nullptr);
    EXPECT_EQ(MM_DOODLE_CCT::find_doodle_by_tag(3), nullptr);
}

TEST(Doodle, FragsTakeTheNextTagUnderTheirNames) {
    DoodleFixture t;
    // The signal comes before the frag of the same name, so that adding frag B meets a name record
    // that already exists.
    MM_SIG* s = t.doodle->add_sig("B");
    MM_FRAG* a = t.dfrag("A");
    MM_FRAG* b = t.dfrag("B");
    // Frag tags count up from 1 and the signal added earlier takes none of them.
    EXPECT_EQ(a->get_tag(), 1);
    EXPECT_EQ(b->get_tag(), 2);
    EXPECT_EQ(t.doodle->find_frag_by_name("A"), a);
    EXPECT_EQ(t.doodle->find_frag_by_tag(2), b);
    // The signal named B shares its record with the frag.
    EXPECT_EQ(t.doodle->find_sig_by_name("B"), s);
    // Adding a signal name again returns the existing signal, so the count stays at 1.
    EXPECT_EQ(t.doodle->add_sig("B"), s);
    EXPECT_EQ(t.doodle->get_num_sigs(), 1);
    EXPECT_CCT_OK(t.doodle);

    // The same in an ordinary circuit, whose own frags raise the mark.
    t.frag("X");
    MM_FRAG* y = t.nug->create_frag(new TEST_NUGGET("RULE", {}, {"O"}));
    t.nug->add_frag(y, "Y");
    // X already holds tag 1 here, so the next frag gets 2.
    EXPECT_EQ(y->get_tag(), 2);
    EXPECT_CCT_OK(t.cct);

    // Unlike a signal, a frag is not reused by name: the second A is fatal.
    EXPECT_EXIT(
        {
            DoodleFixture d;
            d.dfrag("A");
            d.dfrag("A");
        },
        ExitedWithCode(3), "Frag with name A already exists.\n");
}

TEST(Doodle, ConnectInvertsOnRequest) {
    DoodleFixture t;
    MM_FRAG* f = t.dfrag("F");
    MM_SIG* s = t.doodle->add_sig("S");
    // The last argument asks for inversion: 0 leaves I0 as it is and 1 toggles I1. Both pins load
    // the same signal, so inversion is a property of the pin and not of the signal.
    t.doodle->connect(t.in(f, 0), s, 0);
    t.doodle->connect(t.in(f, 1), s, 1);
    EXPECT_EQ(t.in(f, 0)->get_sig(), s);
    EXPECT_EQ(t.in(f, 1)->get_sig(), s);
    EXPECT_FALSE(t.in(f, 0)->is_inverted());
    EXPECT_TRUE(t.in(f, 1)->is_inverted());
    EXPECT_EQ(s->get_num_load_pins(), 2);

    // Without the flag a no_toggle pin is only connected; with it the toggle is fatal.
    EXPECT_EXIT(
        {
            DoodleFixture d;
            MM_FRAG* g = d.dfrag("G");
            d.in(g, 0)->set_no_toggle();
            d.in(g, 1)->set_no_toggle();
            MM_SIG* sig = d.doodle->add_sig("S");
            d.doodle->connect(d.in(g, 1), sig, 0);
            d.doodle->connect(d.in(g, 0), sig, 1);
        },
        ExitedWithCode(3), "pin I0 on frag G cannot be toggled.\n");
}

TEST(Doodle, CloneSigReusesTheNameAndKeepsNoMerge) {
    DoodleFixture t;
    MM_SIG* plain = t.sig("P");
    MM_SIG* kept = t.sig("K");
    t.nug->get_nugget(kept)->set_no_merge();
    // This signal is in the doodle before the cloning, so clone_sig(plain) has something to reuse.
    MM_SIG* existing = t.doodle->add_sig("P");

    EXPECT_EQ(t.dnug->clone_sig(plain), existing);
    MM_SIG* copy = t.dnug->clone_sig(kept);
    EXPECT_NE(copy, kept);
    EXPECT_STREQ(copy->get_name(), "K");
    EXPECT_TRUE(copy->no_merge());
    EXPECT_FALSE(existing->no_merge());
    // Two signals remain: P was reused and only K was created.
    EXPECT_EQ(t.doodle->get_num_sigs(), 2);
    EXPECT_CCT_OK(t.doodle);
}

namespace {

// Gives the frag's function as text so that two frags can be compared. The text is copied into the
// returned string because the buffer is local.
std::string func_text(MM_FRAG* f) {
    UT_STROBJ text;
    f->write_equiv_func_string(&text);
    return text.get_text();
}

// A complex frag CX whose body holds the look-up table L (a, b to s) and the rule frag R
// of model TBUF (s, inverted, to o).
struct CloneFixture : DoodleFixture {
    // These initialisers run in the order of declaration, after the base fixture: cx must exist
    // before body can fetch its inner circuit, and body before bn. Reordering the fields would
    // read unset pointers.
    MM_FRAG* cx = cct->add_complex_frag("CX");
    MM_CCT* body = MM_COMPLEX_NUGGET::cast(nug->get_nugget(cx))->get_int_cct();
    MM_CCT_NUGGET* bn = body->get_nugget(body);
    MM_FRAG* lut = nullptr;
    MM_FRAG* rule = nullptr;

    CloneFixture() {
        // Looked up first, so a TBUF that is already registered is reused and not made a second
        // time.
        if (!MM_MODEL::find_model("TBUF"))
            make_model("TBUF", {"A"}, {"Y"});
        // Both frags are created through bn, the nugget of the body, and so belong to the inner
        // circuit and not to cct.
        lut = bn->create_frag(new MM_LUT_NUGGET(2, "(<0>*<1>)"));
        bn->add_frag(lut, "L");
        lut->set_pm_type("LUTX");
        rule = bn->create_frag(new MM_RULE_NUGGET(MM_MODEL::find_model("TBUF")));
        bn->add_frag(rule, "R");
        MM_SIG* s = bn->create_sig("s");
        bn->connect(lut->get_in_pin_by_count(0), bn->create_sig("a"));
        bn->connect(lut->get_in_pin_by_count(1), bn->create_sig("b"));
        bn->connect(lut->get_out_pin_by_count(0), s);
        // The 1 inverts this input, which gives the clone an inversion to carry over.
        bn->connect(rule->get_in_pin_by_count(0), s, 1);
        bn->connect(rule->get_out_pin_by_count(0), bn->create_sig("o"));
        // One mark each on a signal, an input pin and an output pin, so the clone test can tell a
        // copied mark from an initial value.
        bn->get_nugget(s)->set_no_merge();
        lut->get_in_pin_by_count(1)->set_no_collapse_lut();
        rule->get_out_pin_by_count(0)->set_no_push_bufinv();
    }
};

} // namespace

TEST(DoodleClone, CopiesTheBodyOfAComplexFragByName) {
    CloneFixture t;
    // The body has the signals a, b, s and o. With o already present the clone adds three, which
    // makes 4 and not 5.
    MM_SIG* existing = t.doodle->add_sig("o");
    t.doodle->clone_frags_from_complex(t.cx);

    EXPECT_EQ(t.doodle->get_num_sigs(), 4);
    EXPECT_EQ(t.doodle->find_sig_by_name("o"), existing);
    EXPECT_TRUE(t.doodle->find_sig_by_name("s")->no_merge());
    MM_FRAG* lut = t.doodle->find_frag_by_name("L");
    MM_FRAG* rule = t.doodle->find_frag_by_name("R");
    ASSERT_NE(lut, nullptr);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(lut->get_tag(), 1);
    EXPECT_EQ(rule->get_tag(), 2);
    EXPECT_TRUE(lut->is_lut());
    EXPECT_STREQ(lut->get_pm_type(), "LUTX");
    EXPECT_STREQ(rule->get_pm_type(), "TBUF");
    EXPECT_STREQ(rule->get_model_type(), "TBUF");

    const char* names[] = {"a", "b"};
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(lut->get_in_pin_by_count(i)->get_sig(), t.doodle->find_sig_by_name(names[i]));
    EXPECT_EQ(lut->get_out_pin_by_count(0)->get_sig(), t.doodle->find_sig_by_name("s"));
    EXPECT_EQ(rule->get_in_pin_by_count(0)->get_sig(), t.doodle->find_sig_by_name("s"));
    EXPECT_EQ(rule->get_out_pin_by_count(0)->get_sig(), existing);
    EXPECT_TRUE(rule->get_in_pin_by_count(0)->is_inverted());
    EXPECT_TRUE(lut->get_in_pin_by_count(1)->no_collapse_lut());
    // The mark was set on the second input only, so this shows that flags are copied pin by pin.
    EXPECT_FALSE(lut->get_in_pin_by_count(0)->no_collapse_lut());
    EXPECT_TRUE(rule->get_out_pin_by_count(0)->no_push_bufinv());

    // The copy owns its own function.
    EXPECT_EQ(func_text(lut), func_text(t.lut));
    // Toggling a pin rewrites the function of its table. If both tables shared one function, the
    // two texts would change together and still be equal.
    t.dnug->toggle_pin(lut->get_in_pin_by_count(0));
    EXPECT_NE(func_text(lut), func_text(t.lut));
    EXPECT_CCT_OK(t.doodle);
    EXPECT_CCT_OK(t.body);
}

TEST(DoodleClone, Misuse) {
    struct Case {
        const char* text;
        // A plain function pointer: the lambdas capture nothing and get the fixture as an
        // argument.
        void (*act)(CloneFixture&);
    };
    // The removal and disconnection cases pass either null or a live object of the body. The
    // doodle is still empty then, so its search by tag finds nothing, even though the object is
    // valid in its own circuit.
    const Case cases[] = {
        {"can't clone phantom or complex",
         [](CloneFixture& t) {
             t.body->add_complex_frag("INNER");
             t.doodle->clone_frags_from_complex(t.cx);
         }},
        {"can't clone phantom or complex",
         [](CloneFixture& t) { t.dnug->clone_frag(t.frag("P", {"I0"}, {"O0"}, "LUTMAP")); }},
        {"Frag L is not a complex frag.\n",
         [](CloneFixture& t) { t.doodle->clone_frags_from_complex(t.lut); }},
        {"Frag with name L already exists.\n",
         [](CloneFixture& t) {
             // Takes the name L in the doodle first, so cloning the body's table L collides.
             t.dfrag("L");
             t.doodle->clone_frags_from_complex(t.cx);
         }},
        {"Calling remove_frag without valid frag.\n",
         [](CloneFixture& t) { t.doodle->remove_frag(nullptr); }},
        {"Cannot find frag by tag for remove_frag.\n",
         [](CloneFixture& t) { t.doodle->remove_frag(t.lut); }},
        {"Calling remove_sig without valid sig.\n",
         [](CloneFixture& t) { t.doodle->remove_sig(nullptr); }},
        {"Cannot find sig by tag for remove_sig.\n",
         [](CloneFixture& t) { t.doodle->remove_sig(t.body->find_sig_by_name("s")); }},
        {"Calling disconnect_pin without valid pin.\n",
         [](CloneFixture& t) { t.doodle->disconnect_pin(nullptr); }},
        {"Cannot find pin by tag for disconnect_pin.\n",
         [](CloneFixture& t) { t.doodle->disconnect_pin(t.lut->get_in_pin_by_count(0)); }},
    };
    // The fixture is built inside the exit statement, so every case starts from a fresh pair of
    // circuits.
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                CloneFixture t;
                c.act(t);
            },
            ExitedWithCode(3), c.text)
            << c.text;
}

TEST(DoodleClone, GuardedRemovalsWorkOnTheDoodlesOwnObjects) {
    DoodleFixture t;
    MM_FRAG* f = t.dfrag("F");
    MM_SIG* s = t.doodle->add_sig("S");
    t.doodle->connect(t.in(f, 0), s, 0);
    // F's output keeps its connection until remove_frag, so the final count of 0 on T shows that
    // removing a frag also detaches its pins.
    t.doodle->connect(t.out(f), t.doodle->add_sig("T"), 0);
    t.doodle->disconnect_pin(t.in(f, 0));
    EXPECT_EQ(s->get_num_load_pins(), 0);
    t.doodle->remove_sig(s);
    EXPECT_EQ(t.doodle->find_sig_by_name("S"), nullptr);
    t.doodle->remove_frag(f);
    EXPECT_EQ(t.doodle->find_frag_by_name("F"), nullptr);
    EXPECT_EQ(t.doodle->find_sig_by_name("T")->get_num_drive_pins(), 0);
    EXPECT_CCT_OK(t.doodle);
}

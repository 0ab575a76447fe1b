/*
 * Exercises single frags: creation and deletion, fields that can be set once, pin lookup,
 * inversion toggling, packing queries and the defaults of a plain nugget. Each test builds its own
 * CctFixture, makes frags through t.frag or t.nug->create_frag, and reaches the record behind a
 * frag with t.nug->get_nugget. Fatal paths run inside EXPECT_EXIT, where a child process must end
 * with code 3 and print matching text. The fixture is therefore built inside that statement, and
 * nothing done there is seen by the parent.
 */
#include <gtest/gtest.h>

#include <functional>

#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmpinref.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "cct_fixture.h"
#include "pc/pc_constraint.h"
#include "test_nugget.h"
#include "ut/ut_strobj.h"

using ::testing::ExitedWithCode;

namespace {

// Names come back in pin order, so a comparison checks the order as well as the content. They are
// copied into strings to compare by text rather than by pointer.
std::vector<std::string> pin_names(MM_FRAG* f, bool outputs) {
    std::vector<std::string> names;
    for (MM_PIN* p : mm_pins(f, outputs))
        names.push_back(p->get_name());
    return names;
}

} // namespace

TEST(Frag, IsBornWithThePinsItsNuggetKnows) {
    CctFixture t;
    MM_FRAG* f = t.frag("F", {"A", "B", "C"}, {"X", "Y"});
    EXPECT_EQ(pin_names(f, false), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(pin_names(f, true), (std::vector<std::string>{"X", "Y"}));
    EXPECT_FALSE(f->get_in_pin_by_count(0)->is_output());
    EXPECT_TRUE(f->get_out_pin_by_count(1)->is_output());
    // Indexes count within one direction: Y is the fifth pin of F but its second output, so its
    // index is 1.
    EXPECT_EQ(f->get_out_pin_by_count(1)->get_idx(), 1);
    EXPECT_EQ(f->get_in_pin_by_count(3), nullptr);
    EXPECT_EQ(f->get_in_pin_by_count(-1), nullptr);

    MM_FRAG* bare = t.frag("G", {}, {}, "COMPLEX");
    EXPECT_EQ(bare->get_num_in_pins(), 0);
    EXPECT_EQ(bare->get_num_out_pins(), 0);
    // The last argument makes Q an output, which get_single_out_pin then finds as the only one.
    MM_PIN* added = t.nug->add_pin(bare, "Q", 1);
    EXPECT_EQ(bare->get_single_out_pin(), added);
    EXPECT_TRUE(bare->is_complex());
    EXPECT_FALSE(bare->is_lut());
    EXPECT_CCT_OK(t.cct);
}

// Each row leaves one thing attached to the frag, and delete_frag must then stop the process with
// that row's message.
TEST(Frag, DestructionRefusesWhatStillHoldsIt) {
    struct Case {
        const char* text;
        std::function<void(CctFixture&, MM_FRAG*)> prepare;
    };
    const Case cases[] = {
        {" xref still points to frag.\n",
         [](CctFixture& t, MM_FRAG* f) { t.nug->get_nugget(f)->get_xref()->set_frag(f); }},
        {"outstanding in pin iter.\n",
         [](CctFixture&, MM_FRAG* f) {
             // Static, so that the iterator outlives the lambda: the frag still holds it when
             // delete_frag runs.
             static PLIST_ITER it;
             f->push_in_pin_iter(it);
         }},
        {"outstanding out pin iter.\n",
         [](CctFixture&, MM_FRAG* f) {
             static PLIST_ITER it;
             f->push_out_pin_iter(it);
         }},
        {"pin still connected to sig.\n",
         [](CctFixture& t, MM_FRAG* f) { t.connect(t.out(f), t.sig("S")); }},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                CctFixture t;
                MM_FRAG* f = t.nug->create_frag(new TEST_NUGGET("RULE", {"I0"}, {"O"}));
                t.name_frag(f, "F");
                c.prepare(t, f);
                t.nug->delete_frag(f);
            },
            ExitedWithCode(3), c.text)
            << c.text;
    }
}

TEST(Frag, UnaddedFragWithoutRecordIsDeletedWithoutUnlinking) {
    CctFixture t;
    MM_FRAG* f = t.nug->create_frag(new TEST_NUGGET("RULE", {"I0"}, {"O"}));
    EXPECT_EQ(f->get_tag(), 0);
    EXPECT_EQ(f->get_name(), nullptr);
    t.nug->delete_frag(f);
    t.nug->delete_frag(nullptr);
}

TEST(Frag, SetOnceFieldsRefuseASecondSetting) {
    struct Case {
        const char* text;
        std::function<void(CctFixture&, MM_FRAG*)> act;
    };
    const Case cases[] = {
        {"xref already set.\n",
         [](CctFixture& t, MM_FRAG* f) {
             // t.frag has already given the frag an xref by naming it, so this single call is the
             // second setting.
             t.nug->get_nugget(f)->set_xref(t.nug->get_xref_cache()->find_create_xref("other"));
         }},
        {" attempt to reset frag nugget pm_type_.\n",
         [](CctFixture& t, MM_FRAG* f) {
             // Both calls pass the same value: what is refused is setting again, not changing the
             // type.
             t.nug->get_nugget(f)->set_pm_type("FF");
             t.nug->get_nugget(f)->set_pm_type("FF");
         }},
        {"config already set.\n",
         [](CctFixture&, MM_FRAG* f) {
             f->set_config("O=I0");
             f->set_config("O=I0");
         }},
        {"frag already has anno.\n",
         [](CctFixture& t, MM_FRAG* f) {
             MM_FRAG_NUGGET* n = t.nug->get_nugget(f);
             // The address of a local serves as a non-null annotation pointer. No MM_ANNO lies
             // behind it, so it must not be dereferenced.
             n->add_anno(reinterpret_cast<MM_ANNO*>(&n));
             n->add_anno(reinterpret_cast<MM_ANNO*>(&n));
         }},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                CctFixture t;
                c.act(t, t.frag("F"));
            },
            ExitedWithCode(3), c.text)
            << c.text;

    // A record that no longer names a frag may be replaced.
    CctFixture t;
    MM_FRAG* f = t.nug->create_frag(new TEST_NUGGET("RULE", {}, {}));
    MM_FRAG_NUGGET* n = t.nug->get_nugget(f);
    MM_XREF* old_xref = t.nug->get_xref_cache()->find_create_xref("old");
    n->set_xref(old_xref);
    old_xref->set_frag(f);
    old_xref->set_frag(nullptr);
    n->set_xref(t.nug->get_xref_cache()->find_create_xref("new"));
    EXPECT_STREQ(f->get_name(), "new");
    // TEST is the nugget's own default. Reading it does not use up the one setting allowed, so FF
    // is still accepted below.
    EXPECT_STREQ(f->get_pm_type(), "TEST");
    n->set_pm_type("FF");
    EXPECT_STREQ(f->get_pm_type(), "FF");
    t.nug->delete_frag(f);
}

TEST(Frag, FindsPinsByNameWithoutRegardToCase) {
    CctFixture t;
    MM_FRAG* f = t.frag("F", {"I0", "CE"}, {"Q"});
    EXPECT_EQ(f->find_in_pin_by_name("i0"), t.in(f, 0));
    EXPECT_EQ(f->find_in_pin_by_name("ce"), t.in(f, 1));
    EXPECT_EQ(f->find_out_pin_by_name("q"), t.out(f));
    // Q exists, but as an output, so the search among the inputs must miss it.
    EXPECT_EQ(f->find_in_pin_by_name("Q"), nullptr);
}

TEST(Frag, SingleInPinRefusesTwoInputs) {
    EXPECT_EXIT(
        {
            CctFixture t;
            t.frag("F")->get_single_in_pin();
        },
        ExitedWithCode(3), "Number of in pins not equal to 1.\n ");
}

TEST(Frag, FindsItsPinOnASignalFromEitherSide) {
    CctFixture t;
    MM_FRAG* f = t.frag("F");
    MM_SIG* s = t.sig("S");
    // Two loads, two inputs: the signal's load list is walked, so the first connected wins.
    t.connect(t.in(f, 1), s);
    t.connect(t.in(f, 0), s);
    EXPECT_EQ(f->find_in_pin_connected_to_sig(s), t.in(f, 1));

    // More loads than inputs: the frag's inputs are scanned, so the first input wins.
    MM_FRAG* g = t.frag("G");
    t.connect(t.in(g, 0), s);
    // S now has three loads against the two inputs of F, so the answer moves from input 1 to input
    // 0 although the connections of F did not change.
    EXPECT_EQ(f->find_in_pin_connected_to_sig(s), t.in(f, 0));
    EXPECT_EQ(g->find_in_pin_connected_to_sig(s), t.in(g, 0));
    EXPECT_EQ(f->find_out_pin_connected_to_sig(s), nullptr);

    t.connect(t.out(f), s);
    EXPECT_EQ(f->find_out_pin_connected_to_sig(s), t.out(f));
    EXPECT_TRUE(f->is_only_driver(s));
    // The input of G also loads S, so F is its only driver but not its only load.
    EXPECT_FALSE(f->is_only_load(s));
    EXPECT_FALSE(g->is_only_driver(t.sig("T")));
    EXPECT_CCT_OK(t.cct);
}

TEST(Frag, IsDisabledWhenEveryOutputIsAlwaysZ) {
    CctFixture t;
    MM_FRAG* f = t.frag("F", {"I0"}, {"O0", "O1"});
    MM_FRAG_NUGGET* n = t.nug->get_nugget(f);
    // A frag without outputs does not count as disabled, though "every output" would hold
    // trivially.
    EXPECT_FALSE(t.frag("G", {"I0"}, {})->is_disabled());
    EXPECT_FALSE(f->is_disabled());
    for (int i = 0; i < 2; ++i) {
        // Never 0 and never 1 leave Z as the sole value, and clearing never Z keeps that value
        // possible. Both outputs need this before the frag counts as disabled.
        t.out(f, i)->set_never_0(n, 1);
        t.out(f, i)->set_never_1(n, 1);
        t.out(f, i)->set_never_Z(n, 0);
    }
    EXPECT_TRUE(f->is_disabled());
}

TEST(Frag, TogglingAPinFollowsTheKind) {
    CctFixture t;
    MM_FRAG* absorbing = t.frag("L", {"I0"}, {"OUT"}, "LUT", 1);
    MM_FRAG* plain = t.frag("R", {"I0"}, {"O"}, "RULE", 0);
    for (MM_FRAG* f : {absorbing, plain}) {
        MM_FRAG_NUGGET* n = t.nug->get_nugget(f);
        // With its input named the frag reads as a buffer. Toggling the input makes it an
        // inverter, and toggling the output makes it a buffer again. The absorbing frag keeps its
        // pin marks clear throughout, while the plain one ends with both pins marked, and the two
        // inversions cancel.
        n->set_bufinv_in_pin(t.in(f, 0));
        ASSERT_TRUE(f->is_buf());
        t.nug->toggle_pin(t.in(f, 0));
        EXPECT_EQ(t.in(f, 0)->is_inverted(), f == plain) << f->get_name();
        EXPECT_TRUE(f->is_inv()) << f->get_name();
        t.nug->toggle_pin(t.out(f));
        EXPECT_TRUE(f->is_buf()) << f->get_name();
        EXPECT_EQ(t.out(f)->is_inverted(), f == plain) << f->get_name();
    }

    // Not a buffer: only the pin changes.
    MM_FRAG* g = t.frag("G", {"I0", "I1"}, {"O"});
    t.nug->toggle_pin(t.in(g, 1));
    EXPECT_TRUE(t.in(g, 1)->is_inverted());
    EXPECT_FALSE(g->is_inv());
}

TEST(Frag, NoTogglePinsRefuseBothToggles) {
    EXPECT_EXIT(
        {
            CctFixture t;
            MM_FRAG* f = t.frag("F");
            t.in(f, 1)->set_no_toggle();
            t.nug->toggle_pin(t.in(f, 1));
        },
        ExitedWithCode(3), "pin I1 on frag F cannot be toggled.\n");
    EXPECT_EXIT(
        {
            CctFixture t;
            MM_FRAG* f = t.frag("F");
            t.in(f, 0)->set_no_toggle();
            t.nug->toggle_phys_inv(t.in(f, 0));
        },
        ExitedWithCode(3), "pin cannot be toggled.\n");
}

TEST(Frag, TogglePhysInvFlipsEveryPinReference) {
    CctFixture t;
    MM_FRAG* f = t.frag("F");
    MM_PIN_NUGGET* pn = t.nug->get_nugget(t.in(f, 0));
    t.nug->toggle_phys_inv(t.in(f, 0)); // no references yet: nothing happens
    // The references start with opposite marks, 0 and 1, so the expected 1 and 0 show that each is
    // flipped by itself and not set to a common value.
    pn->add_pinref(7, 0, 0);
    pn->add_pinref(8, 1, 1);
    t.nug->toggle_phys_inv(t.in(f, 0));
    std::vector<int> inv;
    for (MM_PINREF* r : mm_pinrefs(t.in(f, 0)))
        inv.push_back(r->is_phys_inv());
    EXPECT_EQ(inv, (std::vector<int>{1, 0}));
}

TEST(Frag, PackingAsksTheConstraintsOnlyWhenBothHaveOne) {
    CctFixture t;
    MM_FRAG* a = t.frag("A");
    MM_FRAG* b = t.frag("B");
    auto* ca = new PC_CONSTRAINT;
    // Both settings are the opposite of the answers given without a constraint, so each query
    // shows whether the constraints were consulted.
    ca->set_can_combine(false);
    ca->set_must_combine(true);
    a->set_pack_constraint(ca);
    EXPECT_TRUE(a->can_packer_combine(b));
    EXPECT_TRUE(b->can_packer_combine(a));
    EXPECT_FALSE(a->must_packer_combine(b));
    b->set_pack_constraint(new PC_CONSTRAINT(*ca));
    EXPECT_FALSE(a->can_packer_combine(b));
    EXPECT_TRUE(a->must_packer_combine(b));
}

TEST(Frag, DefaultsOfTheNuggetBase) {
    CctFixture t;
    MM_FRAG* f = t.frag("F", {"A", "B"}, {"X"});
    // The numbering runs through the inputs first and then the outputs: A is 0, B is 1, X is 2.
    // Output 0 therefore maps to 2, the number of inputs plus 0.
    EXPECT_EQ(f->get_num_lnm_pins(), 3);
    EXPECT_STREQ(f->get_lnm_pinname(1), "B");
    EXPECT_STREQ(f->get_lnm_pinname(2), "X");
    EXPECT_EQ(f->get_lnm_pintype(1), Qdm_Pin::PIN_INPUT);
    EXPECT_EQ(f->get_lnm_pintype(2), Qdm_Pin::PIN_OUTPUT);
    EXPECT_EQ(f->get_in_pin_lnm_pinidx(1), 1);
    EXPECT_EQ(f->get_out_pin_lnm_pinidx(0), 2);
    EXPECT_FALSE(f->is_reduced());
    EXPECT_FALSE(f->can_boot_cycle());
    EXPECT_EQ(f->get_config(), nullptr);
    UT_STROBJ text;
    // Existing text tells a call that writes nothing from one that clears the buffer.
    text.append("keep");
    f->write_equiv_func_string(&text);
    EXPECT_STREQ(text.get_text(), "keep");
    EXPECT_EQ(t.nug->get_nugget(f)->get_idx(), 0);
    EXPECT_EQ(f->get_root_logblk(), nullptr);
}

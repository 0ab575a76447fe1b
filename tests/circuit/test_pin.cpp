/*
 * Checks pins through two interfaces: the pin itself, whose marks are set by passing the nugget of
 * its frag, and the pin's own nugget, which sets names, locks and logical pin references. Each
 * test builds a tiny circuit, changes a pin through one interface and usually reads it back
 * through either. Connections are checked from the signal's side as well. Misuse ends the process
 * with code 3, so those cases build their circuit inside the exit statement.
 */
#include <gtest/gtest.h>

#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmpinref.h"
#include "basmmtype.h"
#include "basmmwalk.h"
#include "cct_fixture.h"

using ::testing::ExitedWithCode;

TEST(Pin, ValueTestsOverEveryCombinationOfTheNeverMarks) {
    CctFixture t;
    MM_FRAG* f = t.frag("F", {"I0"}, {"O"});
    MM_FRAG_NUGGET* n = t.nug->get_nugget(f);
    MM_PIN* pin = t.out(f);
    // never_0, never_1, never_Z -> always_0, always_1, always_Z, either_0_or_1
    struct Case {
        int n0, n1, nz, a0, a1, az, e01;
    };
    // An "always" answer needs exactly the two other marks: never_1 and never_Z leave only 0, so
    // {0, 1, 1} is always_0. All three marks leave no value and every answer is no. either_0_or_1
    // holds for never_Z alone; a second mark turns it into an "always".
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 0, 0, 0},
        {1, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 1, 0, 0}, {1, 1, 0, 0, 0, 1, 0}, {1, 1, 1, 0, 0, 0, 0},
    };
    // This has to come before the loop, which overwrites the initial marks. The answer matches the
    // row {0, 0, 1}.
    EXPECT_TRUE(pin->is_either_0_or_1()); // a fresh pin may be 0 or 1
    for (const Case& c : cases) {
        pin->set_never_0(n, c.n0);
        pin->set_never_1(n, c.n1);
        pin->set_never_Z(n, c.nz);
        EXPECT_EQ(pin->is_always_0(), c.a0) << c.n0 << c.n1 << c.nz;
        EXPECT_EQ(pin->is_always_1(), c.a1) << c.n0 << c.n1 << c.nz;
        EXPECT_EQ(pin->is_always_Z(), c.az) << c.n0 << c.n1 << c.nz;
        EXPECT_EQ(pin->is_either_0_or_1(), c.e01) << c.n0 << c.n1 << c.nz;
    }
}

// The two setters differ. Clearing redundant on the pin's nugget leaves vital alone, while
// clearing it on the pin with the frag's nugget clears vital as well.
TEST(Pin, ClearingRedundantThroughTheHandleClearsVital) {
    CctFixture t;
    MM_FRAG* f = t.frag("F");
    MM_FRAG_NUGGET* n = t.nug->get_nugget(f);
    MM_PIN* pin = t.in(f, 0);
    MM_PIN_NUGGET* pn = t.nug->get_nugget(pin);
    pin->set_redundant(n, 1);
    pin->set_vital(n, 1);
    pn->set_redundant(0);
    EXPECT_TRUE(pn->is_vital());
    // Redundant is set again because the call above cleared it; vital is still on from the start,
    // so its loss below comes from the next line.
    pin->set_redundant(n, 1);
    pin->set_redundant(n, 0);
    EXPECT_FALSE(pin->is_redundant());
    EXPECT_FALSE(pn->is_vital());
}

TEST(Pin, MisuseIsFatal) {
    // The nugget passed to a pin must belong to the pin's own frag; G's nugget on a pin of F is
    // refused.
    EXPECT_EXIT(
        {
            CctFixture t;
            MM_FRAG* g = t.frag("G");
            t.in(t.frag("F"), 0)->set_never_0(t.nug->get_nugget(g), 1);
        },
        ExitedWithCode(3), "Not the same nugget.\n");
    // Moving a pin to another signal takes a disconnect first; a second connect does not replace
    // the old one.
    EXPECT_EXIT(
        {
            CctFixture t;
            MM_PIN* pin = t.in(t.frag("F"), 0);
            t.connect(pin, t.sig("S"));
            t.connect(pin, t.sig("T"));
        },
        ExitedWithCode(3), "set_sig, already have sig.\n");
    EXPECT_EXIT(
        {
            CctFixture t;
            t.nug->disconnect(t.in(t.frag("F"), 0));
        },
        ExitedWithCode(3), "already unlinked.\n");
    EXPECT_EXIT(
        {
            CctFixture t;
            t.nug->add_pin(t.frag("F"), nullptr, 0);
        },
        ExitedWithCode(3), "name is null.\n");
    // A fresh pin has no references to remove from, and that is what gets reported, not the null
    // argument.
    EXPECT_EXIT(
        {
            CctFixture t;
            t.nug->get_nugget(t.in(t.frag("F"), 0))->remove_pinref(nullptr);
        },
        ExitedWithCode(3), "remove_pinref, no pinrefs.\n");
}

// A pin has to be disconnected before it is deleted, or its signal would keep a pointer to freed
// memory.
TEST(Pin, DeletingAConnectedPinIsFatal) {
    EXPECT_EXIT(
        {
            CctFixture t;
            MM_FRAG* f = t.frag("F", {}, {});
            MM_PIN* pin = t.nug->add_pin(f, "X", 0);
            t.connect(pin, t.sig("S"));
            t.nug->delete_pin(pin);
        },
        ExitedWithCode(3), "pin still connected to sig.\n");
}

// One connect call must update the pin and the signal's load or drive side together, and
// disconnect must undo both. The driver stays connected, and the final check runs over the whole
// circuit.
TEST(Pin, ConnectsAndDisconnectsOnBothSides) {
    CctFixture t;
    MM_FRAG* f = t.frag("F");
    MM_SIG* s = t.sig("S");
    t.connect(t.in(f, 0), s);
    t.connect(t.out(f), s);
    EXPECT_EQ(t.in(f, 0)->get_sig(), s);
    EXPECT_EQ(s->get_single_load_pin(), t.in(f, 0));
    EXPECT_EQ(s->get_single_drive_pin(), t.out(f));
    t.nug->disconnect(t.in(f, 0));
    EXPECT_EQ(t.in(f, 0)->get_sig(), nullptr);
    EXPECT_EQ(s->get_num_load_pins(), 0);
    EXPECT_CCT_OK(t.cct);
}

TEST(Pin, LocksAndNamesAreInterned) {
    CctFixture t;
    MM_PIN* pin = t.in(t.frag("F"), 0);
    MM_PIN_NUGGET* pn = t.nug->get_nugget(pin);
    char lock[] = "P12";
    pn->set_pinlock(lock);
    // Changing the caller's buffer shows that the lock does not point into it; the stored text is
    // the one shared through MM_TYPE_CACHE, so equal names compare equal as pointers.
    lock[0] = 'X';
    EXPECT_STREQ(pin->get_pinlock(), "P12");
    EXPECT_EQ(pin->get_pinlock(), MM_TYPE_CACHE::find_type("P12"));
    pn->set_pinlock(nullptr);
    EXPECT_EQ(pin->get_pinlock(), nullptr);
    pn->set_name("D");
    EXPECT_EQ(pin->get_name(), MM_TYPE_CACHE::find_type("D"));
}

TEST(Pin, PinReferencesAreMadeOnFirstUseAndHandedOver) {
    CctFixture t;
    MM_FRAG* f = t.frag("F");
    MM_PIN_NUGGET* a = t.nug->get_nugget(t.in(f, 0));
    MM_PIN_NUGGET* b = t.nug->get_nugget(t.in(f, 1));
    PLIST_ITER it;
    EXPECT_EQ(a->get_num_pinrefs(), 0);
    EXPECT_EQ(a->get_single_pinref(), nullptr);
    // A pin without references can still be walked, emptied and asked for its count, so callers
    // need no check beforehand.
    a->push_pinref_iter(it);
    EXPECT_EQ(a->get_first_pinref(it), nullptr);
    a->pop_pinref_iter(it);
    a->remove_all_pinrefs();

    a->add_pinref(-1, 3, 1); // tags are unsigned on the pin reference
    EXPECT_EQ(a->get_single_pinref()->get_logblk_tag(), 0xFFFFFFFFu);
    EXPECT_TRUE(a->get_single_pinref()->is_phys_inv());
    // The second reference makes get_single_pinref answer null: it means exactly one, not the
    // first.
    a->add_pinref(new MM_PINREF(5, 0));
    EXPECT_EQ(a->get_single_pinref(), nullptr);

    a->replicate_pinrefs(b);
    EXPECT_EQ(a->get_num_pinrefs(), 2);
    EXPECT_EQ(b->get_num_pinrefs(), 2);
    a->replicate_pinrefs(a); // copies only what was there
    EXPECT_EQ(a->get_num_pinrefs(), 4);

    // Handing references over: the source forgets them, the target owns them.
    const std::vector<MM_PINREF*> moved = mm_collect(mm_pinrefs(b));
    // The pointers are collected first because remove_all_pinrefs only drops them from b without
    // deleting them. Adding the two to a's four gives six.
    b->remove_all_pinrefs();
    EXPECT_EQ(b->get_num_pinrefs(), 0);
    for (MM_PINREF* r : moved)
        a->add_pinref(r);
    EXPECT_EQ(a->get_num_pinrefs(), 6);

    // remove_pinref gives the reference back to the caller, so the test deletes it.
    MM_PINREF* taken = moved[0];
    a->remove_pinref(taken);
    EXPECT_EQ(a->get_num_pinrefs(), 5);
    delete taken;
}

// Inputs and outputs are numbered separately: C is input 2, and X is output 0 despite the three
// inputs.
TEST(Pin, PositionCountsLivePinsOnly) {
    CctFixture t;
    MM_FRAG* f = t.frag("F", {"A", "B", "C"}, {"X"});
    EXPECT_EQ(t.in(f, 2)->get_idx(), 2);
    EXPECT_EQ(t.out(f)->get_idx(), 0);
    t.in(f, 2)->set_cycle_start();
    EXPECT_TRUE(t.in(f, 2)->is_cycle_start());
    t.in(f, 2)->unset_cycle_start();
    EXPECT_FALSE(t.in(f, 2)->is_cycle_start());
}

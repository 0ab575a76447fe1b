/*
 * Checks the state and bookkeeping of a signal: its value and redundancy marks, its lists of load
 * and drive pins, the separate count of phantom connections, and the conditions for deleting it.
 * The tests connect pins of small frags to a signal through the fixture and query it. Walks over
 * the pin lists use iterators that are pushed on the signal and must be popped again, as an open
 * one blocks sorting and deletion. Violations end the process with exit code 3, so they run as
 * death tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "basmmnug.h"
#include "basmmsignug.h"
#include "basmmxref.h"
#include "cct_fixture.h"

using ::testing::ExitedWithCode;

TEST(Sig, AFreshSignalIsStuckAtZAndUnobserved) {
    CctFixture t;
    MM_SIG* s = t.sig("S");
    EXPECT_TRUE(s->is_stuck_at_Z());
    EXPECT_FALSE(s->is_stuck_at_0());
    EXPECT_FALSE(s->is_stuck_at_1());
    EXPECT_TRUE(s->is_redundant());
    EXPECT_FALSE(s->is_antecedent());
    // The marks say which values are ruled out. A fresh signal rules out 0 and 1 but not Z;
    // allowing 0 and excluding Z leaves 0 alone, and allowing 1 as well leaves no single value.
    MM_SIG_NUGGET* n = t.nug->get_nugget(s);
    n->set_never_0(0);
    n->set_never_Z(1);
    EXPECT_TRUE(s->is_stuck_at_0());
    n->set_never_1(0);
    EXPECT_FALSE(s->is_stuck_at_0());
    EXPECT_EQ(s->get_lndnet(), nullptr);
    EXPECT_EQ(n->get_idx(), 0);
}

TEST(Sig, PhantomPinsAreOnlyCounted) {
    CctFixture t;
    MM_FRAG* p = t.phantom("P", 1, 1);
    MM_FRAG* f = t.frag("F");
    MM_SIG* s = t.sig("S");
    t.connect(t.in(f, 0), s);
    t.nug->connect(t.in(p, 0), s);
    t.nug->connect(t.out(p), s);
    EXPECT_EQ(s->get_num_load_pins(), 1);
    EXPECT_EQ(s->get_num_drive_pins(), 0);
    // One counter covers both directions, here a phantom input and a phantom output. The load
    // count sees only the input of F.
    EXPECT_EQ(s->get_num_phantom_connections(), 2);
    t.nug->disconnect(t.in(p, 0));
    EXPECT_EQ(s->get_num_phantom_connections(), 1);
    EXPECT_EQ(s->get_num_load_pins(), 1);
    EXPECT_CCT_OK(t.cct);
}

TEST(Sig, DestructionChecksInOrder) {
    struct Case {
        const char* text;
        std::function<void(CctFixture&, MM_SIG*)> prepare;
    };
    // Two cases break two conditions at once to pin down the order. With both a load and a drive
    // pin connected the drive pin is reported, and with both iterators open the drive iterator is.
    const Case cases[] = {
        {"deleting sig, xref still points to sig.\n",
         [](CctFixture& t, MM_SIG* s) { t.nug->get_nugget(s)->get_xref()->set_sig(s); }},
        {"sig still has connected drive pins.\n",
         [](CctFixture& t, MM_SIG* s) {
             MM_FRAG* f = t.frag("F");
             t.connect(t.in(f, 0), s);
             t.connect(t.out(f), s);
         }},
        {"sig still has connected load pins.\n",
         [](CctFixture& t, MM_SIG* s) { t.connect(t.in(t.frag("F"), 0), s); }},
        {"outstanding drive iter.\n",
         [](CctFixture&, MM_SIG* s) {
             // The iterators are static because they must still exist when delete_sig looks at
             // them, after this function has returned.
             static PLIST_ITER a, b;
             s->push_load_pin_iter(a);
             s->push_drive_pin_iter(b);
         }},
        {"outstanding load iter.\n",
         [](CctFixture&, MM_SIG* s) {
             static PLIST_ITER it;
             s->push_load_pin_iter(it);
         }},
    };
    // Fixture and signal are created inside the death test's child process, so a circuit stopped
    // halfway through a deletion cannot affect the next case. Creating the signal this way does
    // not point the xref at it, which is why the later cases get past the first check.
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                CctFixture t;
                MM_SIG* s = t.nug->create_sig(1, t.nug->get_xref_cache()->find_create_xref("S"));
                c.prepare(t, s);
                t.nug->delete_sig(s);
            },
            ExitedWithCode(3), c.text)
            << c.text;
}

TEST(Sig, OtherDriverAndLoadCloseTheirWalkOnBothExits) {
    CctFixture t;
    MM_FRAG* f = t.frag("F");
    MM_FRAG* g = t.frag("G");
    MM_SIG* s = t.sig("S");
    EXPECT_FALSE(s->has_other_driver(f));
    t.connect(t.in(f, 0), s);
    t.connect(t.in(f, 1), s);
    t.connect(t.out(f), s);
    // F loads the signal twice and drives it too, but its own pins do not count as another load or
    // driver.
    EXPECT_FALSE(s->has_other_load(f)); // walked to the end
    EXPECT_FALSE(s->has_other_driver(f));
    t.connect(t.in(g, 0), s);
    EXPECT_TRUE(s->has_other_load(f)); // stopped early
    EXPECT_TRUE(s->has_other_driver(g));
    // No walk was left open: the lists can still be sorted.
    s->sort_load_pins([](const void* a, const void* b) {
        // The comparison receives the pins themselves, not pointers to list slots as with qsort.
        return std::strcmp(static_cast<const MM_PIN*>(a)->get_frag()->get_name(),
                           static_cast<const MM_PIN*>(b)->get_frag()->get_name());
    });
    EXPECT_EQ(s->get_num_load_pins(), 3);
}

TEST(Sig, SinglePinsCountLiveEntriesPastHoles) {
    CctFixture t;
    MM_FRAG* f = t.frag("F", {"I0"}, {"O"});
    MM_FRAG* g = t.frag("G", {"I0"}, {"O"});
    MM_SIG* s = t.sig("S");
    t.connect(t.in(f, 0), s);
    t.connect(t.in(g, 0), s);
    // Two loads give no single pin, just as having none does further down.
    EXPECT_EQ(s->get_single_load_pin(), nullptr);
    PLIST_ITER it;
    // With an iterator open, a removed entry leaves an empty slot so that the walk keeps its
    // place. The queries below must skip that slot and count only what is left.
    s->push_load_pin_iter(it);
    t.nug->disconnect(t.in(f, 0)); // leaves a hole in front
    EXPECT_EQ(s->get_single_load_pin(), t.in(g, 0));
    EXPECT_EQ(s->get_first_load_pin(it), t.in(g, 0));
    s->pop_load_pin_iter(it);
    EXPECT_EQ(s->get_num_load_pins(), 1);
    EXPECT_EQ(s->get_single_drive_pin(), nullptr);
}

TEST(Sig, ConstraintMarksAndLinks) {
    CctFixture t;
    MM_SIG* s = t.sig("S");
    MM_SIG_NUGGET* n = t.nug->get_nugget(s);
    // The marks are independent of each other: three are set, and no_clip must stay off.
    s->set_no_merge();
    s->set_no_trim();
    n->set_no_constant_propagate();
    EXPECT_TRUE(s->no_merge());
    EXPECT_TRUE(s->no_trim());
    EXPECT_TRUE(s->no_constant_propagate());
    EXPECT_FALSE(s->no_clip());
    EXPECT_EQ(s->get_anno(), nullptr);
    EXPECT_EQ(s->get_physsig(), nullptr);
    EXPECT_EQ(s->get_dly(), nullptr);
}

TEST(Sig, TrimmingWithoutReferencesIsFatal) {
    // A fresh signal has no references to trim, and the call stops the process instead of
    // returning quietly.
    EXPECT_EXIT(
        {
            CctFixture t;
            t.nug->get_nugget(t.sig("S"))->trim_tsref(nullptr);
        },
        ExitedWithCode(3), "can't trim NULL tsrefs_.\n");
}

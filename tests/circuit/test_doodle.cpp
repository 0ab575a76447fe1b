#include <gtest/gtest.h>

#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "doodle_fixture.h"

using ::testing::ExitedWithCode;

TEST(Doodle, IsARegisteredCircuitWithoutFactory) {
    DoodleFixture t;
    EXPECT_EQ(t.cct->get_tag(), 1);
    EXPECT_EQ(t.doodle->get_tag(), 2);
    EXPECT_EQ(MM_CCT::find_cct_by_tag(2), t.doodle);
    EXPECT_EQ(MM_DOODLE_CCT::find_doodle_by_tag(2), t.doodle);
    EXPECT_EQ(t.dnug->get_factory(), nullptr);
    EXPECT_EQ(t.factory->get_num_ccts(), 1);
    // An ordinary circuit is no doodle: the doodle operations would run on an object of
    // another class.
    EXPECT_EQ(MM_DOODLE_CCT::find_doodle_by_tag(1), nullptr);
    EXPECT_EQ(MM_DOODLE_CCT::find_doodle_by_tag(0), nullptr);
    EXPECT_EQ(MM_DOODLE_CCT::find_doodle_by_tag(3), nullptr);
}

TEST(Doodle, FragsTakeTheNextTagUnderTheirNames) {
    DoodleFixture t;
    MM_SIG* s = t.doodle->add_sig("B");
    MM_FRAG* a = t.dfrag("A");
    MM_FRAG* b = t.dfrag("B");
    EXPECT_EQ(a->get_tag(), 1);
    EXPECT_EQ(b->get_tag(), 2);
    EXPECT_EQ(t.doodle->find_frag_by_name("A"), a);
    EXPECT_EQ(t.doodle->find_frag_by_tag(2), b);
    // The signal named B shares its record with the frag.
    EXPECT_EQ(t.doodle->find_sig_by_name("B"), s);
    EXPECT_EQ(t.doodle->add_sig("B"), s);
    EXPECT_EQ(t.doodle->get_num_sigs(), 1);
    EXPECT_CCT_OK(t.doodle);

    // The same in an ordinary circuit, whose own frags raise the mark.
    t.frag("X");
    MM_FRAG* y = t.nug->create_frag(new TEST_NUGGET("RULE", {}, {"O"}));
    t.nug->add_frag(y, "Y");
    EXPECT_EQ(y->get_tag(), 2);
    EXPECT_CCT_OK(t.cct);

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
    MM_SIG* existing = t.doodle->add_sig("P");

    EXPECT_EQ(t.dnug->clone_sig(plain), existing);
    MM_SIG* copy = t.dnug->clone_sig(kept);
    EXPECT_NE(copy, kept);
    EXPECT_STREQ(copy->get_name(), "K");
    EXPECT_TRUE(copy->no_merge());
    EXPECT_FALSE(existing->no_merge());
    EXPECT_EQ(t.doodle->get_num_sigs(), 2);
    EXPECT_CCT_OK(t.doodle);
}

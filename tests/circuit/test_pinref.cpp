/*
 * Checks the references that tie a pin to logical pins, each one a block tag, a pin index on that
 * block and an inversion flag. Lists are tested alone first, for ownership, lookup and
 * retargeting, and then through a pin's nugget, where the list may not exist yet.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmpinref.h"
#include "basmmwalk.h"
#include "cct_fixture.h"
#include "qdm/qdm_builder.h"

TEST(PinRef, PhysicalInversionAndSingleReference) {
    MM_PINREF_LIST list(4);
    EXPECT_EQ(list.get_single_pinref(), nullptr);
    list.add_pinref(12, 2, 1);
    MM_PINREF* r = list.get_single_pinref();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->get_logblk_tag(), 12u);
    EXPECT_EQ(r->get_lndpin_idx(), 2);
    EXPECT_TRUE(r->is_phys_inv());
    r->toggle_phys_inv();
    r->toggle_phys_inv();
    EXPECT_TRUE(r->is_phys_inv());
    list.add_pinref(13, 0, 0);
    EXPECT_EQ(list.get_single_pinref(), nullptr);
    // Toggling the list flips each reference in it; the earlier double toggle on r left it
    // inverted, so one more flip clears it.
    list.toggle_phys_inv();
    EXPECT_FALSE(r->is_phys_inv());
}

// The list owns what it holds until remove_pinref hands an entry back. One kept reference plus
// tags 2 to 9 make nine, and eight remain for the list to free.
TEST(PinRef, DestroyingAListFreesOnlyWhatItStillHolds) {
    auto* list = new MM_PINREF_LIST(1);
    auto* kept = new MM_PINREF(1, 0);
    list->add_pinref(kept);
    for (unsigned i = 2; i < 10; ++i)
        list->add_pinref(i, 0, 0);
    list->remove_pinref(kept);
    EXPECT_EQ(list->get_num_pinrefs(), 8);
    delete list; // ASan reports a leak or a double free here
    EXPECT_EQ(kept->get_logblk_tag(), 1u);
    delete kept;
}

// Two tagged logical blocks and one untouched by any reference.
struct LogBlocks {
    // The members depend on each other in declaration order: the builder, the top block, then the
    // two blocks with tags 7 and 8.
    Qdm_Builder b;
    Qdm_Block* top = b.top(b.view(b.design("d"), "EXPANDED"), "d");
    Qdm_Block* g1 = b.prim(top, "g1", 2, 2, 7);
    Qdm_Block* g2 = b.prim(top, "g2", 3, 2, 8);
};

TEST(PinRef, FindAndRetargetByLogicalBlockAndIndex) {
    LogBlocks lb;
    MM_PINREF_LIST list(1);
    list.add_pinref(8, 1, 0);
    list.add_pinref(7, 1, 1); // first reference to (g1, 1)
    list.add_pinref(7, 0, 0);
    list.add_pinref(7, 1, 0);
    MM_PINREF* first = list.find_pinref(lb.g1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->is_phys_inv());
    EXPECT_EQ(list.find_pinref(lb.g1, 2), nullptr);
    EXPECT_EQ(list.find_pinref(lb.top, 1), nullptr); // untagged

    // Both references to (7, 1) become (8, 0), each keeping its place and its own inversion flag;
    // (7, 0) is left alone because its index differs.
    list.modify_pinrefs(lb.g1, 1, lb.g2, 0);
    std::vector<std::tuple<unsigned, unsigned, int>> refs;
    for (MM_PINREF* r : mm_pinrefs(&list))
        refs.emplace_back(r->get_logblk_tag(), r->get_lndpin_idx(), r->is_phys_inv());
    const std::vector<std::tuple<unsigned, unsigned, int>> want = {
        {8, 1, 0}, {8, 0, 1}, {7, 0, 0}, {8, 0, 0}};
    EXPECT_EQ(refs, want);
    EXPECT_EQ(list.find_pinref(lb.g1, 1), nullptr);
}

// The logical blocks live in a separate design from the circuit. Only the tag and index connect
// them, so no shared setup is needed.
TEST(PinRef, PinCorrelationThroughTheNugget) {
    LogBlocks lb;
    CctFixture t;
    MM_FRAG* f = t.frag("F");
    MM_PIN* pin = t.in(f, 0);
    MM_PIN_NUGGET* pn = t.nug->get_nugget(pin);
    EXPECT_EQ(pn->find_pinref(lb.g1, 0), nullptr); // no list yet
    EXPECT_FALSE(pin->is_correlated_to_logpin(lb.g1, 0));
    pn->add_pinref(7, 0, 0);
    EXPECT_TRUE(pin->is_correlated_to_logpin(lb.g1, 0));
    EXPECT_FALSE(pin->is_correlated_to_logpin(lb.g2, 0));
    pn->modify_correlation(lb.g1, 0, lb.g2, 1);
    EXPECT_TRUE(pin->is_correlated_to_logpin(lb.g2, 1));
    EXPECT_FALSE(pin->is_correlated_to_logpin(lb.g1, 0));
    EXPECT_EXIT(t.nug->get_nugget(t.in(f, 1))->modify_correlation(lb.g1, 0, lb.g2, 1),
                ::testing::ExitedWithCode(3), "pinref is null.\n");
}

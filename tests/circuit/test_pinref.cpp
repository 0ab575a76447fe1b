#include <gtest/gtest.h>

#include "basmmpinref.h"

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
    list.toggle_phys_inv();
    EXPECT_FALSE(r->is_phys_inv());
}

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

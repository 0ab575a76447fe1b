/*
 * Checks that a LUTMAP nugget gives its frag numbered pins, that cast turns down the three other
 * kinds tried here, and that simulating the frag or toggling its pins ends the process.
 */
#include <gtest/gtest.h>

#include "basmmfragnug.h"
#include "basmmlutmap.h"
#include "model_fixture.h"

using ::testing::ExitedWithCode;

TEST(LutmapFrag, PinsKindAndRefusals) {
    ModelFixture t;
    MM_FRAG* f = t.add("MAP", new MM_LUTMAP_NUGGET(3, 2));
    ASSERT_EQ(f->get_num_in_pins(), 3);
    ASSERT_EQ(f->get_num_out_pins(), 2);
    EXPECT_STREQ(t.in(f, 2)->get_name(), "I2");
    EXPECT_STREQ(t.out(f, 1)->get_name(), "O1");
    EXPECT_STREQ(f->get_nugget_type(), "LUTMAP");
    EXPECT_EQ(f->get_model_type(), f->get_nugget_type());
    EXPECT_TRUE(f->is_phantom());
    EXPECT_EQ(MM_LUTMAP_NUGGET::cast(t.fn(f)), t.fn(f));
    EXPECT_EQ(t.fn(f)->get_model(), nullptr);
    // The lnm numbering runs through the inputs and then the outputs: 3 + 2 = 5 pins, so index 3
    // is the first output.
    EXPECT_EQ(f->get_num_lnm_pins(), 5);
    EXPECT_STREQ(f->get_lnm_pinname(3), "O0");

    MM_FRAG* empty = t.add("EMPTY", new MM_LUTMAP_NUGGET(0, 0));
    EXPECT_EQ(empty->get_num_in_pins() + empty->get_num_out_pins(), 0);

    EXPECT_EQ(MM_LUTMAP_NUGGET::cast(t.fn(t.frag("CELL", {"A"}, {"O"}, "RULE"))), nullptr);
    EXPECT_EQ(MM_LUTMAP_NUGGET::cast(t.fn(t.frag("CPLX", {}, {}, "COMPLEX"))), nullptr);
    EXPECT_EQ(MM_LUTMAP_NUGGET::cast(t.fn(t.frag("LUT", {"I0"}, {"OUT"}, "LUT"))), nullptr);

    // EXPECT_EXIT runs its statement in a child process, so f is still usable for the next
    // refusal.
    EXPECT_EXIT(t.simulate(f), ExitedWithCode(3), "can't simulate a LUTMAP\\.");
    EXPECT_EXIT(t.fn(f)->toggle_in_pin(0), ExitedWithCode(3), "can't toggle a LUTMAP\\.");
    EXPECT_EXIT(t.fn(f)->toggle_out_pin(1), ExitedWithCode(3), "can't toggle a LUTMAP\\.");
}

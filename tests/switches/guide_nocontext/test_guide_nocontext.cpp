// With VOR_MAP_NO_GUIDE_CONTEXT set at load, guide LUT blocks of the context
// cell type make no phantom and take no number.
#include <gtest/gtest.h>

#include <cstdlib>

#include "guide_lut_fixture.h"

TEST(GuideNoContext, ContextBlocksAreSkippedWithoutANumber) {
    GuideLutFixture t;
    t.lut("l1", "(<0>*<1>)", {"a", "b"}, "y");
    Qdm_Block* context = t.guide_lut("g1", {"a", "b"}, "y");
    t.b.prop(context, "QMODULE_CELLTYPE", "CONTEXT");
    Qdm_Block* lower = t.guide_lut("g2", {"a", "b"}, "y");
    t.b.prop(lower, "QMODULE_CELLTYPE", "context");
    Qdm_Block* plain = t.guide_lut("g3", {"a", "b"}, "y");
    // Read at load: clearing the variable now changes nothing.
    unsetenv("VOR_MAP_NO_GUIDE_CONTEXT");
    EXPECT_EQ(MA_GUIDE_TASK::create_guide_fmap(t.cct, context, MA_GUIDE_MODE_EXACT), nullptr);
    MM_FRAG* p2 = MA_GUIDE_TASK::create_guide_fmap(t.cct, lower, MA_GUIDE_MODE_EXACT);
    MM_FRAG* p3 = MA_GUIDE_TASK::create_guide_fmap(t.cct, plain, MA_GUIDE_MODE_EXACT);
    ASSERT_NE(p2, nullptr);
    ASSERT_NE(p3, nullptr);
    EXPECT_STREQ(p2->get_name(), "GUIDE_1_g2");
    EXPECT_STREQ(p3->get_name(), "GUIDE_2_g3");
}

// With VOR_MAP_NO_STUCK_AT set at load: removed constants leave no STUCK_AT mark.
#include <gtest/gtest.h>

#include "basmmnug.h"
#include "trim_fixture.h"

TEST(RemoveSigNoStuckAt, LeavesTheNetworkUnmarked) {
    for (MAY may : {MAY_0, MAY_1}) {
        SimFixture fx;
        LogicalDesign design;
        design.bind(fx.nug, "s");
        MM_SIG* s = fx.sig("s");
        set_may(fx, s, may);
        fx.nug->remove_sig(s);
        EXPECT_EQ(design.net_prop("s", "STUCK_AT"), "");
        EXPECT_EQ(fx.cct->find_sig_by_name("s"), nullptr);
    }
}

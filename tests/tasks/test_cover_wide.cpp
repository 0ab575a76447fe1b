// The cover leaves a LUT that is already wider than K as it is: no cut can stand for
// it, so it keeps its inputs, nothing is merged into it and it is merged into none of
// its loads; the logic around it is covered as usual.
#include <gtest/gtest.h>

#include <algorithm>

#include "basmalutmp.h"
#include "cover_fixture.h"

namespace {

using V = std::vector<std::string>;
using W = std::vector<std::int32_t>;

TEST(CoverWide, LutWiderThanKKeepsItsWidthInEveryMode) {
    for (const char* mode : {"area", "speed", "balanced"}) {
        CoverFixture fx;
        // w = XOR of q = !(a * b) and five inputs; r = w + h reads it.
        MM_SIG* p = fx.lut("p", {fx.input("a"), fx.input("b")}, "(<0>*<1>)");
        MM_SIG* q = fx.lut("q", {p}, "!<0>");
        fx.lut("w", {q, fx.input("d"), fx.input("e"), fx.input("f"), fx.input("g"), fx.input("h")});
        fx.lut("r", {fx.named("w"), fx.input("h2")}, "(<0>+<1>)");
        const auto before = exhaustive_values(fx.cct);
        MA_LUT_DYNAM d(fx.cct, mode, 0);
        d.cover(0, 4);
        EXPECT_EQ(d.get_stats().refused_collapses, 0) << mode;
        ASSERT_NE(fx.named("w"), nullptr) << mode;
        MM_FRAG* wide = fx.driver(fx.named("w"));
        EXPECT_EQ(wide->get_num_in_pins(), 6) << mode;
        EXPECT_EQ(fx.in(wide, 0)->get_sig(), q) << mode;
        EXPECT_EQ(fx.named("p"), nullptr) << mode << ": the NAND is one LUT";
        W widths = lut_widths(fx.cct);
        std::sort(widths.begin(), widths.end());
        EXPECT_EQ(widths, (W{2, 2, 6})) << mode;
        EXPECT_EQ(changed_sigs(before, fx.cct), V{}) << mode;
        EXPECT_CCT_OK(fx.cct);
    }
}

} // namespace

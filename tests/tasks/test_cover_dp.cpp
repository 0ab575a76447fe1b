// The dynamic program: comparison under each mode, the FG cost, the leaf limit of
// LUTs with a pack constraint, which solutions are kept, and saturating costs.
#include <gtest/gtest.h>

#include <climits>

#include "cover_fixture.h"
#include "pc/pc_constraint.h"

namespace {

using V = std::vector<std::string>;

struct CompareCase {
    MA_COVER_MODE mode;
    MA_LUT_SCORE x, y; // cost, depth, leaves, interiors
    bool x_better;
};

TEST(CoverDp, ComparisonKeysInModeOrder) {
    const CompareCase cases[] = {
        {MA_COVER_AREA, {2, 5, 6, 1}, {3, 0, 2, 1}, true},     // cost first
        {MA_COVER_AREA, {2, 5, 3, 1}, {2, 0, 4, 1}, true},     // then leaves
        {MA_COVER_AREA, {2, 1, 3, 1}, {2, 2, 3, 1}, true},     // then depth
        {MA_COVER_AREA, {2, 1, 3, 3}, {2, 1, 3, 2}, true},     // then more interiors
        {MA_COVER_AREA, {2, 1, 3, 2}, {2, 1, 3, 2}, false},    // a full tie keeps the first
        {MA_COVER_SPEED, {5, 1, 6, 1}, {1, 2, 2, 1}, true},    // depth first
        {MA_COVER_SPEED, {2, 1, 6, 1}, {3, 1, 2, 1}, true},    // then cost
        {MA_COVER_SPEED, {2, 1, 3, 1}, {2, 1, 4, 9}, true},    // then leaves
        {MA_COVER_BALANCED, {2, 1, 4, 1}, {2, 2, 3, 1}, true}, // cost, then depth
        {MA_COVER_AREA, {2, 1, 4, 1}, {2, 2, 3, 1}, false},    // area: leaves before depth
        {MA_COVER_BALANCED, {1, 9, 9, 1}, {2, 0, 1, 1}, true},
    };
    for (const CompareCase& c : cases) {
        MA_LUT_SOL::cover_mode = c.mode;
        EXPECT_EQ(c.x.is_better(c.y), c.x_better)
            << "mode " << c.mode << " cost " << c.x.cost << " depth " << c.x.depth;
    }
}

TEST(CoverDp, FgCostDoublesPerLeafBeyondTheFgSizeAndSaturates) {
    MA_LUT_SOL::cover_fg_size = 4;
    EXPECT_EQ(MA_LUT_SOL::lut_cost(4), 1);
    EXPECT_EQ(MA_LUT_SOL::lut_cost(5), 2);
    EXPECT_EQ(MA_LUT_SOL::lut_cost(6), 4);
    MA_LUT_SOL::cover_fg_size = 1;
    EXPECT_EQ(MA_LUT_SOL::lut_cost(70), INT64_MAX);
    MA_LUT_SOL::cover_fg_size = 0;
    EXPECT_EQ(MA_LUT_SOL::lut_cost(16), 1);
    EXPECT_EQ(MA_LUT_SOL::add_saturated(INT64_MAX - 1, 5), INT64_MAX);
    EXPECT_EQ(MA_LUT_SOL::add_saturated(40, 2), 42);
}

TEST(CoverDp, UnknownModeWarnsAndCaseDoesNotMatter) {
    CoverFixture fx;
    {
        MA_LUT_DYNAM d(fx.cct, "SPEED", 0);
        EXPECT_EQ(MA_LUT_SOL::cover_mode, MA_COVER_SPEED);
    }
    Port_MsgCapture capture;
    MA_LUT_DYNAM d(fx.cct, "fast", 3);
    EXPECT_EQ(MA_LUT_SOL::cover_mode, MA_COVER_AREA);
    EXPECT_EQ(MA_LUT_SOL::cover_fg_size, 3);
    EXPECT_EQ(capture.get_texts(Port_MsgLevel::Warning),
              V{"Unknown cover mode (fast) -- using 'area'.\n"});
}

// s = f(m, r), m = f(p, q), p, q and r LUTs of two inputs each: with K = 3 the
// cheapest cover is deeper than the shallowest one.
struct AreaOrSpeed : CoverFixture {
    MM_SIG* p = lut("p", {input("a"), input("b")});
    MM_SIG* q = lut("q", {input("c"), input("d")});
    MM_SIG* m = lut("m", {p, q});
    MM_SIG* r = lut("r", {input("e"), input("g")});
    MM_SIG* s = lut("s", {m, r});
};

TEST(CoverDp, SpeedAndAreaChooseDifferently) {
    {
        AreaOrSpeed fx;
        CoverPlan plan(fx.cct, 3, "area");
        EXPECT_EQ(plan.kept(), (V{"p: a b/p", "m: p c d/q m", "s: m e g/r s"}));
        EXPECT_EQ(plan.kept(fx.s)->get_cost(), 3);
        EXPECT_EQ(plan.kept(fx.s)->get_depth(), 2);
    }
    {
        AreaOrSpeed fx;
        CoverPlan plan(fx.cct, 3, "balanced");
        EXPECT_EQ(plan.kept(), (V{"p: a b/p", "m: p c d/q m", "s: m e g/r s"}));
    }
    AreaOrSpeed fx;
    CoverPlan plan(fx.cct, 3, "speed");
    EXPECT_EQ(plan.kept(), (V{"p: a b/p", "q: c d/q", "r: e g/r", "s: p q r/m s"}));
    EXPECT_EQ(plan.kept(fx.s)->get_cost(), 4);
    EXPECT_EQ(plan.kept(fx.s)->get_depth(), 1);
}

// s = f(x, y), x = f(a, b), y = f(c, d, e).
struct Wide : CoverFixture {
    MM_SIG* x = lut("x", {input("a"), input("b")});
    MM_SIG* y = lut("y", {input("c"), input("d"), input("e")});
    MM_SIG* s = lut("s", {x, y});
};

TEST(CoverDp, PackConstrainedLutKeepsToTheFgSize) {
    {
        Wide fx;
        CoverPlan plan(fx.cct, 5, "speed", 4);
        EXPECT_EQ(plan.kept(), (V{"s: a b c d e/x y s"}));
        EXPECT_EQ(plan.kept(fx.s)->get_cost(), 2);
    }
    Wide fx;
    fx.driver(fx.s)->set_pack_constraint(new PC_CONSTRAINT);
    CoverPlan plan(fx.cct, 5, "speed", 4);
    EXPECT_EQ(plan.kept(), (V{"y: c d e/y", "s: a b y/x s"}));
}

TEST(CoverDp, SingleLoadChainEndsAsOneSolutionInEveryMode) {
    for (const char* mode : {"area", "speed", "balanced"}) {
        CoverFixture fx;
        MM_SIG* c = fx.lut("c1", {fx.input("i0"), fx.input("i1")});
        c = fx.lut("c2", {c, fx.input("i2")});
        c = fx.lut("c3", {fx.input("i3"), c});
        fx.lut("end", {c, fx.input("i4")})->set_no_merge();
        CoverPlan plan(fx.cct, 5, mode);
        EXPECT_EQ(plan.kept(), (V{"end: i3 i0 i1 i2 i4/c1 c2 c3 end"})) << mode;
    }
}

TEST(CoverDp, CircuitWithoutLutsKeepsNothing) {
    CoverFixture fx;
    fx.cell("ff", {fx.input("a")});
    CoverPlan plan(fx.cct, 4);
    EXPECT_EQ(plan.cover_list->get_count(), 0);
    EXPECT_EQ(plan.kept(), V{});
}

// a(k) = f(a(k-1), b(k-1)), b(k) = g(a(k-1), b(k-1)): every signal has two loads, so
// each is a sub-circuit of its own and the cost doubles at every level.
TEST(CoverDp, LadderCostsSaturateInsteadOfOverflowing) {
    CoverFixture fx;
    MM_SIG* a = fx.input("a0");
    MM_SIG* b = fx.input("b0");
    for (int k = 1; k <= 80; ++k) {
        MM_SIG* na = fx.lut(("a" + std::to_string(k)).c_str(), {a, b});
        MM_SIG* nb = fx.lut(("b" + std::to_string(k)).c_str(), {a, b}, "(<0>*<1>)");
        a = na;
        b = nb;
    }
    for (const char* mode : {"area", "speed", "balanced"}) {
        CoverPlan plan(fx.cct, 2, mode);
        EXPECT_EQ(plan.kept().size(), 160u);
        EXPECT_EQ(plan.kept(fx.named("a10"))->get_cost(), (std::int64_t{1} << 10) - 1);
        EXPECT_EQ(plan.kept(a)->get_cost(), INT64_MAX);
        EXPECT_EQ(plan.kept(a)->get_depth(), 79);
    }
}

} // namespace

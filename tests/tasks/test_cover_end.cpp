// The whole cover: kept solutions collapsed into LUTs of at most K inputs, the
// functions at the surviving signals unchanged, and the shapes that used to leave
// wider LUTs, overflow costs or exhaust the stack.
#include <gtest/gtest.h>

#include "basmatagtab.h"
#include "basmmmodel.h"
#include "basmmrule.h"
#include "cover_fixture.h"
#include "dump_fixture.h"
#include "pc/pc_constraint.h"
#include "test_scale.h"

namespace {

using V = std::vector<std::string>;
using W = std::vector<std::int32_t>;

// Covers and answers the count of collapses the circuit refused.
std::int32_t cover(MM_CCT* cct, unsigned short k, const char* mode = "area",
                   unsigned short fg = 0) {
    MA_LUT_DYNAM d(cct, mode, fg);
    d.cover(0, k);
    return d.get_stats().refused_collapses;
}

TEST(CoverEnd, SingleLoadChainBecomesOneLutInEveryMode) {
    for (const char* mode : {"area", "speed", "balanced"}) {
        CoverFixture fx;
        MM_SIG* i1 = fx.input("i1");
        MM_SIG* c = fx.lut("c1", {fx.input("i0"), i1}, "(<0>*<1>)");
        c = fx.lut("c2", {c, fx.input("i2")});
        c = fx.lut("c3", {fx.input("i3"), c}, "(!<0>+<1>)");
        MM_SIG* end = fx.lut("end", {c, i1});
        end->set_no_merge();
        const auto before = exhaustive_values(fx.cct);
        EXPECT_EQ(cover(fx.cct, 4, mode), 0);
        EXPECT_EQ(lut_widths(fx.cct), W{4}) << mode;
        EXPECT_EQ(fx.named("c2"), nullptr);
        EXPECT_EQ(fx.named("end"), end);
        EXPECT_EQ(changed_sigs(before, fx.cct), V{}) << mode;
        EXPECT_CCT_OK(fx.cct);
    }
}

TEST(CoverEnd, SpeedAndAreaLeaveDifferentLuts) {
    for (const char* mode : {"area", "speed"}) {
        CoverFixture fx;
        MM_SIG* p = fx.lut("p", {fx.input("a"), fx.input("b")});
        MM_SIG* q = fx.lut("q", {fx.input("c"), fx.input("d")}, "(<0>*<1>)");
        MM_SIG* m = fx.lut("m", {p, q}, "(<0>+<1>)");
        MM_SIG* r = fx.lut("r", {fx.input("e"), fx.input("g")});
        fx.lut("s", {m, r}, "(<0>*!<1>)");
        const auto before = exhaustive_values(fx.cct);
        EXPECT_EQ(cover(fx.cct, 3, mode), 0);
        const W widths = std::string(mode) == "area" ? W{2, 3, 3} : W{2, 2, 2, 3};
        EXPECT_EQ(lut_widths(fx.cct), widths);
        EXPECT_EQ(changed_sigs(before, fx.cct), V{});
    }
}

TEST(CoverEnd, CircuitWithoutLutsIsUnchanged) {
    CoverFixture fx;
    MM_FRAG* ff = fx.cell("ff", {fx.input("a"), fx.input("b")});
    EXPECT_EQ(cover(fx.cct, 4), 0);
    EXPECT_EQ(fx.cct->get_num_frags(), 1);
    EXPECT_EQ(fx.cct->get_num_sigs(), 2);
    EXPECT_EQ(fx.in(ff, 1)->get_sig(), fx.named("b"));
}

// s = f(x, y), x = g(a, b), y = h(a, b, c), and x cannot be packed with s: the
// cone {a, b, c} of s would keep x as a fourth input.
TEST(CoverEnd, InteriorThatCannotBePackedWithTheRootStaysALut) {
    CoverFixture fx;
    MM_SIG* a = fx.input("a");
    MM_SIG* b = fx.input("b");
    MM_SIG* x = fx.lut("x", {a, b}, "(<0>*<1>)");
    MM_SIG* y = fx.lut("y", {a, b, fx.input("c")});
    MM_SIG* s = fx.lut("s", {x, y}, "(<0>+<1>)");
    auto* apart = new PC_CONSTRAINT;
    apart->set_can_combine(false);
    fx.driver(x)->set_pack_constraint(apart);
    fx.driver(s)->set_pack_constraint(new PC_CONSTRAINT);
    const auto before = exhaustive_values(fx.cct);
    EXPECT_EQ(cover(fx.cct, 3), 0);
    EXPECT_EQ(lut_widths(fx.cct), (W{2, 3, 2}));
    EXPECT_EQ(fx.driver(s)->get_num_in_pins(), 2);
    EXPECT_EQ(changed_sigs(before, fx.cct), V{});
}

TEST(CoverEnd, PhantomReaderKeepsItsSignalAndNoLutGrowsBeyondK) {
    CoverFixture fx;
    MM_SIG* c1 = fx.lut("c1", {fx.input("a"), fx.input("b")});
    MM_SIG* c2 = fx.lut("c2", {c1, fx.input("c")});
    MM_SIG* c3 = fx.lut("c3", {c2, fx.input("d")});
    fx.lut("c4", {c3, fx.input("e")});
    fx.connect(fx.in(fx.phantom("map"), 0), c2);
    const auto before = exhaustive_values(fx.cct);
    EXPECT_EQ(cover(fx.cct, 3), 0);
    EXPECT_EQ(fx.named("c2"), c2);
    EXPECT_EQ(lut_widths(fx.cct), (W{3, 3}));
    EXPECT_EQ(changed_sigs(before, fx.cct), V{});
}

TEST(CoverEnd, LadderWithSaturatedCostsStaysValid) {
    CoverFixture fx;
    MM_SIG* a = fx.input("a0");
    MM_SIG* b = fx.input("b0");
    for (int k = 1; k <= 80; ++k) {
        MM_SIG* na = fx.lut(("a" + std::to_string(k)).c_str(), {a, b});
        b = fx.lut(("b" + std::to_string(k)).c_str(), {a, b}, "(<0>+<1>)");
        a = na;
    }
    const auto before = exhaustive_values(fx.cct);
    EXPECT_EQ(cover(fx.cct, 4, "balanced"), 0);
    EXPECT_EQ(lut_widths(fx.cct).size(), 160u);
    EXPECT_EQ(changed_sigs(before, fx.cct), V{});
}

// 150,000 levels (45,000 under the sanitizers): far beyond what a recursion per level
// survives.
TEST(CoverEnd, ChainOf150000LutsNeedsNoDeepStack) {
    CoverFixture fx;
    const int n = kor_test::by_flavour(150000, 45000);
    MM_SIG* c = fx.input("i0");
    for (int k = 1; k <= n; ++k)
        c = fx.lut(("c" + std::to_string(k)).c_str(),
                   {c, fx.input(("i" + std::to_string(k)).c_str())});
    EXPECT_EQ(cover(fx.cct, 4), 0);
    const W widths = lut_widths(fx.cct);
    EXPECT_EQ(widths.size(), static_cast<std::size_t>(n / 3));
    EXPECT_EQ(*std::max_element(widths.begin(), widths.end()), 4);
}

// The most LUTs on a path ending in the signal's driver, by walking back.
std::int32_t lut_depth_at(MM_SIG* sig) {
    MM_PIN* drv = sig ? sig->get_single_drive_pin() : nullptr;
    if (!drv || !drv->get_frag()->is_lut())
        return 0;
    std::int32_t deepest = 0;
    for (std::int32_t i = 0; i < drv->get_frag()->get_num_in_pins(); ++i)
        deepest =
            std::max(deepest, lut_depth_at(drv->get_frag()->get_in_pin_by_count(i)->get_sig()));
    return deepest + 1;
}

// A chain of 9 LUTs ending in a no-merge signal, then a chain of 6 from there,
// and a LUT beside them: with K = 4 three levels make a LUT, so 3 + 2 + 1 LUTs in
// three sub-circuits, 5 deep.
TEST(CoverEnd, StatsCountTheLutsDepthAndSubcircuits) {
    CoverFixture fx;
    MM_SIG* c = fx.input("i0");
    for (int k = 1; k <= 15; ++k) {
        c = fx.lut(("c" + std::to_string(k)).c_str(),
                   {c, fx.input(("i" + std::to_string(k)).c_str())});
        if (k == 9)
            c->set_no_merge();
    }
    MM_SIG* lone = fx.lut("lone", {fx.input("a"), fx.input("b")});
    MA_LUT_DYNAM d(fx.cct, MA_COVER_SETTINGS{4, 0, "area"});
    d.cover(0, 4);
    const MA_COVER_STATS& stats = d.get_stats();
    EXPECT_EQ(stats.luts, static_cast<std::int32_t>(lut_widths(fx.cct).size()));
    EXPECT_EQ(stats.luts, 6);
    EXPECT_EQ(stats.lut_depth, lut_depth_at(c));
    EXPECT_EQ(stats.lut_depth, 5);
    EXPECT_EQ(lut_depth_at(lone), 1);
    EXPECT_EQ(stats.subccts, 3);
    EXPECT_EQ(stats.refused_collapses, 0);
    EXPECT_EQ(stats.limit_warnings, 0);
}

// K is the settings' one: cover's argument repeats it, or gives it when the
// settings have none; another value is a misuse.
TEST(CoverEnd, CoverTakesTheSettingsK) {
    CoverFixture fx;
    MM_SIG* x = fx.lut("x", {fx.input("a"), fx.input("b")});
    fx.lut("y", {x, fx.input("c")});
    MA_LUT_DYNAM given(fx.cct, "area", 0);
    given.cover(0, 3);
    EXPECT_EQ(given.get_settings().lut_size, 3);
    EXPECT_EQ(given.get_stats().luts, 1);
    EXPECT_EXIT(MA_LUT_DYNAM(fx.cct, MA_COVER_SETTINGS{4, 0, "area"}).cover(0, 2),
                ::testing::ExitedWithCode(3),
                "cover: LUT size 2 differs from the settings' LUT size 4");
}

// The reconvergent voter read from a dump with the tags the map gives, covered,
// and dumped again with every tag mapped back.
std::string covered_with_tags(const GenTagMap& tag, const GenTagMap& untag, const char* name) {
    std::unique_ptr<MM_CCT> cct(read_text(gen_dump(gen_aig_voter(31), tag), nullptr, name));
    cct->simulate();
    cover(cct.get(), 4);
    const std::string text = dump_text(cct.get());
    std::string back;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = text.find_first_not_of("-0123456789", i);
        const std::size_t n = (end == std::string::npos ? text.size() : end) - i;
        const bool number = n > 0 && text.find_first_of("0123456789", i) < i + n;
        back += number ? std::to_string(untag(std::stoi(text.substr(i, n))))
                       : text.substr(i, n ? n : 1);
        i += n ? n : 1;
    }
    return back;
}

// Tags are only keys: negative ones and one far beyond the number of signals give
// the cover of the same netlist with its tags from 1 up.
TEST(CoverEnd, SignalAndFragTagsOfAnyValueGiveTheSameCover) {
    const GenTagMap same = gen_same_tag;
    const std::string want = covered_with_tags(same, same, "tags_same");
    ASSERT_NE(want.find("MM_LUT_FRAG"), std::string::npos);
    // Only tags are mapped: the other numbers of a dump are small and positive.
    const struct {
        const char* name;
        GenTagMap tag, untag;
    } maps[] = {
        {"negative", [](std::int32_t t) { return -t; },
         [](std::int32_t t) { return t < 0 ? -t : t; }},
        {"huge", [](std::int32_t t) { return 2000000000 + t; },
         [](std::int32_t t) { return t >= 2000000000 ? t - 2000000000 : t; }},
        {"mixed", [](std::int32_t t) { return t % 2 ? -t : 2000000000 + t; },
         [](std::int32_t t) { return t < 0             ? -t
                                     : t >= 2000000000 ? t - 2000000000
                                                       : t; }},
    };
    for (const auto& m : maps)
        EXPECT_EQ(covered_with_tags(m.tag, m.untag, m.name), want) << m.name;
}

// The cover's tables by tag: tags within the bound in the dense array, negative and far
// ones in the side map; clear sets every entry of both back to none.
TEST(CoverTagTable, ClearResetsDenseAndSideEntries) {
    MA_TAG_TABLE<int> table(10, 2, -1); // tags 0 to 10 dense
    const std::int32_t tags[] = {0, 10, 11, -1, INT32_MIN, 2000000000};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 6; ++i)
            table.set(tags[i], i);
        int visited = 0;
        table.for_each_set([&visited](int) { ++visited; });
        EXPECT_EQ(visited, 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(table.get(tags[i]), i) << tags[i];
        table.clear();
        visited = 0;
        table.for_each_set([&visited](int) { ++visited; });
        EXPECT_EQ(visited, 0);
        for (std::int32_t tag : tags)
            EXPECT_EQ(table.get(tag), -1) << tag;
    }
}

// q = f(y, c), x = f(a, q), y = f(x, b), o = f(y, d): y feeds back through q.
struct Feedback : CoverFixture {
    MM_SIG* a = input("a");
    MM_SIG* b = input("b");
    MM_SIG* c = input("c");
    MM_SIG* d = input("d");
    MM_SIG* y = sig("y");
    MM_SIG* q = lut("q", {y, c});
    MM_SIG* x = lut("x", {a, q});
    MM_SIG* o = lut("o", {lut_onto(y, {x, b}), d});
};

TEST(CoverEnd, FeedbackLoopIsCoveredThroughItsCyclePoint) {
    {
        Feedback fx;
        {
            CoverPlan plan(fx.cct, 4);
            EXPECT_EQ(cut_text(plan.kept(fx.y)), "a y c b/q x y");
        }
        EXPECT_EQ(cover(fx.cct, 4), 0);
        MM_FRAG* ly = fx.driver(fx.y);
        std::string reads;
        for (std::int32_t i = 0; i < ly->get_num_in_pins(); ++i)
            reads += fx.in(ly, i)->get_sig()->get_name();
        EXPECT_EQ(reads, "bayc");
        // y = x XOR b = a XOR q XOR b = a XOR y XOR c XOR b: the XOR of all four.
        MM_BDD_FUNC* xor4 = MM_BDD_FUNC::read_from_name(CoverFixture::xor_of(4).c_str());
        EXPECT_TRUE(fx.get_lut_func(ly)->is_equivalent(xor4));
        delete xor4;
        EXPECT_EQ(fx.named("q"), nullptr);
        EXPECT_EQ(fx.named("x"), nullptr);
        EXPECT_CCT_OK(fx.cct);
    }
    Feedback fx;
    {
        CoverPlan plan(fx.cct, 3);
        EXPECT_EQ(cut_text(plan.kept(fx.x)), "a y c/q x");
        EXPECT_EQ(cut_text(plan.kept(fx.y)), "x b/y");
    }
    EXPECT_EQ(cover(fx.cct, 3), 0);
    EXPECT_EQ(lut_widths(fx.cct), (W{3, 2, 2}));
    EXPECT_EQ(fx.named("q"), nullptr);
    EXPECT_CCT_OK(fx.cct);
}

// A flip-flop of a library model reads x, which would otherwise be an interior of
// s's cone, and drives the LUT t. The flip-flop stays (a frag that is not a LUT),
// x bounds the cones (one of its loads is retained) and keeps its LUT, and the
// flip-flop's output q is a leaf of t's cone.
TEST(CoverEnd, FlipFlopBoundsTheConesAndItsOutputIsALeaf) {
    static MM_MODEL* dff = [] {
        auto* m = new MM_MODEL("COVERDFF", 2, 0, 0);
        m->add_in_name("D", 0);
        m->add_out_name("Q", 0);
        auto* rule = new MM_IN_RULE(m);
        rule->read("* * 01");
        m->add_in_rule(rule);
        return m;
    }();
    CoverFixture fx;
    MM_SIG* x = fx.lut("x", {fx.input("a"), fx.input("b")});
    MM_SIG* y = fx.lut("y", {x, fx.input("c")});
    MM_SIG* s = fx.lut("s", {y, fx.input("d")});
    MM_FRAG* ff = fx.model_frag("ff", dff);
    fx.connect(fx.in(ff, 0), x);
    MM_SIG* q = fx.sig("q");
    fx.connect(fx.out(ff), q);
    MM_SIG* r = fx.lut("r", {q, fx.input("e")});
    MM_SIG* t = fx.lut("t", {r, fx.input("g")});
    const auto before = exhaustive_values(fx.cct);
    {
        CoverPlan plan(fx.cct, 4);
        EXPECT_EQ(plan.kept(), (V{"x: a b/x", "s: x c d/y s", "t: q e g/r t"}));
    }
    EXPECT_EQ(cover(fx.cct, 4), 0);
    EXPECT_EQ(fx.in(ff, 0)->get_sig(), x);
    EXPECT_EQ(fx.out(ff)->get_sig(), q);
    EXPECT_EQ(lut_widths(fx.cct), (W{2, 3, 3}));
    EXPECT_EQ(fx.named("y"), nullptr);
    EXPECT_EQ(fx.named("r"), nullptr);
    EXPECT_EQ(fx.driver(t)->get_num_in_pins(), 3);
    EXPECT_EQ(fx.named("s"), s);
    EXPECT_EQ(changed_sigs(before, fx.cct), V{});
    EXPECT_CCT_OK(fx.cct);
}

} // namespace

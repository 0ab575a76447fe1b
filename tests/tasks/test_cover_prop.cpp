// The cover on random small netlists: whatever the LUT size, mode and FG size, the
// functions at the surviving signals stay, no LUT exceeds K, the signals that must
// be retained survive, and the circuit refuses a collapse only of a LUT that an
// earlier collapse left without loads.
#include <gtest/gtest.h>

#include <numeric>

#include "basmmwalk.h"
#include "cover_fixture.h"
#include "pc/pc_constraint.h"
#include "test_scale.h"

namespace {

// A random netlist of 5 to 80 LUTs of at most max_inputs inputs over at most 12
// inputs, with no_merge signals, no_collapse_lut pins, pack constraints that cannot
// combine and phantom readers sprinkled in by the same seed.
void build(CoverFixture& fx, std::uint64_t seed, std::int32_t max_inputs) {
    std::mt19937_64 rng(seed);
    auto pick = [&rng](std::int32_t n) {
        return static_cast<std::int32_t>(rng() % static_cast<std::uint64_t>(n));
    };
    const std::int32_t gates = 5 + pick(76);
    const std::int32_t inputs = 3 + pick(10);
    gen_build(fx.cct, gen_random(gates, seed, 12, inputs, max_inputs));
    for (MM_FRAG* f : mm_frags(fx.cct)) {
        switch (pick(24)) {
        case 0:
            f->get_out_pin_by_count(0)->get_sig()->set_no_merge();
            break;
        case 1:
            f->get_in_pin_by_count(0)->set_no_collapse_lut();
            break;
        case 2:
            f->get_out_pin_by_count(0)->set_no_collapse_lut();
            break;
        case 3:
        case 4: {
            auto* pack = new PC_CONSTRAINT;
            pack->set_can_combine(pick(2) == 0);
            f->set_pack_constraint(pack);
            break;
        }
        default:
            break;
        }
    }
    for (int p = pick(3); p > 0; --p) {
        const std::string name = "s" + std::to_string(inputs + pick(gates));
        fx.connect(fx.in(fx.phantom(("map" + std::to_string(p) + name).c_str()), 0),
                   fx.named(name.c_str()));
    }
}

// LUTs whose output signal has no load.
std::int32_t unloaded_luts(MM_CCT* cct) {
    std::int32_t n = 0;
    for (MM_FRAG* f : mm_frags(cct)) {
        MM_SIG* s = f->is_lut() ? f->get_single_out_pin()->get_sig() : nullptr;
        n += f->is_lut() && (!s || s->get_num_load_pins() == 0);
    }
    return n;
}

// Seed 71 has refused collapses.
TEST(CoverProperty, RandomNetlistsKeepTheirFunctions) {
    std::vector<std::uint64_t> seeds(kor_test::by_flavour(25, 6));
    std::iota(seeds.begin(), seeds.end(), 1);
    seeds.push_back(71);
    for (std::uint64_t seed : seeds)
        for (unsigned short k = 2; k <= 6; ++k)
            for (const char* mode : {"area", "speed", "balanced"})
                for (unsigned short fg : {0, 4}) {
                    SCOPED_TRACE("seed " + std::to_string(seed) + " K " + std::to_string(k) + " " +
                                 mode + " fg " + std::to_string(fg));
                    CoverFixture fx;
                    build(fx, seed, std::min<std::int32_t>(k, 4));
                    const auto before = exhaustive_values(fx.cct);
                    const std::vector<std::string> survivors = gen_must_survive(fx.cct);
                    const std::int32_t unloaded = unloaded_luts(fx.cct);
                    MA_LUT_DYNAM d(fx.cct, mode, fg);
                    d.cover(0, k);
                    ASSERT_LE(d.get_stats().refused_collapses, unloaded_luts(fx.cct) - unloaded);
                    for (std::int32_t width : lut_widths(fx.cct))
                        ASSERT_LE(width, k);
                    for (const std::string& name : survivors)
                        ASSERT_NE(fx.named(name.c_str()), nullptr) << name;
                    ASSERT_EQ(changed_sigs(before, fx.cct), std::vector<std::string>{});
                    ASSERT_EQ(mm_check_cct(fx.cct), std::vector<std::string>{});
                }
}

// An earlier kept cone becomes a constant: z = p and c = p XOR z collapse into c = 0,
// which makes x = y AND c the constant 0 and s = x XOR i3 a buffer of i3. The cone of
// s then compacts x away, y loses its only load, and the collapse of y into x that
// the cover planned is refused: y is left driving nothing.
TEST(CoverProperty, ConstantConeLeavesARefusedCollapse) {
    CoverFixture fx;
    MM_SIG* p = fx.input("p");
    MM_SIG* i1 = fx.input("i1");
    MM_SIG* i2 = fx.input("i2");
    MM_SIG* i3 = fx.input("i3");
    for (MM_SIG* s : {p, i1, i2, i3})
        fx.set_no_clip(s);
    MM_SIG* z = fx.lut("z", {p}, "<0>");
    MM_SIG* c = fx.lut("c", {p, z}, "(<0>@<1>)");
    c->set_no_merge();
    MM_SIG* y = fx.lut("y", {i1, i2}, "(<0>@<1>)");
    MM_SIG* x = fx.lut("x", {y, c}, "(<0>*<1>)");
    MM_SIG* s = fx.lut("s", {x, i3}, "(<0>@<1>)");
    fx.set_no_clip(s);
    const auto before = exhaustive_values(fx.cct);
    MA_LUT_DYNAM d(fx.cct, "area", 0);
    d.cover(0, 4);
    EXPECT_EQ(d.get_stats().refused_collapses, 1);
    EXPECT_TRUE(c->is_stuck_at_0());
    MM_FRAG* ls = fx.driver(s);
    ASSERT_EQ(ls->get_num_in_pins(), 1);
    EXPECT_EQ(fx.in(ls, 0)->get_sig(), i3);
    ASSERT_EQ(fx.named("y"), y);
    EXPECT_EQ(y->get_num_load_pins(), 0);
    EXPECT_EQ(changed_sigs(before, fx.cct), std::vector<std::string>{});
    EXPECT_EQ(mm_check_cct(fx.cct), std::vector<std::string>{});
}

} // namespace

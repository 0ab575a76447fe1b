// The cover on random small netlists: whatever the LUT size, mode and FG size, the
// functions at the surviving signals stay, no LUT exceeds K, the signals that must
// be retained survive and the circuit refuses no collapse the cover asks for.
#include <gtest/gtest.h>

#include "cover_fixture.h"
#include "pc/pc_constraint.h"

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
    PLIST_ITER it;
    fx.cct->push_frag_iter(it);
    for (MM_FRAG* f = fx.cct->get_first_frag(it); f; f = fx.cct->get_next_frag(it)) {
        switch (pick(24)) {
        case 0:
            fx.nug->get_nugget(f->get_out_pin_by_count(0)->get_sig())->set_no_merge();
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
    fx.cct->pop_frag_iter(it);
    for (int p = pick(3); p > 0; --p) {
        const std::string name = "s" + std::to_string(inputs + pick(gates));
        fx.connect(fx.in(fx.phantom(("map" + std::to_string(p) + name).c_str()), 0),
                   fx.named(name.c_str()));
    }
}

TEST(CoverProperty, RandomNetlistsKeepTheirFunctions) {
    for (std::uint64_t seed = 1; seed <= 25; ++seed)
        for (unsigned short k = 2; k <= 6; ++k)
            for (const char* mode : {"area", "speed", "balanced"})
                for (unsigned short fg : {0, 4}) {
                    SCOPED_TRACE("seed " + std::to_string(seed) + " K " + std::to_string(k) + " " +
                                 mode + " fg " + std::to_string(fg));
                    CoverFixture fx;
                    build(fx, seed, std::min<std::int32_t>(k, 4));
                    const auto before = exhaustive_values(fx.cct);
                    const std::vector<std::string> survivors = gen_must_survive(fx.cct);
                    MA_LUT_DYNAM d(fx.cct, mode, fg);
                    d.cover(0, k);
                    ASSERT_EQ(d.get_num_refused_collapses(), 0);
                    for (std::int32_t width : lut_widths(fx.cct))
                        ASSERT_LE(width, k);
                    for (const std::string& name : survivors)
                        ASSERT_NE(fx.named(name.c_str()), nullptr) << name;
                    ASSERT_EQ(changed_sigs(before, fx.cct), std::vector<std::string>{});
                    ASSERT_EQ(check_cct(fx.cct), std::vector<std::string>{});
                }
}

} // namespace

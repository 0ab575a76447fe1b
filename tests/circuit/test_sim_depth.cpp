// The depth of the simulation's work stack: chains far longer than any call stack allows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "basmmbdd.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmsignug.h"
#include "port/port_msg.h"
#include "sim_fixture.h"
#include "sim_nugget.h"
#include "test_scale.h"

namespace {

// A chain of n frags from a constant source, every other one an inverter: look-up
// tables, or boot-cycle test frags. With the default limit every signal is observed
// on its own: a chain of changes cut every 100 signals is taken up again by a pass
// over the whole circuit, which on a chain this long would take hours.
void check_deep_chain(int n, bool boot, bool observe_each) {
    SIM_NUGGET::log_calls = false;
    SimFixture fx;
    MM_FRAG* src = fx.driver("src", MAY{true, false, false});
    MM_SIG* prev = fx.sig("s0");
    fx.connect(fx.out(src), prev);
    std::vector<MM_SIG*> sigs{prev};
    for (int i = 1; i <= n; ++i) {
        const std::string name = "f" + std::to_string(i);
        MM_FRAG* f;
        if (boot) {
            f = fx.sim_frag(name.c_str(), 1, 1, i % 2 ? SimMode::Inv : SimMode::Buf);
            fx.nugget_of(f)->boot = 1;
        } else {
            auto* func = new MM_BDD_FUNC(0);
            if (i % 2)
                func->complement();
            f = fx.nug->create_frag(new MM_LUT_NUGGET(func));
            fx.name_frag(f, name.c_str());
            fx.nug->add_frag(f);
        }
        fx.connect(fx.in(f, 0), prev);
        prev = fx.sig(("s" + std::to_string(i)).c_str());
        fx.connect(fx.out(f), prev);
        sigs.push_back(prev);
        if (observe_each)
            fx.nug->get_nugget(prev)->set_no_clip();
    }
    fx.nug->get_nugget(prev)->set_no_clip();
    fx.cct->simulate();
    // s0 = 0, then the values go pairwise through the inverters: 0 1 1 0 0 1 1 ...
    for (int i = 0; i <= n; ++i) {
        const bool one = ((i + 1) / 2) % 2 == 1;
        ASSERT_EQ(SimFixture::flags(sigs[i]), one ? "1" : "0") << i;
        ASSERT_FALSE(sigs[i]->is_redundant()) << i;
    }
    if (!boot) {
        EXPECT_EQ(fx.cct->get_num_bufinvs(), 0); // every one ends a constant
    }
}

class SimulateDepth : public ::testing::TestWithParam<const char*> {};

TEST_P(SimulateDepth, LongBufferInverterChain) {
    if (GetParam())
        setenv("VOR_MAP_SIM_RECURSION_LIMIT", GetParam(), 1);
    Port_MsgCapture cap;
    check_deep_chain(kor_test::by_flavour(100000, 40000), false, !GetParam());
}

TEST_P(SimulateDepth, LongBootCycleChain) {
    if (GetParam())
        setenv("VOR_MAP_SIM_RECURSION_LIMIT", GetParam(), 1);
    Port_MsgCapture cap;
    check_deep_chain(kor_test::by_flavour(100000, 40000), true, !GetParam());
}

INSTANTIATE_TEST_SUITE_P(Limits, SimulateDepth, ::testing::Values(nullptr, "0", "-1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param
                                                    ? info.param[0] == '-' ? "negative" : "zero"
                                                    : "default");
                         });

} // namespace

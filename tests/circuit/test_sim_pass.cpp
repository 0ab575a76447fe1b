// Whole-circuit simulation with its environment switches, local re-simulation,
// the buffer/inverter list, pulled signals and boot cycles.
#include <gtest/gtest.h>

#include <cstdlib>

#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmsignug.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "sim_fixture.h"
#include "sim_nugget.h"

namespace {

using Texts = std::vector<std::string>;

// A chain src -> b1 -> ... -> bn -> sink of buffers; returns the signals in order.
std::vector<MM_SIG*> make_chain(SimFixture& fx, int n) {
    std::vector<MM_SIG*> sigs;
    MM_FRAG* src = fx.driver("src", MAY{true, false, false});
    sigs.push_back(fx.sig("s0"));
    fx.connect(fx.out(src), sigs.back());
    for (int i = 1; i <= n; ++i) {
        MM_FRAG* b = fx.sim_frag(("b" + std::to_string(i)).c_str(), 1, 1, SimMode::Buf);
        fx.connect(fx.in(b, 0), sigs.back());
        sigs.push_back(fx.sig(("s" + std::to_string(i)).c_str()));
        fx.connect(fx.out(b), sigs.back());
    }
    fx.nug->get_nugget(sigs.back())->set_no_clip();
    return sigs;
}

struct ENV_ROW {
    const char* limit;   // VOR_MAP_SIM_RECURSION_LIMIT, null for unset
    bool skip_restart;   // VOR_MAP_SKIP_OBSERVE_RESTART
    Texts status, debug; // on an empty circuit
};

void PrintTo(const ENV_ROW& row, std::ostream* os) {
    *os << (row.limit ? row.limit : "unset") << (row.skip_restart ? " skip restart" : "");
}

class SimulateEnv : public ::testing::TestWithParam<ENV_ROW> {};

TEST_P(SimulateEnv, EmptyCircuitMessages) {
    const ENV_ROW& row = GetParam();
    if (row.limit)
        setenv("VOR_MAP_SIM_RECURSION_LIMIT", row.limit, 1);
    if (row.skip_restart)
        setenv("VOR_MAP_SKIP_OBSERVE_RESTART", "", 1);
    SimFixture fx;
    Port_MsgCapture cap;
    fx.cct->simulate();
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Status), row.status);
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Debug), row.debug);
    EXPECT_EQ(cap.get_records().size(), row.status.size() + row.debug.size());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SimulateEnv,
    ::testing::Values(
        ENV_ROW{nullptr, false, {}, {"observe restart\n"}},
        ENV_ROW{"0", false, {"sim_recursion_limit 0\n"}, {}},
        ENV_ROW{"25xyz", false, {"sim_recursion_limit 25\n"}, {"observe restart\n"}},
        ENV_ROW{"-7", false, {"sim_recursion_limit -7\n"}, {"observe restart\n"}},
        ENV_ROW{"99999999999", false, {"sim_recursion_limit 2147483647\n"}, {"observe restart\n"}},
        ENV_ROW{
            "-99999999999", false, {"sim_recursion_limit -2147483648\n"}, {"observe restart\n"}},
        ENV_ROW{nullptr, true, {}, {}}));

TEST(SimulateEnvDeath, UnparsableLimitIsFatal) {
    for (const char* text : {"abc", "", "-"}) {
        setenv("VOR_MAP_SIM_RECURSION_LIMIT", text, 1);
        EXPECT_EXIT(
            {
                SimFixture fx;
                fx.cct->simulate();
            },
            ::testing::ExitedWithCode(3), "Couldn't parse VOR_MAP_SIM_RECURSION_LIMIT");
    }
}

// Every limit gives the same marks on a chain; only a limit shorter than the chain cuts.
TEST(SimulateChain, LimitsGiveTheSameMarks) {
    for (const char* limit : {"0", "1", "3", "100", "-1", "-99999999999"}) {
        setenv("VOR_MAP_SIM_RECURSION_LIMIT", limit, 1);
        SimFixture fx;
        std::vector<MM_SIG*> sigs = make_chain(fx, 10);
        Port_MsgCapture cap;
        fx.cct->simulate();
        for (MM_SIG* s : sigs) {
            EXPECT_EQ(SimFixture::flags(s), "0") << limit << " " << s->get_name();
            EXPECT_FALSE(s->is_redundant()) << limit << " " << s->get_name();
        }
        const Texts debug = cap.get_texts(Port_MsgLevel::Debug);
        const long long value = std::strtoll(limit, nullptr, 10);
        const bool cut = value > 0 && value < 10;
        EXPECT_EQ(std::count(debug.begin(), debug.end(), "hit forward limit\n") > 0, cut) << limit;
        EXPECT_EQ(std::count(debug.begin(), debug.end(), "observe restart\n"),
                  std::string(limit) == "0" ? 0 : 1);
    }
}

// Limit 3 on a chain of 10: the first pass reaches depth 0, the passes go on until one
// pass no longer does.
TEST(SimulateChain, ForwardPassesRepeatUntilUncut) {
    setenv("VOR_MAP_SIM_RECURSION_LIMIT", "3", 1);
    setenv("VOR_MAP_SKIP_OBSERVE_RESTART", "1", 1);
    SimFixture fx;
    make_chain(fx, 10);
    Port_MsgCapture cap;
    fx.cct->simulate();
    const Texts debug = cap.get_texts(Port_MsgLevel::Debug);
    ASSERT_FALSE(debug.empty());
    const auto forward = std::count(debug.begin(), debug.end(), "hit forward limit\n");
    EXPECT_GE(forward, 1);
    EXPECT_EQ(debug.front(), "hit forward limit\n");
}

TEST(SimulateBufinv, ListFollowsTheFrags) {
    SimFixture fx;
    MM_SIG* a = fx.sig("a");
    MM_SIG* b = fx.sig("b");
    MM_SIG* c = fx.sig("c");
    MM_FRAG* src = fx.driver("src", MAY{true, true, false});
    fx.connect(fx.out(src), a);
    MM_FRAG* inv = fx.sim_frag("inv", 1, 1, SimMode::Inv);
    MM_FRAG* buf = fx.sim_frag("buf", 1, 1, SimMode::Buf);
    fx.connect(fx.in(buf, 0), a);
    fx.connect(fx.out(buf), b);
    fx.connect(fx.in(inv, 0), b);
    fx.connect(fx.out(inv), c);
    fx.nug->get_nugget(c)->set_no_clip();
    fx.cct->simulate();
    auto list = [&] {
        std::vector<std::string> names;
        for (MM_FRAG* f : mm_bufinvs(fx.cct))
            names.push_back(f->get_name());
        return names;
    };
    // Frag-list order is inv, buf; both became buffers or inverters in the initial pass.
    EXPECT_EQ(list(), (std::vector<std::string>{"inv", "buf"}));
    EXPECT_TRUE(inv->is_inv());

    // buf stops being a buffer: it leaves the list; then it becomes one again and joins at the end.
    fx.nugget_of(buf)->mode = SimMode::Fixed;
    fx.cct->simulate_from_frag(buf);
    EXPECT_EQ(list(), (std::vector<std::string>{"inv"}));
    fx.nugget_of(buf)->mode = SimMode::Buf;
    fx.cct->simulate_from_frag(buf);
    fx.cct->simulate_from_frag(buf);
    EXPECT_EQ(list(), (std::vector<std::string>{"inv", "buf"}));
}

TEST(SimulatePulled, TristateWithPullUpNeverFloats) {
    SimFixture fx;
    MM_SIG* s = fx.sig("s");
    MM_FRAG* tri = fx.driver("tri", MAY{false, true, true});
    MM_FRAG* pull = fx.driver("pull", MAY{false, true, false}, 0, 1);
    fx.connect(fx.out(tri), s);
    fx.connect(fx.out(pull), s);
    MM_FRAG* load = fx.sink("load", s);
    fx.cct->simulate();
    EXPECT_EQ(SimFixture::flags(s), "1");
    EXPECT_EQ(SimFixture::flags(fx.out(load)->get_sig()), "1");
    EXPECT_FALSE(fx.is_pulled(s));
    EXPECT_EQ(MM_CCT_NUGGET::get_pulled_sigs()->get_num_live(), 0);
}

// A tristate buffer: its input's values, or Z; an input that may float gives anything.
class TRISTATE_NUGGET : public SIM_NUGGET {
public:
    TRISTATE_NUGGET() : SIM_NUGGET(1, 1) {}
    void simulate(MM_FRAG* frag) override {
        const MM_SIG* s = frag->get_in_pin_by_count(0)->get_sig();
        const bool any = !s || !s->is_never_Z();
        MM_PIN* out = frag->get_out_pin_by_count(0);
        out->set_never_0(this, !any && s->is_never_0());
        out->set_never_1(this, !any && s->is_never_1());
        out->set_never_Z(this, 0);
    }
};

// s1 (tristate 1 and pull-up) is pulled; the drain holds it at 1, which lets the
// tristate buffer drive s2 only 1 or Z, so the value rule puts s2 (with its own
// pull-up) on the list during the drain, and the same drain holds it at 1.
TEST(SimulatePulled, DrainReachesTheSignalItAdds) {
    SimFixture fx;
    MM_SIG* s1 = fx.sig("s1");
    MM_SIG* s2 = fx.sig("s2");
    fx.connect(fx.out(fx.driver("tri", MAY{false, true, true})), s1);
    fx.connect(fx.out(fx.driver("pull1", MAY{false, true, false}, 0, 1)), s1);
    MM_FRAG* buf = fx.nug->create_frag(new TRISTATE_NUGGET);
    fx.name_frag(buf, "tbuf");
    fx.nug->add_frag(buf);
    fx.connect(fx.in(buf, 0), s1);
    fx.connect(fx.out(buf), s2);
    fx.connect(fx.out(fx.driver("pull2", MAY{false, true, false}, 0, 1)), s2);
    MM_FRAG* load = fx.sink("load", s2);
    fx.cct->simulate();
    EXPECT_EQ(SimFixture::flags(s1), "1");
    EXPECT_EQ(SimFixture::flags(s2), "1");
    EXPECT_EQ(SimFixture::flags(fx.out(load)->get_sig()), "1");
    EXPECT_FALSE(fx.is_pulled(s1));
    EXPECT_FALSE(fx.is_pulled(s2));
    EXPECT_EQ(MM_CCT_NUGGET::get_pulled_sigs()->get_num_live(), 0);
}

// The boot-all-cycles flag as each simulation of a boot frag saw it.
struct BootFixture : SimFixture {
    MM_FRAG* boot = sim_frag("boot", 1, 1, SimMode::Buf);
    MM_SIG* in_sig = sig("i");
    MM_SIG* out_sig = sig("o");

    BootFixture() {
        nugget_of(boot)->boot = 1;
        MM_FRAG* src = driver("src", MAY{true, false, false});
        connect(out(src), in_sig);
        connect(in(boot, 0), in_sig);
        connect(out(boot), out_sig);
        nug->get_nugget(out_sig)->set_no_clip();
    }
};

TEST(SimulateBoot, BootFragsEndSettled) {
    BootFixture fx;
    fx.cct->simulate();
    // While the flag was on, the boot frag drove 0 and 1; the last pass re-simulated it without.
    const std::vector<signed char>& seen = fx.nugget_of(fx.boot)->boot_seen;
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(sim_log().back(), "boot");
    EXPECT_EQ(SimFixture::flags(fx.out_sig), "0");
    EXPECT_FALSE(MM_CCT_NUGGET::boot_all_cycles());
}

TEST(SimulateBoot, SkipBootCyclesStillResimulates) {
    setenv("SKIP_BOOT_CYCLES", "", 1);
    BootFixture fx;
    fx.cct->simulate();
    const std::vector<signed char>& seen = fx.nugget_of(fx.boot)->boot_seen;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 0);
    // The boot frag comes first in the frag list; only the boot-cycle pass simulates it last.
    EXPECT_EQ(sim_log().back(), "boot");
    EXPECT_EQ(SimFixture::flags(fx.out_sig), "0");
}

TEST(SimulateLocal, FromSigAndNoClip) {
    SimFixture fx;
    std::vector<MM_SIG*> sigs = make_chain(fx, 3);
    fx.cct->simulate();
    // Marking a signal no_clip re-simulates from it, once.
    MM_SIG* mid = sigs[2];
    EXPECT_FALSE(mid->is_redundant());
    sim_log().clear();
    fx.cct->set_no_clip(mid);
    EXPECT_TRUE(mid->no_clip());
    EXPECT_FALSE(sim_log().empty()); // re-simulated from the signal
    sim_log().clear();
    fx.cct->set_no_clip(mid);
    EXPECT_TRUE(sim_log().empty()); // already marked: nothing again
}

// A signal on the pulled list that is deleted with its circuit before the drain.
TEST(SimulatePulled, DeletedSignalLeavesTheList) {
    {
        SimFixture fx;
        MM_SIG* s = fx.sig("s");
        MM_FRAG* tri = fx.driver("tri", MAY{false, true, true});
        MM_FRAG* pull = fx.driver("pull", MAY{false, true, false}, 0, 1);
        fx.set_out(tri, MAY{false, true, true});
        fx.set_out(pull, MAY{false, true, false});
        fx.connect(fx.out(tri), s);
        fx.connect(fx.out(pull), s);
        fx.nug->deduce_sig_forward(s, 0);
        ASSERT_TRUE(fx.is_pulled(s));
    }
    EXPECT_EQ(MM_CCT_NUGGET::get_pulled_sigs()->get_num_live(), 0);
    SimFixture other;
    other.nug->simulate_pulled();
}

} // namespace

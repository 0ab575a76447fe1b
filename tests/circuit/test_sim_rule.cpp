// The value rule and the observability rule of one signal.
#include <gtest/gtest.h>

#include <functional>

#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmsignug.h"
#include "basmmxref.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"
#include "sim_fixture.h"
#include "sim_nugget.h"

namespace {

// The three flags of a MAY say, in order, whether the driver may put out 0, 1 and Z. So {false,
// true, true} is a tristate that drives 1 or floats, which a lone driver turns into the flags text
// "1Z".
const MAY ANY{true, true, false};
const MAY ONLY0{true, false, false};
const MAY ONLY1{false, true, false};
const MAY TRI{true, true, true};
const MAY TRI0{true, false, true};
const MAY TRI1{false, true, true};

// Drivers d0 and d1 of the signal, each driving the value (with the weak pulls).
void drive_twice(SimFixture& fx, MM_SIG* s, const MAY& may, signed char weak0 = 0,
                 signed char weak1 = 0) {
    // The values go onto the output pin before it is connected, because the tests call the rule
    // directly and never simulate the frags. The names d0 and d1 matter: the expected error texts
    // contain them.
    for (const char* name : {"d0", "d1"}) {
        MM_FRAG* f = fx.driver(name, may, weak0, weak1);
        fx.set_out(f, may);
        fx.connect(fx.out(f), s);
    }
}

// One driver of a table row. A weak flag marks the value that is driven weakly: ONLY1 with weak1
// is a pull-up, and ONLY0 with weak0 is a pull-down. ONLY0 with weak1 is a wired 0, whose 0 is
// still strong.
struct DRIVER {
    MAY may;
    signed char weak0 = 0;
    signed char weak1 = 0;
    bool inv = false;
};

// One case of the value rule: the drivers go in, and the folded flags, the place on the pulled
// list and the exact messages come out. Driver order counts, since it is the order of connection.
struct VALUE_ROW {
    const char* what;
    std::vector<DRIVER> drivers;
    const char* flags; // the signal's may-values afterwards
    bool pulled;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// The test framework finds this function by its name and signature, and prints the row's text in
// failure messages instead of the raw bytes.
void PrintTo(const VALUE_ROW& row, std::ostream* os) {
    *os << row.what;
}

// This text fixes the names s, d0 and d1, so it fits only a signal called s with exactly those two
// drivers. SHORT depends on the signal's name alone.
const char* const MULT = "Bus s driven by d0 and d1 has multiple active drivers.\n";
const char* const SHORT = "Short on signal s detected.\n";

class ValueRule : public ::testing::TestWithParam<VALUE_ROW> {};

// Builds the row's drivers on a fresh signal, runs the value rule once and compares everything it
// leaves behind. An expected empty message list is checked too, so an unexpected error or warning
// fails the row.
TEST_P(ValueRule, FoldsDrivers) {
    const VALUE_ROW& row = GetParam();
    SimFixture fx;
    MM_SIG* s = fx.sig("s");
    for (std::size_t i = 0; i < row.drivers.size(); ++i) {
        const DRIVER& d = row.drivers[i];
        MM_FRAG* f = fx.driver(("d" + std::to_string(i)).c_str(), d.may, d.weak0, d.weak1);
        fx.set_out(f, d.may);
        // Inversion sits on the pin and swaps 0 and 1 for the signal: a driver set to ONLY1 behind
        // an inverted pin gives the flags "0".
        if (d.inv)
            fx.nug->toggle_pin(fx.out(f));
        fx.connect(fx.out(f), s);
    }
    // The capture starts after the circuit is built, so it holds just what the rule reports.
    Port_MsgCapture cap;
    fx.nug->deduce_sig_control(s);
    EXPECT_EQ(SimFixture::flags(s), row.flags);
    EXPECT_EQ(fx.is_pulled(s), row.pulled);
    // The mark on the signal and its membership of the list shared by the circuits must agree, so
    // both are compared with the same expected value.
    EXPECT_EQ(MM_CCT_NUGGET::get_pulled_sigs()->contains(s), row.pulled);
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Error), row.errors);
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Warning), row.warnings);
}

// The rows show how strength decides. ANY with TRI is an error, because one driver never floats
// while the other may drive. TRI0 with TRI1 is accepted as "01Z", since both may float. A pull-up
// against ONLY0 gives "0" with a warning in either order. A tristate whose only value agrees with
// the pull, such as TRI1 with a pull-up, keeps "1Z" and is marked pulled.
INSTANTIATE_TEST_SUITE_P(
    Rows, ValueRule,
    ::testing::Values(
        VALUE_ROW{"no driver keeps the fresh flags", {}, "Z", false, {}, {}},
        VALUE_ROW{"one driver", {{TRI1}}, "1Z", false, {}, {}},
        VALUE_ROW{
            "one inverted driver that never drives 0", {{ONLY1, 0, 0, true}}, "0", false, {}, {}},
        VALUE_ROW{"two tristates", {{TRI}, {TRI}}, "01Z", false, {}, {}},
        VALUE_ROW{"two tristates driving one value each", {{TRI0}, {TRI1}}, "01Z", false, {}, {}},
        VALUE_ROW{"two strong drivers", {{ANY}, {ANY}}, "01", false, {MULT}, {}},
        VALUE_ROW{"strong driver and tristate", {{ANY}, {TRI}}, "01", false, {MULT}, {}},
        VALUE_ROW{"tristate driving 1 with a pull-up", {{TRI1}, {ONLY1, 0, 1}}, "1Z", true, {}, {}},
        VALUE_ROW{
            "tristate driving 0 with a pull-down", {{TRI0}, {ONLY0, 1, 0}}, "0Z", true, {}, {}},
        VALUE_ROW{
            "pull-up and pull-down", {{ONLY1, 0, 1}, {ONLY0, 1, 0}}, "01", false, {}, {SHORT}},
        VALUE_ROW{"strong 0 beats a pull-up", {{ONLY0}, {ONLY1, 0, 1}}, "0", false, {}, {SHORT}},
        VALUE_ROW{"a pull-up loses to a later strong 0",
                  {{ONLY1, 0, 1}, {ONLY0}},
                  "0",
                  false,
                  {},
                  {SHORT}},
        VALUE_ROW{"two wired 0", {{ONLY0, 0, 1}, {ONLY0, 0, 1}}, "0", false, {}, {}},
        VALUE_ROW{
            "wired 0 against wired 1", {{ONLY0, 0, 1}, {ONLY1, 1, 0}}, "0", false, {MULT}, {}},
        VALUE_ROW{"strong 0 and strong 1 both always driving",
                  {{ONLY0}, {ONLY1}},
                  "0",
                  false,
                  {MULT},
                  {}},
        VALUE_ROW{"two pull-ups", {{ONLY1, 0, 1}, {ONLY1, 0, 1}}, "1", false, {}, {}},
        VALUE_ROW{"inverted tristate and pull-down",
                  {{TRI1, 0, 0, true}, {ONLY0, 1, 0}},
                  "0Z",
                  true,
                  {},
                  {}}),
    [](const ::testing::TestParamInfo<VALUE_ROW>& info) {
        // Test names may hold only letters, digits and underscores, and must be unique within the
        // suite. "two pull-ups" becomes two_pull_ups, so two texts that differ only in punctuation
        // would collide. The cast is needed because std::isalnum is undefined for negative char
        // values.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// The driver text of the multiple-driver error for three and four drivers, and an unnamed frag.
TEST(ValueRuleReport, NamesEveryDriver) {
    // Three and four drivers show that commas separate the names until the last one, which follows
    // "and". Each round has its own fixture, so the drivers of the first do not reach the second.
    for (int n : {3, 4}) {
        SimFixture fx;
        MM_SIG* s = fx.sig("bus");
        for (int i = 0; i < n; ++i) {
            MM_FRAG* f = fx.driver(("d" + std::to_string(i)).c_str(), ANY);
            fx.set_out(f, ANY);
            fx.connect(fx.out(f), s);
        }
        Port_MsgCapture cap;
        fx.nug->deduce_sig_control(s);
        const std::string expect = n == 3 ? "d0, d1 and d2" : "d0, d1, d2 and d3";
        EXPECT_EQ(cap.get_texts(Port_MsgLevel::Error),
                  std::vector<std::string>{"Bus bus driven by " + expect +
                                           " has multiple active drivers.\n"});
    }
}

// Each simulation of the signal finds the conflict or the short again; each is
// reported once.
TEST(ValueRuleReport, ASignalIsReportedOnce) {
    SimFixture fx;
    MM_SIG* conflict = fx.sig("s");
    drive_twice(fx, conflict, ANY);
    MM_SIG* shorted = fx.sig("t");
    // The driver called up is ONLY1 with weak1, and down is ONLY0 with weak0. Two opposing pulls
    // are a short, not a driver conflict, so this signal yields the warning and the other yields
    // the error.
    for (const char* name : {"up", "down"}) {
        const bool up = name[0] == 'u';
        MM_FRAG* f = fx.driver(name, up ? ONLY1 : ONLY0, up ? 0 : 1, up ? 1 : 0);
        fx.set_out(f, up ? ONLY1 : ONLY0);
        fx.connect(fx.out(f), shorted);
    }
    Port_MsgCapture cap;
    // The rule runs six times, three for each signal, yet one error and one warning are expected.
    // Alternating the signals also shows that a report on one does not depend on the other being
    // reported in between.
    for (int pass = 0; pass < 3; ++pass)
        for (MM_SIG* s : {conflict, shorted})
            fx.nug->deduce_sig_control(s);
    // MULT can be reused here because the conflicting signal is named s.
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Error), std::vector<std::string>{MULT});
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Warning),
              std::vector<std::string>{"Short on signal t detected.\n"});
}

TEST(ValueRuleReport, UnnamedDriverPrintsNull) {
    SimFixture fx;
    MM_SIG* s = fx.sig("s");
    MM_FRAG* named = fx.driver("d0", ANY);
    fx.set_out(named, ANY);
    fx.connect(fx.out(named), s);
    // A frag outside the circuit has no name record.
    auto* n = new SIM_NUGGET(0, 1);
    // The frag is created but not passed to add_frag, which leaves it without a name for the
    // message. Its output values are not set either: the fresh pin already counts as an active
    // driver.
    MM_FRAG* unnamed = fx.nug->create_frag(n);
    fx.connect(fx.out(unnamed), s);
    {
        Port_MsgCapture cap;
        fx.nug->deduce_sig_control(s);
        EXPECT_EQ(cap.get_texts(Port_MsgLevel::Error),
                  std::vector<std::string>{"Bus s driven by d0 and NULL has multiple active "
                                           "drivers.\n"});
    }
    // The frag was never added to the circuit, so the test takes it off the signal and deletes it
    // itself. The pin must leave first, or the signal would still refer to a deleted frag's pin.
    fx.nug->disconnect(fx.out(unnamed));
    fx.nug->delete_frag(unnamed);
}

// The bus is named after the signal's logical network when it has one.
TEST(ValueRuleReport, BusNameIsTheLogicalNetwork) {
    // Builds a small logical design whose only purpose is to supply a network called logical_bus.
    // The builder is declared before the context and the circuit, so it outlives both.
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("chip"), "EXPANDED");
    Qdm_Block* top = b.top(view, "chip");
    Qdm_Pin* pin = b.pin(top, "A", Qdm_Pin::PIN_INPUT);
    Qdm_Signal* net_sig = b.signal(top, "logical_bus", {pin});
    Qdh_PrimContext ctx("Korlib", b.get_qdm());

    SimFixture fx;
    MM_SIG* s = fx.sig("s");
    // The link goes through the cross-reference entry for "s" and must exist before the rule runs,
    // as the message is composed then. The error then shows logical_bus, although the signal is
    // still called s.
    fx.nug->get_xref_cache()->find_xref("s")->set_network(QdmResolve(&ctx, net_sig->GetNetwork()));
    drive_twice(fx, s, ANY);
    Port_MsgCapture cap;
    fx.nug->deduce_sig_control(s);
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Error),
              std::vector<std::string>{"Bus logical_bus driven by d0 and d1 has multiple active "
                                       "drivers.\n"});
}

TEST(ValueRuleGuard, StuckSignalKeepsItsFlagsWhenDriversMayFloat) {
    SimFixture fx;
    MM_SIG* s = fx.sig("s");
    // Both drivers may drive 1 or float, so the first run of the rule leaves "1Z".
    drive_twice(fx, s, TRI1);
    fx.nug->deduce_sig_control(s);
    ASSERT_EQ(SimFixture::flags(s), "1Z");
    MM_SIG_NUGGET* sn = fx.nug->get_nugget(s);
    // Removing Z turns "1Z" into the constant "1". The drivers then change to TRI0, which would
    // otherwise fold to "0Z". Because they may float, the constant stays at 1; drivers that never
    // float would instead end in the fatal oscillation tested below.
    sn->set_never_Z(1); // stuck at 1
    for (const char* name : {"d0", "d1"})
        fx.set_out(fx.cct->find_frag_by_name(name), TRI0);
    fx.nug->deduce_sig_control(s);
    EXPECT_EQ(SimFixture::flags(s), "1");
}

TEST(ValueRuleGuard, NoClipStuckAtZMayBeAnything) {
    SimFixture fx;
    MM_SIG* s = fx.sig("s");
    // With no driver, a fresh signal has the flags "Z". The no_clip mark must be set before the
    // rule runs, and it widens the result to "01Z".
    fx.nug->get_nugget(s)->set_no_clip();
    fx.nug->deduce_sig_control(s);
    EXPECT_EQ(SimFixture::flags(s), "01Z");
}

// Makes the signal a constant and then gives it two drivers that always drive the opposite value.
// With from_one the flags start as "1" and the drivers fold to "0", which the rule must refuse.
void flip_constant(bool from_one) {
    SimFixture fx;
    MM_SIG* s = fx.sig("s");
    MM_SIG_NUGGET* sn = fx.nug->get_nugget(s);
    sn->set_never_0(from_one);
    sn->set_never_1(!from_one);
    sn->set_never_Z(1);
    const MAY other = from_one ? ONLY0 : ONLY1;
    // The weak 1 keeps the drivers from conflicting with each other: two ONLY0 drivers become
    // wired 0s and two ONLY1 drivers become pull-ups. Both pairs fold without a message, so the
    // change of the constant is the only problem left.
    drive_twice(fx, s, other, 0, 1);
    fx.nug->deduce_sig_control(s);
}

// The fatal path ends the process with code 3, so each direction runs in a child process. The
// expected text is a regular expression matched against the child's error output, which is why the
// full stop is escaped.
TEST(ValueRuleGuardDeath, OscillationIsFatal) {
    EXPECT_EXIT(flip_constant(false), ::testing::ExitedWithCode(3),
                "simulation 0 to 1 oscillation on sig s\\.");
    EXPECT_EXIT(flip_constant(true), ::testing::ExitedWithCode(3),
                "simulation 1 to 0 oscillation on sig s");
}

// A bidirectional cell: its input half reads the signal that its output half drives.
struct BiFixture : SimFixture {
    // The base fixture is constructed before these members, so they can already create frags and
    // signals through it.
    MM_FRAG* bi = sim_frag("bi", 1, 1);
    MM_SIG* s = sig("s");

    BiFixture() {
        SIM_NUGGET* n = nugget_of(bi);
        n->lnm_types = {Qdm_Pin::PIN_BIDIR};
        // Both halves point at entry 0 of lnm_types, the bidirectional one. This shared index is
        // what pairs the input with its output.
        n->lnm_in = {0};
        n->lnm_out = {0};
        connect(out(bi), s);
        connect(in(bi, 0), s);
        // The input is made live explicitly. A redundant signal in the tests below is then due to
        // the bidirectional rule and not to a redundant load.
        in(bi, 0)->set_redundant(nug->get_nugget(bi), 0);
    }
};

// The input half is live throughout, and only the other drivers change. Alone, the cell would just
// read back its own output, so the signal is redundant. A driver that can put out a value makes
// the reading meaningful.
TEST(ObserveRule, DefunctBidirectionalLoadDoesNotObserve) {
    BiFixture fx;
    fx.nug->deduce_sig_observe(fx.s);
    EXPECT_TRUE(fx.s->is_redundant());

    // Another driver that can drive makes the input half a real load.
    MM_FRAG* d = fx.driver("d", TRI);
    fx.set_out(d, TRI);
    fx.connect(fx.out(d), fx.s);
    fx.nug->deduce_sig_observe(fx.s);
    EXPECT_FALSE(fx.s->is_redundant());

    // A driver that only ever floats does not.
    fx.set_out(d, MAY{false, false, true});
    fx.nug->deduce_sig_observe(fx.s);
    EXPECT_TRUE(fx.s->is_redundant());
}

// The bidirectional half stays defunct, since the signal has no other driver. The answer therefore
// follows the second load alone: redundant while that load is, observed once it turns live.
TEST(ObserveRule, OtherObservedLoadObserves) {
    BiFixture fx;
    MM_FRAG* load = fx.sim_frag("load", 1, 0);
    fx.connect(fx.in(load, 0), fx.s);
    fx.in(load, 0)->set_redundant(fx.nug->get_nugget(load), 1);
    fx.nug->deduce_sig_observe(fx.s);
    EXPECT_TRUE(fx.s->is_redundant());
    fx.in(load, 0)->set_redundant(fx.nug->get_nugget(load), 0);
    fx.nug->deduce_sig_observe(fx.s);
    EXPECT_FALSE(fx.s->is_redundant());
}

// The signal has no loads, so the first run marks it redundant. After set_no_clip the same circuit
// gives the opposite answer, which shows that the mark counts as an observer by itself.
TEST(ObserveRule, NoClipIsObserved) {
    SimFixture fx;
    MM_SIG* s = fx.sig("s");
    fx.nug->deduce_sig_observe(s);
    EXPECT_TRUE(s->is_redundant());
    fx.nug->get_nugget(s)->set_no_clip();
    fx.nug->deduce_sig_observe(s);
    EXPECT_FALSE(s->is_redundant());
}

// The rule reads the signal's count of live loads: every change of a load's redundancy
// or connection, in any order, keeps the count and the rule's answer right.
TEST(ObserveRule, LiveLoadCountFollowsEveryChange) {
    SimFixture fx;
    MM_SIG* s = fx.sig("s");
    std::vector<MM_FRAG*> plain;
    for (const char* name : {"a", "b", "c"}) {
        plain.push_back(fx.sim_frag(name, 1, 1));
        // Clearing two_sided keeps these frags out of the second count, whereas bi keeps the
        // default and enters both counts while live.
        fx.nugget_of(plain.back())->two_sided = 0;
    }
    MM_FRAG* bi = fx.sim_frag("bi", 1, 1); // may be two-sided: the rule looks at it
    auto redundant = [&](MM_FRAG* f, bool on) { fx.in(f, 0)->set_redundant(fx.nugget_of(f), on); };
    // One change and the two counts expected after it. The two-sided loads are a subset of the
    // live ones, so two_sided never exceeds live.
    struct STEP {
        const char* what;
        std::function<void()> act;
        std::int32_t live, two_sided;
    };
    // The steps build on each other and cannot be reordered. After "b turns live" the live loads
    // are b and bi, giving 2 and 1. When b leaves, the count drops to 1, and changing b while it
    // is disconnected must not lower it again. At the end a returns with the live state it had
    // before every pin left, giving 1.
    const std::vector<STEP> steps = {
        {"a connects live", [&] { fx.connect(fx.in(plain[0], 0), s); }, 1, 0},
        {"b connects redundant",
         [&] {
             redundant(plain[1], true);
             fx.connect(fx.in(plain[1], 0), s);
         },
         1, 0},
        {"a turns redundant", [&] { redundant(plain[0], true); }, 0, 0},
        {"a stays redundant", [&] { redundant(plain[0], true); }, 0, 0},
        {"bi connects live", [&] { fx.connect(fx.in(bi, 0), s); }, 1, 1},
        {"b turns live", [&] { redundant(plain[1], false); }, 2, 1},
        {"an output on s changes nothing",
         [&] {
             fx.connect(fx.out(plain[2], 0), s);
             fx.out(plain[2], 0)->set_redundant(fx.nugget_of(plain[2]), 1);
         },
         2, 1},
        {"b leaves", [&] { fx.nug->disconnect(fx.in(plain[1], 0)); }, 1, 1},
        {"b changes while away", [&] { redundant(plain[1], true); }, 1, 1},
        {"bi turns redundant", [&] { redundant(bi, true); }, 0, 0},
        {"a turns live", [&] { redundant(plain[0], false); }, 1, 0},
        {"every pin leaves", [&] { fx.nug->disconnect_all_pins(s); }, 0, 0},
        {"a comes back live", [&] { fx.connect(fx.in(plain[0], 0), s); }, 1, 0},
    };
    for (const STEP& step : steps) {
        step.act();
        // The counts are compared before the rule runs, so they must already be right from the
        // connection or redundancy change itself.
        EXPECT_EQ(s->get_num_live_loads(), step.live) << step.what;
        EXPECT_EQ(s->get_num_live_two_sided_loads(), step.two_sided) << step.what;
        EXPECT_CCT_OK(fx.cct);
        fx.nug->deduce_sig_observe(s);
        // Here the answer depends on the live count alone, even when bi is the only live load: it
        // has no bidirectional pin set up, so it is not treated as defunct.
        EXPECT_EQ(s->is_redundant(), step.live == 0) << step.what;
    }
}

// Redundant loads ahead of a defunct bidirectional half and then a live plain load.
TEST(ObserveRule, LiveLoadBehindRedundantOnesObserves) {
    BiFixture fx;
    // The fixture leaves this input live, so it is made redundant first. With the three loads
    // added next, the signal has four loads and none of them is live.
    fx.in(fx.bi, 0)->set_redundant(fx.nug->get_nugget(fx.bi), 1);
    for (int i = 0; i < 3; ++i) {
        MM_FRAG* f = fx.sim_frag(("r" + std::to_string(i)).c_str(), 1, 0);
        fx.nugget_of(f)->two_sided = 0;
        fx.connect(fx.in(f, 0), fx.s);
        fx.in(f, 0)->set_redundant(fx.nugget_of(f), 1);
    }
    fx.nug->deduce_sig_observe(fx.s);
    EXPECT_TRUE(fx.s->is_redundant());
    fx.in(fx.bi, 0)->set_redundant(fx.nug->get_nugget(fx.bi), 0); // defunct: s has no other driver
    fx.nug->deduce_sig_observe(fx.s);
    EXPECT_TRUE(fx.s->is_redundant());
    // The new input is live without being set so, and it is connected last. The signal now has two
    // live loads, the defunct half and this one, and the rule must not stop at the first.
    MM_FRAG* last = fx.sim_frag("live", 1, 0);
    fx.nugget_of(last)->two_sided = 0;
    fx.connect(fx.in(last, 0), fx.s);
    fx.nug->deduce_sig_observe(fx.s);
    EXPECT_FALSE(fx.s->is_redundant());
}

void observe_without_partner() {
    BiFixture fx;
    // The input still refers to entry 0, the bidirectional one, but the only output now refers to
    // entry 1. No output shares the input's entry, so the search for its other half finds nothing
    // and ends fatally.
    fx.nugget_of(fx.bi)->lnm_types = {Qdm_Pin::PIN_BIDIR, Qdm_Pin::PIN_OUTPUT, Qdm_Pin::PIN_INPUT};
    fx.nugget_of(fx.bi)->lnm_out = {1};
    fx.nug->deduce_sig_observe(fx.s);
}

// The helper builds its fixture inside the child process, so the fatal exit with code 3 leaves the
// test program running.
TEST(ObserveRuleDeath, MissingPartnerIsFatal) {
    EXPECT_EXIT(observe_without_partner(), ::testing::ExitedWithCode(3),
                "couldn't find bi partner\\.");
}

} // namespace

// Retention rules, the cover list, sinks and cycle points, and the partition into
// fanout-free sub-circuits.
#include <gtest/gtest.h>

#include <functional>

#include "cover_fixture.h"
#include "pc/pc_constraint.h"

namespace {

using V = std::vector<std::string>;

// x = LUT(a, b) read by s = LUT(x, b); each row changes the circuit and asks one rule.
struct Retain : CoverFixture {
    MM_SIG* a = input("a");
    MM_SIG* b = input("b");
    MM_SIG* x = lut("x", {a, b});
    // Stays null until a row builds the reader, so a row that skips this step sees x without
    // loads.
    MM_SIG* s = nullptr;
};

// One row of the table: ask first changes the fresh circuit and then returns the rule's answer,
// where nonzero means retained.
struct RetainCase {
    const char* name;
    std::function<signed char(Retain&, MA_DYNAM&)> ask;
    bool retained;
};

// Asks about the signal x. The Frag rows pass a frag instead, and the two answers can differ on
// the same circuit: x without loads is retained as a signal, yet its driver is not retained as a
// frag.
signed char sig_rule(Retain& fx, MA_DYNAM& d) {
    return d.must_retain(fx.x);
}

const RetainCase retain_cases[] = {
    {"PlainLutInsideACone",
     [](Retain& fx, MA_DYNAM& d) {
         // The baseline: one unmarked LUT reads x, and x may be merged. Most signal rows below
         // start from this circuit and add one change, so a different answer comes from that
         // change.
         fx.s = fx.lut("s", {fx.x, fx.b});
         return sig_rule(fx, d);
     },
     false},
    {"NoMerge",
     [](Retain& fx, MA_DYNAM& d) {
         fx.s = fx.lut("s", {fx.x, fx.b});
         fx.x->set_no_merge();
         return sig_rule(fx, d);
     },
     true},
    {"NoDriver", [](Retain& fx, MA_DYNAM& d) { return d.must_retain(fx.a); }, true},
    {"TwoDrivers",
     [](Retain& fx, MA_DYNAM& d) {
         fx.s = fx.lut("s", {fx.x, fx.b});
         // A cell without inputs becomes the second driver of x.
         fx.connect(fx.out(fx.cell("other", {})), fx.x);
         return sig_rule(fx, d);
     },
     true},
    {"DrivingPinNoCollapse",
     [](Retain& fx, MA_DYNAM& d) {
         fx.s = fx.lut("s", {fx.x, fx.b});
         fx.out(fx.driver(fx.x))->set_no_collapse_lut();
         return sig_rule(fx, d);
     },
     true},
    {"PhantomReader",
     [](Retain& fx, MA_DYNAM& d) {
         fx.s = fx.lut("s", {fx.x, fx.b});
         // The reader s alone would allow the merge; the additional phantom load is enough to
         // forbid it.
         fx.connect(fx.in(fx.phantom("map"), 0), fx.x);
         return sig_rule(fx, d);
     },
     true},
    {"NoLoads", [](Retain& fx, MA_DYNAM& d) { return sig_rule(fx, d); }, true},
    {"LoadPinNoCollapse",
     [](Retain& fx, MA_DYNAM& d) {
         fx.s = fx.lut("s", {fx.x, fx.b});
         // Pin 0 of the reader is the one connected to x, so the mark sits on the load side of the
         // signal.
         fx.in(fx.driver(fx.s), 0)->set_no_collapse_lut();
         return sig_rule(fx, d);
     },
     true},
    {"LoadIsNotALut",
     [](Retain& fx, MA_DYNAM& d) {
         fx.s = fx.lut("s", {fx.x, fx.b});
         fx.cell("ff", {fx.x});
         return sig_rule(fx, d);
     },
     true},
    {"LoadReadsAnInputWithoutSignal",
     [](Retain& fx, MA_DYNAM& d) {
         // The null entry creates a third input pin with no signal on it, and the default function
         // depends on that pin.
         fx.s = fx.lut("s", {fx.x, fx.b, nullptr});
         return sig_rule(fx, d);
     },
     true},
    {"LoadHasAnUnusedInputWithoutSignal",
     [](Retain& fx, MA_DYNAM& d) {
         // The same open third pin, but the function names inputs 0 and 1 alone, so the pin does
         // not matter and x may be merged.
         fx.s = fx.lut("s", {fx.x, fx.b, nullptr}, "(<0>@<1>)");
         return sig_rule(fx, d);
     },
     false},
    {"FragNotALut", [](Retain& fx, MA_DYNAM& d) { return d.must_retain(fx.cell("ff", {fx.x})); },
     true},
    {"FragOutputWithoutSignal",
     [](Retain& fx, MA_DYNAM& d) {
         fx.disconnect(fx.out(fx.driver(fx.x)));
         // Once its output is disconnected the LUT can't be reached through x, so it is looked up
         // by name.
         return d.must_retain(fx.cct->find_frag_by_name("Lx"));
     },
     true},
    {"FragWithoutInputSignals",
     [](Retain& fx, MA_DYNAM& d) {
         return d.must_retain(fx.driver(fx.lut("k", {nullptr, nullptr})));
     },
     true},
    {"FragPlainLut", [](Retain& fx, MA_DYNAM& d) { return d.must_retain(fx.driver(fx.x)); }, false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RetainCase; failures then show the row's name instead of raw bytes.
void PrintTo(const RetainCase& c, std::ostream* os) {
    *os << c.name;
}

class CoverRetain : public ::testing::TestWithParam<RetainCase> {};

TEST_P(CoverRetain, Rule) {
    Retain fx;
    // Built before ask changes the circuit, so the rule has to be answered from the circuit as it
    // is at the call.
    MA_LUT_DYNAM d(fx.cct, "area", 0);
    EXPECT_EQ(GetParam().ask(fx, d) != 0, GetParam().retained);
}

// The row names become part of the test names, so they must be unique and contain no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rules, CoverRetain, ::testing::ValuesIn(retain_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The cover list as the current order, with its roots and sub-circuits.
struct Partition {
    MA_LUT_DYNAM d;
    DARRAY_SIGLISTPTR* subccts = nullptr;
    explicit Partition(MM_CCT* cct) : d(cct, "area", 0) {
        // The cover list must be in place before it is split into sub-circuits; the helpers below
        // read the results of these calls without changing them.
        d.init_topoidxs();
        d.list_cover_sigs();
        subccts = d.list_subccts();
    }
    // Frees each sub-circuit list, then the array that held them, and last the cover list, while d
    // still exists to return its pointer.
    ~Partition() {
        for (std::int32_t i = 0; i < subccts->get_count(); ++i)
            delete subccts->get(i);
        delete subccts;
        delete d.get_toposigs();
    }
    std::string order() const { return names(*d.get_toposigs()); }
    V lists() const {
        V t;
        for (std::int32_t i = 0; i < subccts->get_count(); ++i)
            t.push_back(names(*subccts->get(i)));
        return t;
    }
    // One digit for each position in the cover list: "0010" means that the test holds for the
    // third signal alone. The argument passed to test is a position, not a signal tag.
    std::string marks(std::function<signed char(std::int32_t)> test) const {
        std::string t;
        for (std::int32_t i = 0; i < d.get_num_toposigs(); ++i)
            t += test(i) ? '1' : '0';
        return t;
    }
};

// Both loads of x lead to s, so the fanout at x does not split the circuit and all four signals
// share one list.
TEST(CoverPartition, DiamondJoinsItsRoot) {
    CoverFixture fx;
    MM_SIG* x = fx.lut("x", {fx.input("a"), fx.input("b")});
    MM_SIG* y = fx.lut("y", {x, fx.input("c")});
    MM_SIG* z = fx.lut("z", {x, fx.input("d")});
    fx.lut("s", {y, z});
    Partition p(fx.cct);
    EXPECT_EQ(p.order(), "x y z s");
    EXPECT_EQ(p.lists(), (V{"x y z s"}));
    EXPECT_EQ(p.marks([&](std::int32_t i) { return p.d.is_sink(i); }), "0001");
}

// x reaches root y through w and root z directly, so it must be a root of its own. w has a single
// load and joins y.
TEST(CoverPartition, LoadsLeadingToDifferentRootsMakeARoot) {
    CoverFixture fx;
    MM_SIG* x = fx.lut("x", {fx.input("a"), fx.input("b")});
    MM_SIG* w = fx.lut("w", {x, fx.input("c")});
    fx.lut("y", {w, fx.input("e")});
    fx.lut("z", {x, fx.input("d")});
    Partition p(fx.cct);
    EXPECT_EQ(p.order(), "x w y z");
    EXPECT_EQ(p.lists(), (V{"x", "w y", "z"}));
}

TEST(CoverPartition, FeedbackMakesACyclePoint) {
    CoverFixture fx;
    // The loop q, x, y needs q as an input before its driver can be built, so the signal is made
    // first and its LUT is added afterwards.
    MM_SIG* q = fx.sig("q");
    MM_SIG* x = fx.lut("x", {fx.input("a"), q});
    MM_SIG* y = fx.lut("y", {x, fx.input("b")});
    fx.lut_onto(q, {y, fx.input("c")});
    fx.lut("o", {y, fx.input("d")});
    Partition p(fx.cct);
    EXPECT_EQ(p.order(), "q x y o");
    // y feeds q, which stands earlier in the order, so y is the cycle point. That makes it the
    // root of "q x y" although it is not a sink.
    EXPECT_EQ(p.marks([&](std::int32_t i) { return p.d.is_cycle(i); }), "0010");
    EXPECT_EQ(p.marks([&](std::int32_t i) { return p.d.is_sink(i); }), "0001");
    EXPECT_EQ(p.lists(), (V{"q x y", "o"}));
}

TEST(CoverPartition, LoadOnACellMakesASink) {
    CoverFixture fx;
    MM_SIG* x = fx.lut("x", {fx.input("a"), fx.input("b")});
    fx.cell("ff", {x});
    fx.lut("s", {x, fx.input("c")});
    Partition p(fx.cct);
    EXPECT_EQ(p.order(), "x s");
    // The ff load makes x a sink even though the LUT s reads it too, so x is not drawn into the
    // list of s.
    EXPECT_EQ(p.marks([&](std::int32_t i) { return p.d.is_sink(i); }), "11");
    EXPECT_EQ(p.lists(), (V{"x", "s"}));
}

TEST(CoverPartition, RetainedSignalsComeFirstInSignalOrderThenTheLoops) {
    CoverFixture fx;
    // A loop that nothing retained reads: only the second pass reaches it.
    MM_SIG* p = fx.sig("p");
    MM_SIG* m = fx.lut("m", {p, fx.input("a")});
    fx.lut_onto(p, {m, fx.input("b")});
    MM_SIG* k = fx.lut("k", {fx.input("c"), fx.input("d")});
    MM_SIG* r = fx.lut("r", {k, fx.input("e")});
    r->set_no_merge();
    fx.lut("t", {r, k});
    Partition part(fx.cct);
    // r is retained by its mark and t because nothing reads it. k comes first as an input of r,
    // and t then adds just itself. The second pass starts at p, whose input m is listed before it.
    EXPECT_EQ(part.order(), "k r t m p");
}

TEST(CoverPartition, EmptyCoverListGivesNoSubcircuits) {
    CoverFixture fx;
    // The circuit has no LUT, so the list is empty, but list_subccts still returns an array that
    // can be counted and deleted.
    fx.cell("ff", {fx.input("a")});
    Partition p(fx.cct);
    EXPECT_EQ(p.order(), "");
    EXPECT_EQ(p.lists(), V{});
}

} // namespace

/*
 * Checks MA_DLYCAL on small hand-built circuits, a long chain, circuits read from dump text and
 * random ones. A test builds a circuit through a fixture and runs calculate, which walks back from
 * the input pins of boundary frags and leaves delay records on the signals. It then reads the
 * records, the cycle-start marks or the captured output, and calls cleanup last because that takes
 * the records away. Random circuits are judged against a plain recursive form of the same walk.
 * Environment variables steer the trace and report output, and they stay set after the test that
 * sets them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "basmadlycal.h"
#include "basmmdly.h"
#include "basmmwalk.h"
#include "cell_fixture.h"
#include "dump_fixture.h"
#include "port/port_msg.h"
#include "test_scale.h"

namespace {

// Everything standard output got while it lived, in order.
struct Stdout {
    Port_MsgCapture capture{true};
    // Joins the Status messages without a separator, so the line breaks in an expected text come
    // from the messages themselves. Messages of other levels are left out.
    std::string text() const {
        std::string t;
        for (const std::string& line : capture.get_texts(Port_MsgLevel::Status))
            t += line;
        return t;
    }
};

// Neither lookup is checked for null: the name must exist and its signal must hold a record, so
// this is for use after calculate and before cleanup.
double delay(MM_CCT* cct, const char* name) {
    return cct->find_sig_by_name(name)->get_dly()->delay;
}

// The names of the input pins marked as cycle starts, "frag.pin".
std::vector<std::string> cycle_starts(MM_CCT* cct) {
    // Filled in frag order, then pin order, so comparing with a list checks the order too.
    std::vector<std::string> marked;
    for (MM_FRAG* f : mm_frags(cct))
        for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
            if (f->get_in_pin_by_count(i)->is_cycle_start())
                marked.push_back(std::string(f->get_name()) + "." +
                                 f->get_in_pin_by_count(i)->get_name());
    return marked;
}

// ib -> n0 -> L -> n1 -> L -> n2 -> ob
struct Chain : CellCctFixture {
    // Members are initialised in the order of declaration and each reads the signal before it, so
    // they cannot be reordered.
    MM_SIG* n0 = ibuf("n0");
    MM_SIG* n1 = lut("n1", {n0});
    MM_SIG* n2 = lut("n2", {n1});
    MM_FRAG* ob = obuf(n2);
};

} // namespace

TEST(DelayCalculator, ChainReportsItsLargestAndAverageDelay) {
    Chain t;
    MA_DLYCAL dlycal(t.cct);
    dlycal.calculate();
    // n0 comes from the input buffer and is a fixed start at 0.0. A LUT without a delay spec adds
    // 1.0: n1 = 0.0 + 1.0, n2 = 1.0 + 1.0.
    EXPECT_DOUBLE_EQ(delay(t.cct, "n0"), 0.0);
    EXPECT_TRUE(t.n0->get_dly()->fixed);
    EXPECT_FALSE(t.n1->get_dly()->fixed);
    EXPECT_DOUBLE_EQ(delay(t.cct, "n1"), 1.0);
    EXPECT_DOUBLE_EQ(delay(t.cct, "n2"), 2.0);
    EXPECT_EQ(t.n2->get_dly()->sig, t.n2);
    Stdout out;
    dlycal.report("chain");
    // The zero delay of n0 stays out of the average: (1.0 + 2.0) / 2 = 1.5, where counting it
    // would give 1.0.
    EXPECT_EQ(out.text(), "chain: Combinational  delay: max - 2.0 avg - 1.5000\n\n");
    EXPECT_DOUBLE_EQ(dlycal.get_max_delay(), 2.0);
    EXPECT_DOUBLE_EQ(dlycal.get_average_delay(), 1.5);

    dlycal.cleanup();
    for (MM_SIG* s : mm_sigs(t.cct))
        EXPECT_EQ(s->get_dly(), nullptr) << s->get_name();
}

TEST(DelayCalculator, SmallDelaysAreNotReported) {
    // Only buffers: every delay is 0.0; a pin pair of 0.3 stays under the bar too.
    CellCctFixture t;
    MM_MODEL* fast = CellCctFixture::model("FAST", {"I0"}, {"O"});
    auto* spec = new MM_DLY_SPEC(fast);
    spec->read("I O 0.3");
    fast->add_delay_spec(spec);
    MM_SIG* a = t.ibuf("a");
    MM_SIG* b = t.lut("b", {a});
    // The type name ties the LUT frag to the model, so 0.3 replaces the usual 1.0.
    t.driver(b)->set_pm_type("FAST");
    t.obuf(b);
    MA_DLYCAL dlycal(t.cct);
    dlycal.calculate();
    EXPECT_DOUBLE_EQ(delay(t.cct, "b"), 0.3);
    setenv("VOR_REPORT_MAX_PATH", "", 1);
    Stdout out;
    dlycal.report("small");
    // Under the bar the summary line drops out and only the closing line break remains; the
    // getters read 0.0 although b itself holds 0.3.
    EXPECT_EQ(out.text(), "\n");
    EXPECT_DOUBLE_EQ(dlycal.get_max_delay(), 0.0);
    EXPECT_DOUBLE_EQ(dlycal.get_average_delay(), 0.0);
    dlycal.cleanup();
}

TEST(DelayCalculator, ModelDelayOfAPinPairIsUsed) {
    CellCctFixture t;
    MM_MODEL* slow = CellCctFixture::model("SLOW", {"A", "B"}, {"Q"});
    auto* spec = new MM_DLY_SPEC(slow);
    spec->read("I X O 2.5");
    slow->add_delay_spec(spec);
    MM_SIG* a = t.ibuf("a");
    MM_SIG* b = t.ibuf("b");
    MM_SIG* via_a = t.lut("via_a", {a, b});
    // Pin A stays open, so the delay can only come through B. If 2.5 applied to B as well, the
    // result would be 1.0 + 2.5 = 3.5.
    MM_SIG* via_b = t.lut("via_b", {nullptr, t.lut("b1", {a})});
    t.driver(via_a)->set_pm_type("SLOW");
    t.driver(via_b)->set_pm_type("SLOW");
    t.obuf(via_a);
    t.obuf(via_b);
    MA_DLYCAL dlycal(t.cct);
    dlycal.calculate();
    EXPECT_DOUBLE_EQ(delay(t.cct, "via_a"), 2.5); // A to Q
    EXPECT_DOUBLE_EQ(delay(t.cct, "via_b"), 2.0); // B to Q: 1.0 after b1's 1.0
    dlycal.cleanup();
}

TEST(DelayCalculator, LoopBetweenBoundaryFragsIsCutOnce) {
    // ib -> a; x = L(a, y); y = L(x); ob <- y
    CellCctFixture t;
    MM_SIG* a = t.ibuf("a");
    // y has to exist before x can read it; its driver is attached afterwards, which closes the
    // loop.
    MM_SIG* y = t.sig("y");
    MM_SIG* x = t.lut("x", {a, y});
    t.lut_onto(y, {x});
    t.obuf(y);
    MA_DLYCAL dlycal(t.cct);
    dlycal.calculate();
    // The walk starts at y with level 0 and reaches x at level 1. There it finds y on pin I1,
    // still on the current path, and marks that pin. Without the marked pin, x = 0.0 + 1.0 and y =
    // 1.0 + 1.0.
    EXPECT_EQ(cycle_starts(t.cct), std::vector<std::string>{"Lx.I1"});
    EXPECT_DOUBLE_EQ(delay(t.cct, "x"), 1.0);
    EXPECT_DOUBLE_EQ(delay(t.cct, "y"), 2.0);
    // A later calculate clears the marks first and sets the same one again.
    dlycal.calculate();
    EXPECT_EQ(cycle_starts(t.cct), std::vector<std::string>{"Lx.I1"});
    dlycal.init_pins();
    EXPECT_TRUE(cycle_starts(t.cct).empty());
    dlycal.cleanup();
}

TEST(DelayCalculator, TracesFollowTheNamedSignalForTheRestOfTheProcess) {
    Chain t;
    // The name is in capitals and still matches the signal n2.
    setenv("VOR_MAP_TRACK_PATH", "N2", 1);
    setenv("VOR_REPORT_MAX_PATH", "1", 1);
    MA_DLYCAL dlycal(t.cct);
    // pad_n0, the input of ib, is handled before n2 and is missing here, because tracing starts
    // only when the name is met. The walk ends at n0, whose driver is the input buffer.
    const std::string walk = "Update delay associated with sig n2\n"
                             "Going back further along n1.\n"
                             "Going back further along n0.\n"
                             "Delay start at sig n0 \n";
    {
        Stdout out;
        dlycal.calculate();
        dlycal.report("chain");
        EXPECT_EQ(out.text(), walk + "chain: Combinational  delay: max - 2.0 avg - 1.5000\n\n"
                                     "chain: Max delay from sig n2.\n");
    }
    // The name no longer matches, the tracing stays on; every boundary input is announced.
    setenv("VOR_MAP_TRACK_PATH", "other", 1);
    // Being set is enough, even to an empty value.
    setenv("VOR_TRACK_ALL_PATH", "", 1);
    Stdout out;
    dlycal.calculate();
    EXPECT_EQ(out.text(), "Update delay associated with sig pad_n0\n"
                          "Update delay associated with sig n2\n"
                          "Going back further along n1.\n"
                          "Going back further along n0.\n"
                          "Delay start at sig n0 \n");
    dlycal.cleanup();
}

// Only the prefix decides, in either letter case: IBUFLUT is an input and not comb, while IBU is
// too short to match. A cell that is not a LUT is a boundary even if it is neither input nor
// output, as FDRE shows.
TEST(DelayCalculator, FragClassesReadTheFirstFourCharactersOfTheModelType) {
    struct Case {
        const char* type;
        bool input, output, comb, boundary;
    };
    const Case cases[] = {
        {"IBUF", true, false, false, true},    {"ibuf_x", true, false, false, true},
        {"IBU", false, false, false, true},    {"OBUFT", false, true, false, true},
        {"obuf", false, true, false, true},    {"FDRE", false, false, false, true},
        {"IBUFLUT", true, false, false, true},
    };
    CellCctFixture t;
    for (const Case& c : cases) {
        MM_FRAG* f = t.cell_of(c.type, CellCctFixture::model(c.type), {});
        EXPECT_EQ(is_input(f), c.input) << c.type;
        EXPECT_EQ(is_output(f), c.output) << c.type;
        EXPECT_EQ(is_comb(f), c.comb) << c.type;
        EXPECT_EQ(is_boundary(f), c.boundary) << c.type;
    }
    MM_FRAG* lut = t.driver(t.lut("l", {t.sig("a")}));
    EXPECT_TRUE(is_comb(lut));
    EXPECT_FALSE(is_boundary(lut));
}

TEST(DelayCalculator, RecordsOfAnEarlierCalculateAreReplaced) {
    // Run under LeakSanitizer: the records of the first calculate must not leak.
    Chain t;
    MA_DLYCAL dlycal(t.cct);
    dlycal.calculate();
    dlycal.calculate();
    EXPECT_DOUBLE_EQ(delay(t.cct, "n2"), 2.0);
    dlycal.cleanup();
    EXPECT_EQ(t.n2->get_dly(), nullptr);
}

TEST(DelayCalculator, WithoutACircuitNothingHappens) {
    MA_DLYCAL dlycal(nullptr);
    Stdout out;
    dlycal.calculate();
    dlycal.report("none");
    dlycal.cleanup();
    EXPECT_EQ(out.text(), "");
    EXPECT_DOUBLE_EQ(dlycal.get_max_delay(), 0.0);
}

TEST(DelayCalculatorDeathTest, ReportOfASignalWithoutRecordIsFatal) {
    Chain t;
    MA_DLYCAL dlycal(t.cct);
    dlycal.calculate();
    // Made after calculate, so this signal has no record.
    t.sig("late");
    // The exit happens in a child process. The test itself goes on, and cleanup then meets a
    // signal that has no record to remove.
    EXPECT_EXIT(dlycal.report("chain"), ::testing::ExitedWithCode(3),
                "report: signal late has no delay record.");
    dlycal.cleanup();
}

TEST(DelayCalculator, LongChainIsWalkedWithoutDeepRecursion) {
    CellCctFixture t;
    // The path has one level for each LUT, so a walk calling itself for each signal would nest
    // about n calls deep. Each LUT adds 1.0, which makes the maximum equal to n.
    const int n = kor_test::by_flavour(100000, 40000);
    MM_SIG* s = t.ibuf("s0");
    for (int i = 1; i <= n; ++i)
        s = t.lut(("s" + std::to_string(i)).c_str(), {s}, "<0>");
    t.obuf(s);
    MA_DLYCAL dlycal(t.cct);
    dlycal.calculate();
    Stdout out;
    dlycal.report("long");
    EXPECT_DOUBLE_EQ(dlycal.get_max_delay(), double(n));
    dlycal.cleanup();
}

namespace {

// d = L3(b, c); b = L1(a); c = L2(b); a from an input buffer, d into an output
// buffer: c's walk meets b finished, at a level above the tags when they are
// negative.
std::string reconvergent_dump(const std::vector<int>& tags) {
    // Signals are referred to by their index in tags: 0 pad, 1 a, 2 b, 3 c, 4 d. The frags keep
    // the tags 1 to 5, so only the signal tags vary.
    auto sig = [&](int i, const char* name) {
        return "MM_SIG( " + std::to_string(tags[i]) + " " + name +
               "\n 01\n MM_DRIVE_PINS(\n )\n MM_LOAD_PINS(\n )\n)\n";
    };
    auto lut = [&](int tag, const char* name, std::vector<int> ins, int out) {
        std::string eqn = ins.size() == 1 ? "<0>" : "(<0>*<1>)";
        std::string t = "MM_FRAG( " + std::to_string(tag) + " " + name + "\n MM_LUT_FRAG( LUT " +
                        std::to_string(ins.size()) + " " + eqn + " )\n MM_IN_PINS(\n";
        for (std::size_t i = 0; i < ins.size(); ++i)
            t += "  I" + std::to_string(i) + " " + std::to_string(tags[ins[i]]) + "\n";
        return t + " )\n MM_OUT_PINS(\n  OUT " + std::to_string(tags[out]) + " 01\n )\n)\n";
    };
    return "MM_CCT(\nMM_CCT_SIGS(\n" + sig(0, "pad") + sig(1, "a") + sig(2, "b") + sig(3, "c") +
           sig(4, "d") + ")\nMM_CCT_FRAGS(\n" + "MM_FRAG( 1 ib\n MM_RULE_FRAG( IBUF )\n" +
           " MM_IN_PINS(\n  I " + std::to_string(tags[0]) + "\n )\n MM_OUT_PINS(\n  O " +
           std::to_string(tags[1]) + " 01\n )\n)\n" + lut(2, "L1", {1}, 2) + lut(3, "L2", {2}, 3) +
           lut(4, "L3", {2, 3}, 4) + "MM_FRAG( 5 ob\n MM_RULE_FRAG( OBUF )\n" +
           " MM_IN_PINS(\n  I " + std::to_string(tags[4]) +
           "\n )\n MM_OUT_PINS(\n  O no_sig 01\n )\n)\n" + ")\nMM_ANNO_LIST(\n)\n)\n";
}

} // namespace

TEST(DelayCalculator, SignalTagsOfAnyValueAreVisited) {
    // The dump names these two models in its rule frags, so they are registered before it is read.
    CellCctFixture::model("IBUF");
    CellCctFixture::model("OBUF");
    // Most of these sets hold tags that cannot index a table: negative ones and both ends of the
    // int range. One more than 2147483647 would overflow, and the lowest value is written as a
    // subtraction because 2147483648 does not fit an int.
    const std::vector<std::vector<int>> tag_sets = {
        {1, 2, 3, 4, 5},
        {-1, -2, -3, -4, -5},
        {-70000, 3, -2, 9, 6},
        {2147483647, -2147483647 - 1, 1, 2147483646, -9},
    };
    int n = 0;
    for (const auto& tags : tag_sets) {
        std::unique_ptr<MM_CCT> cct(
            read_text(reconvergent_dump(tags), nullptr, "tags" + std::to_string(n++)));
        MA_DLYCAL dlycal(cct.get());
        dlycal.calculate();
        // L3 reaches b first, so b is finished when the walk of c meets it again. Taking it for a
        // signal still on the path would mark L2.I0.
        EXPECT_TRUE(cycle_starts(cct.get()).empty()) << tags[0];
        EXPECT_DOUBLE_EQ(delay(cct.get(), "c"), 2.0) << tags[0];
        EXPECT_DOUBLE_EQ(delay(cct.get(), "d"), 3.0) << tags[0];
        dlycal.cleanup();
    }
}

namespace {

// The walk as first written: recursive, its visit table indexed by tag.
struct LiteralDlycal {
    explicit LiteralDlycal(MM_CCT* c) : cct(c) {}
    MM_CCT* cct;
    // An entry is -1 before the first visit, the level while the signal is on the current path,
    // and finished afterwards. Tags index the table directly, so they must not be negative.
    std::vector<std::int32_t> table;
    // One above the largest tag. The signals on a path are distinct, so with tags 0 to 4 the
    // levels end at 4 and finished is 5: a finished signal cannot look like one on the path.
    std::int32_t finished = 0;
    bool track = false;
    std::string trace;
    // Owns the records; the signals hold plain pointers to them.
    std::vector<std::unique_ptr<MM_DLY>> records;

    std::int32_t& entry(MM_SIG* s) { return table[static_cast<std::size_t>(s->get_tag())]; }
    static std::string name(const char* n) { return n ? n : "NULL"; }

    // Goes depth first through the drivers of s. The caller has already set the entry of s to
    // level, so a loop back to s is recognised.
    void traverse(MM_SIG* s, std::int32_t level) {
        for (MM_PIN* p : mm_drive_pins(s)) {
            MM_FRAG* f = p->get_frag();
            if (is_boundary(f)) {
                s->get_dly()->fixed = 1;
                if (track)
                    trace += "Delay start at sig " + name(s->get_name()) + " \n";
                continue;
            }
            for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i) {
                MM_PIN* pin = f->get_in_pin_by_count(i);
                MM_SIG* x = pin->get_sig();
                if (!x)
                    continue;
                std::int32_t t = entry(x);
                // An entry from 0 to level means x is on the path that led here, so the pin is
                // marked instead of followed. A finished x meets neither condition and is skipped.
                if (t >= 0 && t <= level) {
                    pin->set_cycle_start();
                    if (track)
                        trace += "Cycle start at frag " + name(f->get_name()) + ", pin " +
                                 name(pin->get_name()) + ".\n";
                } else if (t == -1) {
                    entry(x) = level + 1;
                    if (track)
                        trace += "Going back further along " + name(x->get_name()) + ".\n";
                    traverse(x, level + 1);
                }
            }
        }
        // Set only after all drivers are done; any earlier, a loop back to s would go unmarked.
        entry(s) = finished;
    }

    void calculate() {
        finished = cct->get_max_sig_tag() + 1;
        table.assign(static_cast<std::size_t>(finished), -1);
        for (MM_FRAG* f : mm_frags(cct))
            for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
                f->get_in_pin_by_count(i)->unset_cycle_start();
        // The records must be in place before the walk, because traverse writes fixed into them.
        for (MM_SIG* s : mm_sigs(cct)) {
            records.push_back(std::make_unique<MM_DLY>());
            records.back()->sig = s;
            s->set_dly(records.back().get());
        }
        const char* track_path = std::getenv("VOR_MAP_TRACK_PATH");
        for (MM_FRAG* f : mm_frags(cct)) {
            if (!is_boundary(f))
                continue;
            for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i) {
                MM_SIG* x = f->get_in_pin_by_count(i)->get_sig();
                if (!x)
                    continue;
                // An input finished by an earlier walk starts again at 0, but its finished inputs
                // are not followed a second time.
                entry(x) = 0;
                if (track_path && name(x->get_name()) == track_path) {
                    track = true;
                    trace += "Update delay associated with sig " + name(x->get_name()) + "\n";
                }
                traverse(x, 0);
                // The delay is worked out after the walk, when the starts and cycle marks behind x
                // are set.
                x->get_dly()->update();
            }
        }
    }
};

// What a calculation leaves on a circuit, signal by signal and pin by pin.
struct Outcome {
    std::map<std::string, std::string> sigs; // name -> "entry start delay"
    std::vector<std::string> cycle_starts;
    std::string trace;

    // Gives texts such as "9 start 0.000000" or "9 2.000000", so delays are compared to six
    // decimals.
    static std::string of(MM_SIG* s, std::int32_t entry) {
        return std::to_string(entry) + (s->get_dly()->fixed ? " start " : " ") +
               std::to_string(s->get_dly()->delay);
    }
};

// Signals 0 .. 5 are pads into input buffers; the others are driven by LUTs or
// cells that are not LUTs (some by two, some by none), their inputs anywhere.
void random_circuit(CellCctFixture& t, std::mt19937& rng, int num_sigs) {
    std::vector<MM_SIG*> sigs;
    // All signals exist before the LUTs, so an input can be a later signal or the LUT's own
    // output, which yields loops.
    for (int i = 0; i < num_sigs; ++i)
        sigs.push_back(t.sig(("s" + std::to_string(i)).c_str()));
    auto any = [&]() { return sigs[rng() % sigs.size()]; };
    for (int i = 0; i < 6; ++i)
        t.cell_of(("ib" + std::to_string(i)).c_str(), CellCctFixture::model("IBUF"),
                  {t.sig(("pad" + std::to_string(i)).c_str())}, {sigs[i]});
    for (int i = 6; i < num_sigs; ++i) {
        // Two drivers in one case of six, none in one of eight of the rest, otherwise one.
        const int drivers = rng() % 6 == 0 ? 2 : (rng() % 8 == 0 ? 0 : 1);
        for (int d = 0; d < drivers; ++d) {
            std::vector<MM_SIG*> ins(1 + rng() % 3);
            for (MM_SIG*& in : ins)
                in = rng() % 10 == 0 ? nullptr : any();
            const std::string name = "f" + std::to_string(i) + "_" + std::to_string(d);
            MM_FRAG* f = nullptr;
            if (rng() % 7 == 0) {
                std::vector<std::string> pins;
                for (std::size_t k = 0; k < ins.size(); ++k)
                    pins.push_back("D" + std::to_string(k));
                f = t.frag(name.c_str(), pins, {"Q"});
            } else {
                f = t.lut_frag(name.c_str(), static_cast<unsigned short>(ins.size()),
                               CoverFixture::xor_of(ins.size()).c_str());
            }
            for (std::size_t k = 0; k < ins.size(); ++k)
                if (ins[k])
                    t.connect(t.in(f, static_cast<int>(k)), ins[k]);
            t.connect(t.out(f), sigs[i]);
        }
    }
    for (int i = 0; i < 4; ++i)
        t.cell_of(("ob" + std::to_string(i)).c_str(), CellCctFixture::model("OBUF"), {any()});
}

} // namespace

TEST(DelayCalculator, MatchesTheRecursiveWalkOnRandomCircuits) {
    // pad0 feeds ib0, the first frag made, so the literal walk, whose flag starts false for each
    // circuit, traces from the first boundary input on.
    setenv("VOR_MAP_TRACK_PATH", "pad0", 1);
    for (unsigned seed = 1; seed <= 150; ++seed) {
        CellCctFixture t;
        std::mt19937 rng(seed);
        // Gives 8 to 47 signals; random_circuit needs at least the six it drives from input
        // buffers.
        random_circuit(t, rng, 8 + static_cast<int>(seed % 40));

        LiteralDlycal literal(t.cct);
        literal.calculate();
        Outcome want;
        want.cycle_starts = cycle_starts(t.cct);
        want.trace = literal.trace;
        for (MM_SIG* s : mm_sigs(t.cct)) {
            want.sigs[s->get_name()] = Outcome::of(s, literal.entry(s));
            // The records belong to literal, so they are taken off the signals before MA_DLYCAL,
            // which replaces records it finds, gets to see them.
            s->set_dly(nullptr);
        }

        MA_DLYCAL dlycal(t.cct);
        Outcome got;
        {
            Stdout out;
            dlycal.calculate();
            got.trace = out.text();
        }
        got.cycle_starts = cycle_starts(t.cct);
        // The final visit entries: the same walk again, through the public steps.
        {
            Stdout quiet;
            dlycal.init_topoidx();
            for (MM_FRAG* f : mm_frags(t.cct))
                for (std::int32_t i = 0; is_boundary(f) && i < f->get_num_in_pins(); ++i)
                    if (MM_SIG* x = f->get_in_pin_by_count(i)->get_sig()) {
                        // The root must have entry 0 before the walk, as in the literal version,
                        // or a loop back to it would not be seen as one.
                        dlycal.set_topoidx(x, 0);
                        dlycal.traverse_backward(x, 0);
                    }
        }
        for (MM_SIG* s : mm_sigs(t.cct))
            got.sigs[s->get_name()] = Outcome::of(s, dlycal.get_topoidx(s));
        dlycal.cleanup();

        EXPECT_EQ(got.sigs, want.sigs) << "seed " << seed;
        EXPECT_EQ(got.cycle_starts, want.cycle_starts) << "seed " << seed;
        EXPECT_EQ(got.trace, want.trace) << "seed " << seed;
    }
}

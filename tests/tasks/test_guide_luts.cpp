// Guided LUTs: guide phantoms, the four checks against the user maps, and the
// two operations that pack the user maps and the guide LUTs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "basmalutcont.h"
#include "guide_lut_fixture.h"
#include "lut_sim.h"
#include "pc/pc_constraint.h"
#include "port/port_msg.h"

using ::testing::ExitedWithCode;

namespace {

struct Guided : GuideLutFixture {
    // y = (a*b) @ (c+d) over l1, l2 and l3, observed.
    void tree() {
        lut("l1", "(<0>*<1>)", {"a", "b"}, "n1");
        lut("l2", "(<0>+<1>)", {"c", "d"}, "n2");
        lut("l3", "(<0>@<1>)", {"n1", "n2"}, "y");
        observe("y");
    }
    // y2 = e * f over l5, observed.
    void second() {
        lut("l5", "(<0>*<1>)", {"e", "f"}, "y2");
        observe("y2");
    }
    void set_constraint(MM_FRAG* f, const char* blkname, bool combines = true) {
        auto* pc = new PC_CONSTRAINT;
        pc->setBlkname(blkname);
        if (!combines)
            pc->set_can_combine(false);
        f->set_pack_constraint(pc);
    }
    // Whether the LUT driving the signal is guided, with its marks.
    bool guided(const char* sig) {
        MM_FRAG* f = driver_of(sig);
        return f && f->was_guided() && f->no_trim();
    }
};

const char* mode_of(bool exact) {
    return exact ? MA_GUIDE_MODE_EXACT : MA_GUIDE_MODE_LEVERAGE;
}

std::string pin_text(MM_PIN* p) {
    return std::string(p->get_sig() ? p->get_sig()->get_name() : "-") +
           (p->no_push_bufinv() ? "P" : "") + (p->no_collapse_lut() ? "C" : "");
}

// "sig+marks" per input, then "|" and the output.
std::string phantom_text(MM_FRAG* p) {
    std::string t;
    for (std::int32_t i = 0; i < p->get_num_in_pins(); ++i)
        t += pin_text(p->get_in_pin_by_count(i)) + " ";
    return t + "| " + pin_text(p->get_single_out_pin());
}

// ---- guide phantoms

TEST(GuidePhantom, PinsAndMarksByMode) {
    struct ROW {
        bool exact;
        std::vector<std::string> ins;
        const char* text;
        bool closed;
    } rows[] = {
        {true, {"a", "", "b"}, "aPC - bPC | yPC", false},
        {false, {"a", "", "b"}, "a - b | yPC", false},
        {true, {"a", "b"}, "aPC bPC | yPC", true},
        {false, {"a", "b"}, "a b | yPC", false},
    };
    int number = 0;
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.text);
        Guided t;
        t.lut("l1", "(<0>*<1>)", {"a", "b"}, "y");
        MM_FRAG* p = MA_GUIDE_TASK::create_guide_fmap(t.cct, t.guide_lut("g3", row.ins, "y"),
                                                      mode_of(row.exact));
        ASSERT_NE(p, nullptr);
        // The numbers belong to the process, whatever the circuit.
        EXPECT_EQ(p->get_name(), "GUIDE_" + std::to_string(++number) + "_g3");
        EXPECT_EQ(phantom_text(p), row.text);
        MM_LUTMAP_CONTAINER map(p);
        EXPECT_EQ(map.is_closed(), row.closed);
    }
}

// Every call past the context test takes a number, even one that makes no phantom.
TEST(GuidePhantom, NumbersAreUsedUpByMissingNets) {
    Guided t;
    t.lut("l1", "(<0>*<1>)", {"a", "b"}, "y");
    Qdm_Block* context = t.guide_lut("g5", {"a", "b"}, "y");
    t.b.prop(context, "QMODULE_CELLTYPE", "CONTEXT");
    struct ROW {
        Qdm_Block* blk;
        const char* name; // null: no phantom
    } rows[] = {
        {t.guide_lut("g1", {"a", "b"}, "y"), "GUIDE_1_g1"},
        {t.guide_lut("g2", {"a", "zz"}, "y"), nullptr},
        {t.guide_lut("g3", {"a", "b"}, "zz"), nullptr},
        {t.guide_lut("g4", {"a", "b"}, ""), nullptr},
        // Without VOR_MAP_NO_GUIDE_CONTEXT a context block is a guide LUT like any other.
        {context, "GUIDE_5_g5"},
    };
    for (const ROW& row : rows) {
        MM_FRAG* p = MA_GUIDE_TASK::create_guide_fmap(t.cct, row.blk, MA_GUIDE_MODE_EXACT);
        EXPECT_STREQ(p ? p->get_name() : nullptr, row.name);
    }
    EXPECT_EQ(t.phantoms(), (std::vector<std::string>{"GUIDE_1_g1", "GUIDE_5_g5"}));
}

// ---- the four checks

struct CONFLICT_ROW {
    const char* what;
    std::function<void(Guided&)> build;
    std::vector<std::string> exact;    // the texts in EXACT mode (errors)
    std::vector<std::string> leverage; // in LEVERAGE mode (warnings); empty: as in EXACT
    std::vector<std::string> phantoms; // left after guide_luts
};

void PrintTo(const CONFLICT_ROW& row, std::ostream* os) {
    *os << row.what;
}

const char* const nomerge = "Cannot guide LUT with output y because it would enclose a NOMERGE.\n";

std::vector<CONFLICT_ROW> conflict_rows() {
    const std::string not_guided = "  LUT will not be guided.\n";
    const std::string check2 = "The output of FMAP m co-incides with logic that would be "
                               "internal to the guide LUT with output sig y.";
    const std::string check3 =
        "Guide LUT output sig n1 co-incides with a gate that would be internal to FMAP m.";
    const std::string count = "Guide LUT with output sig y (number of inputs = 4) co-incides "
                              "with closed FMAP m (number of inputs = 2) but number of inputs "
                              "differ.";
    const std::string one_differs =
        "Guide LUT with output sig y (input sigs: a b c ) has same output as closed FMAP m "
        "(input sigs: a b1 c ) but some inputs differ.\n";
    const std::string two_differ =
        "Guide LUT with output sig y (input sigs: a b ) has same output as closed FMAP m "
        "(input sigs: x1 x2 ) but some inputs differ.\n";
    return {
        {"1: an enclosed NOMERGE",
         [](Guided& t) {
             t.tree();
             t.net("n1")->set_no_merge();
             t.guide_lut("g", {"a", "b", "c", "d"}, "y");
         },
         {nomerge},
         {},
         {}},
        {"1: constraints that do not combine",
         [](Guided& t) {
             t.tree();
             t.set_constraint(t.driver_of("n1"), "p", false);
             t.set_constraint(t.driver_of("n2"), "p");
             t.guide_lut("g", {"a", "b", "c", "d"}, "y");
         },
         {"Cannot guide LUT with output y because two of its enclosed frags (l1 and l2) have "
          "incompatible packing constraints.\n"},
         {},
         {}},
        {"2: a user map's output inside the guide LUT",
         [](Guided& t) {
             t.tree();
             t.map("m", "HMAP", {"a", "b", ""}, "n1");
             t.guide_lut("g", {"a", "b", "c", "d"}, "y");
         },
         {check2 + "\n"},
         {check2 + not_guided},
         {"m"}},
        {"3: the guide LUT's output inside a user map",
         [](Guided& t) {
             t.tree();
             t.map("m", "FMAP", {"a", "b", "c", "d"}, "y");
             t.guide_lut("g", {"a", "b"}, "n1");
         },
         {check3 + "\n"},
         {check3 + not_guided},
         {"m"}},
        {"4: a closed user map with fewer inputs",
         [](Guided& t) {
             t.tree();
             t.map("m", "FMAP", {"n1", "n2", "", ""}, "y", true);
             t.guide_lut("g", {"a", "b", "c", "d"}, "y");
         },
         {count + "\n"},
         {count + not_guided},
         {"m"}},
        {"4: a closed user map, one input differs",
         [](Guided& t) {
             t.lut("l1", "!<0>", {"b"}, "b1");
             t.lut("l3", "((<0>*<1>)+<2>)", {"a", "b1", "c"}, "y");
             t.observe("y");
             t.map("m", "HMAP", {"a", "b1", "c"}, "y", true);
             t.guide_lut("g", {"a", "b", "c"}, "y");
         },
         {one_differs},
         {},
         {"m"}},
        {"4: a closed user map, two inputs differ",
         [](Guided& t) {
             t.lut("l1", "!<0>", {"a"}, "x1");
             t.lut("l2", "!<0>", {"b"}, "x2");
             t.lut("l3", "(<0>*<1>)", {"x1", "x2"}, "y");
             t.observe("y");
             t.map("m", "HMAP", {"x1", "x2", ""}, "y", true);
             t.guide_lut("g", {"a", "b"}, "y");
         },
         {two_differ, two_differ},
         {},
         {"m"}},
        // The user map on the same output stays: the guide LUT it would give way
        // to is not packed.
        {"a take-over after a conflict of the same call",
         [](Guided& t) {
             t.tree();
             t.net("n1")->set_no_merge();
             t.map("m", "FMAP", {"a", "b", "c", "d"}, "y");
             t.guide_lut("g", {"a", "b", "c", "d"}, "y");
         },
         {nomerge},
         {},
         {"m"}},
    };
}

class GuideChecks : public ::testing::TestWithParam<CONFLICT_ROW> {};

TEST_P(GuideChecks, TextsByModeAndNothingGuided) {
    const CONFLICT_ROW& row = GetParam();
    for (bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "EXACT" : "LEVERAGE");
        Guided t;
        row.build(t);
        t.cct->simulate();
        Port_MsgCapture capture;
        EXPECT_EQ(t.luts(mode_of(exact)), !exact);
        std::vector<std::string> expected;
        for (const std::string& text : exact || row.leverage.empty() ? row.exact : row.leverage)
            expected.push_back((exact ? "E:" : "W:") + text);
        EXPECT_EQ(messages(capture), expected);
        EXPECT_EQ(t.phantoms(), row.phantoms);
        EXPECT_FALSE(t.guided("y"));
        EXPECT_CCT_OK(t.cct);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GuideChecks, ::testing::ValuesIn(conflict_rows()));

// A user map over a chain longer than 65,535 frags: its last internal signal
// is still seen as internal.
TEST(GuideChecksLongMap, EveryInternalSignalOfALongChainCounts) {
    Guided t;
    constexpr int n = 70000;
    std::string prev = "a";
    for (int i = 0; i < n; ++i) {
        const std::string next = i + 1 == n ? "y" : "s" + std::to_string(i);
        t.lut(("l" + std::to_string(i)).c_str(), "!<0>", {prev}, next);
        prev = next;
    }
    t.observe("y");
    t.map("m", "FMAP", {"a", "", "", ""}, "y");
    const std::string last = "s" + std::to_string(n - 2);
    t.guide_lut("g", {"s" + std::to_string(n - 3)}, last);
    Port_MsgCapture capture;
    EXPECT_EQ(t.luts(MA_GUIDE_MODE_EXACT), 0);
    EXPECT_EQ(messages(capture),
              std::vector<std::string>{"E:Guide LUT output sig " + last +
                                       " co-incides with a gate that would be internal to "
                                       "FMAP m.\n"});
}

// ---- guide_luts

// The guide LUT takes the place of the user map on its output: one LUT, guided,
// with the map's constraint; in EXACT mode its inputs are closed.
TEST(GuideLuts, TakeOverMovesTheConstraintAndRemovesTheUserMap) {
    for (bool exact : {true, false})
        for (bool closed_map : {false, true}) {
            SCOPED_TRACE(std::string(exact ? "EXACT" : "LEVERAGE") + (closed_map ? " closed" : ""));
            Guided t;
            t.tree();
            MM_FRAG* m = t.map("m", "FMAP", {"a", "b", "c", "d"}, "y", closed_map);
            t.set_constraint(m, "mine");
            t.guide_lut("g", {"a", "b", "c", "d"}, "y");
            t.cct->simulate();
            const std::string before = t.tables().at("y");
            Port_MsgCapture capture;
            EXPECT_EQ(t.luts(mode_of(exact)), 1);
            EXPECT_EQ(messages(capture), std::vector<std::string>());
            EXPECT_EQ(t.phantoms(), std::vector<std::string>());
            MM_FRAG* lut = t.driver_of("y");
            ASSERT_NE(lut, nullptr);
            EXPECT_TRUE(t.guided("y"));
            EXPECT_EQ(count_luts(t.cct), 1);
            EXPECT_EQ(t.tables().at("y"), before);
            ASSERT_NE(lut->get_pack_constraint(), nullptr);
            EXPECT_STREQ(lut->get_pack_constraint()->getBlkname(), "mine");
            for (const char* name : {"a", "b", "c", "d", "y"})
                EXPECT_TRUE(t.cct->find_sig_by_name(name)->no_trim()) << name;
            EXPECT_EQ(lut->get_in_pin_by_count(0)->no_collapse_lut() != 0, exact);
            EXPECT_CCT_OK(t.cct);
        }
}

// A NOMERGE on the guide LUT's own output is not enclosed: the LUT is guided.
TEST(GuideLuts, ANomergeOnTheOutputItselfIsNoConflict) {
    for (bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "EXACT" : "LEVERAGE");
        Guided t;
        t.tree();
        t.net("y")->set_no_merge();
        t.guide_lut("g", {"a", "b", "c", "d"}, "y");
        t.cct->simulate();
        Port_MsgCapture capture;
        EXPECT_EQ(t.luts(mode_of(exact)), 1);
        EXPECT_EQ(messages(capture), std::vector<std::string>());
        EXPECT_TRUE(t.guided("y"));
        EXPECT_EQ(count_luts(t.cct), 1);
    }
}

// The first conflict ends the guiding of this guide's LUTs in both modes.
TEST(GuideLuts, NothingIsGuidedAfterTheFirstConflict) {
    for (bool exact : {true, false}) {
        Guided t;
        t.tree();
        t.second();
        t.lut("l6", "(<0>+<1>)", {"g", "h"}, "y3");
        t.observe("y3");
        t.net("n1")->set_no_merge();
        t.guide_lut("g0", {"g", "h"}, "y3");
        t.guide_lut("g1", {"a", "b", "c", "d"}, "y");
        t.guide_lut("g2", {"e", "f"}, "y2");
        t.cct->simulate();
        Port_MsgCapture capture;
        EXPECT_EQ(t.luts(mode_of(exact)), !exact);
        EXPECT_EQ(messages(capture).size(), 1u);
        EXPECT_TRUE(t.guided("y3"));
        EXPECT_FALSE(t.guided("y"));
        EXPECT_FALSE(t.guided("y2"));
        EXPECT_EQ(t.phantoms(), std::vector<std::string>());
    }
}

// A guide LUT that cannot become one LUT: the pack's error stands, it counts as
// a conflict, and nothing is marked guided.
TEST(GuideLuts, AFailedPackIsAConflict) {
    for (bool exact : {true, false}) {
        Guided t;
        t.tree();
        t.second();
        t.out(t.driver_of("n1"))->set_no_collapse_lut();
        t.guide_lut("g1", {"a", "b", "c", "d"}, "y");
        t.guide_lut("g2", {"e", "f"}, "y2");
        t.cct->simulate();
        Port_MsgCapture capture;
        EXPECT_EQ(t.luts(mode_of(exact)), !exact);
        // g2 took number 2 in the first round.
        EXPECT_EQ(messages(capture),
                  std::vector<std::string>{std::string("E:GUIDE_") + (exact ? "1" : "3") +
                                           "_g1 could not be packed into one "
                                           "LUT: l1 could not be collapsed.\n"});
        EXPECT_FALSE(t.guided("y"));
        EXPECT_FALSE(t.guided("y2"));
        EXPECT_EQ(t.phantoms(), std::vector<std::string>());
        EXPECT_CCT_OK(t.cct);
    }
}

// The taken-over map's internal signals die with the guide LUT's pack; later
// guide LUTs are checked against the map without reading them.
TEST(GuideLuts, LaterGuideLutsAfterATakeOver) {
    Guided t;
    t.tree();
    t.second();
    t.map("m", "FMAP", {"a", "b", "c", "d"}, "y");
    t.guide_lut("g1", {"a", "b", "c", "d"}, "y");
    t.guide_lut("g2", {"e", "f"}, "y2");
    t.cct->simulate();
    Port_MsgCapture capture;
    EXPECT_EQ(t.luts(MA_GUIDE_MODE_EXACT), 1);
    EXPECT_EQ(messages(capture), std::vector<std::string>());
    EXPECT_TRUE(t.guided("y"));
    EXPECT_TRUE(t.guided("y2"));
    EXPECT_EQ(t.cct->find_sig_by_name("n1"), nullptr);
    EXPECT_EQ(t.phantoms(), std::vector<std::string>());
    EXPECT_CCT_OK(t.cct);
}

TEST(GuideLuts, AGuideWithoutPhysicalChildrenIsFatal) {
    for (bool user_maps : {true, false})
        EXPECT_EXIT(
            {
                Guided t;
                if (user_maps)
                    t.fmap_luts(MA_GUIDE_MODE_EXACT);
                else
                    t.luts(MA_GUIDE_MODE_EXACT);
            },
            ExitedWithCode(3), "Physical side of LNM has no children\\.");
}

// ---- guide_fmap_luts

// m1 and m2 enclose nothing, so each pack says when it happens. The guide LUT
// on m2's output packs m2 first, unless an earlier conflict in EXACT mode
// leaves it to the final round.
TEST(GuideFmapLuts, TheMatchedUserMapIsPackedFirst) {
    struct ROW {
        bool exact, conflict;
        std::vector<std::string> expected;
        signed char result;
    };
    const std::string m1 = "W:The m1 has no enclosed logic and will be ignored.\n";
    const std::string m2 = "W:The m2 has no enclosed logic and will be ignored.\n";
    const ROW rows[] = {
        {true, false, {m2, m1}, 1},
        {true, true, {std::string("E:") + nomerge, m1, m2}, 0},
        {false, true, {std::string("W:") + nomerge, m2, m1}, 1},
    };
    for (const ROW& row : rows) {
        Guided t;
        t.tree();
        if (row.conflict)
            t.net("n1")->set_no_merge();
        t.map("m1", "FMAP", {"", "", "", ""}, "y1");
        t.map("m2", "FMAP", {"", "", "", ""}, "y2");
        t.guide_lut("g1", {"a", "b", "c", "d"}, "y");
        t.guide_lut("g2", {}, "y2");
        t.cct->simulate();
        Port_MsgCapture capture;
        EXPECT_EQ(t.fmap_luts(mode_of(row.exact)), row.result);
        EXPECT_EQ(messages(capture), row.expected);
        EXPECT_EQ(t.phantoms(), std::vector<std::string>());
        EXPECT_FALSE(t.guided("y"));
    }
}

// A user map that fails its checks and cannot be repaired is named by its kind.
TEST(GuideFmapLuts, AnInvalidUserMapIsReported) {
    Guided t;
    t.tree();
    t.second();
    t.net("n1")->set_no_merge();
    t.map("m", "F5MAP", {"a", "b", "c", "d", ""}, "y");
    t.guide_lut("g", {"e", "f"}, "y2");
    t.cct->simulate();
    Port_MsgCapture capture;
    EXPECT_EQ(t.fmap_luts(MA_GUIDE_MODE_EXACT), 1);
    EXPECT_EQ(
        messages(capture),
        (std::vector<std::string>{"W:Net 'n1' has a NOMERGE property and is internal to m.\n",
                                  "E:FMAP F5MAP 'm' is invalid.  See warnings for problems.\n"}));
    EXPECT_EQ(t.phantoms(), std::vector<std::string>{"m"});
    EXPECT_CCT_OK(t.cct);
}

// m1 lies inside m2: packing m1 deletes logic m2's record holds, and m2 is
// searched again before it is used. m1's packed LUT is a boundary m2 cannot
// swallow: m2's pack fails, which counts as a conflict.
TEST(GuideFmapLuts, AUserMapInsideAnotherIsPackedFirst) {
    for (bool exact : {true, false}) {
        Guided t;
        t.lut("l1", "(<0>*<1>)", {"a", "b"}, "n1");
        t.lut("l3", "(<0>+<1>)", {"n1", "c"}, "y1");
        t.lut("l4", "!<0>", {"y1"}, "y2");
        t.observe("y2");
        t.map("m1", "HMAP", {"a", "b", "c"}, "y1");
        t.map("m2", "HMAP", {"a", "b", "c"}, "y2");
        t.guide_lut("g", {"a", "b", "c"}, "y1");
        t.cct->simulate();
        const std::string before = t.tables().at("y2");
        Port_MsgCapture capture;
        EXPECT_EQ(t.fmap_luts(mode_of(exact)), !exact);
        EXPECT_EQ(messages(capture),
                  (std::vector<std::string>{
                      std::string(exact ? "E:" : "W:") +
                          "Guide LUT output sig y1 co-incides with a gate that would be internal "
                          "to FMAP m2." +
                          (exact ? "\n" : "  LUT will not be guided.\n"),
                      "E:m2 could not be packed into one LUT: l3 could not be collapsed.\n"}));
        EXPECT_EQ(t.phantoms(), std::vector<std::string>());
        EXPECT_EQ(t.cct->find_sig_by_name("n1"), nullptr);
        EXPECT_EQ(count_luts(t.cct), 2);
        EXPECT_EQ(t.tables().at("y2"), before);
        EXPECT_CCT_OK(t.cct);
    }
}

// A user map on a guide LUT's output whose pack fails counts as a conflict.
TEST(GuideFmapLuts, AFailedPackIsAConflict) {
    Guided t;
    t.tree();
    t.out(t.driver_of("n1"))->set_no_collapse_lut();
    t.map("m", "FMAP", {"a", "b", "c", "d"}, "y");
    t.guide_lut("g", {"a", "b", "c", "d"}, "y");
    t.cct->simulate();
    Port_MsgCapture capture;
    EXPECT_EQ(t.fmap_luts(MA_GUIDE_MODE_EXACT), 0);
    EXPECT_EQ(messages(capture),
              (std::vector<std::string>{
                  "E:m could not be packed into one LUT: l1 could not be collapsed.\n"}));
    EXPECT_EQ(t.phantoms(), std::vector<std::string>());
}

} // namespace

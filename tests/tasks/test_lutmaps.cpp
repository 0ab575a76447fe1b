// User LUT maps: discovery, checks and their messages, repair, packing, and the
// process_lutmaps command, on circuits of look-up tables built through the API.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "basmalutcont.h"
#include "basmalutmap.h"
#include "basmmanno.h"
#include "basmmwalk.h"
#include "lutmap_fixture.h"
#include "pc/pc_constraint.h"
#include "port/port_msg.h"

namespace {

// Circuits for the map tests. The inherited map() adds a phantom frag that describes a user map:
// its name, type, input signals ("" for an open pin), output signal and, as an optional last
// argument, whether it is closed.
struct MapFixture : LutmapFixture {
    // Primary inputs that may be 0 or 1; other signals are made undriven on first use.
    MapFixture() {
        for (const char* name : {"a", "b", "c", "d", "h"})
            input(name);
    }
    // y = (a*b) @ (c+d) over l1, l2 and l3, observed.
    void tree() {
        // A map with inputs a to d and output y encloses all three tables, with n1 and n2 as its
        // inner signals.
        lut("l1", "(<0>*<1>)", {"a", "b"}, "n1");
        lut("l2", "(<0>+<1>)", {"c", "d"}, "n2");
        lut("l3", "(<0>@<1>)", {"n1", "n2"}, "y");
        observe("y");
    }
    // A flip-flop-like frag that is no look-up table.
    MM_FRAG* cell(const char* name, std::vector<std::string> ins, const std::string& out_sig) {
        std::vector<std::string> pins;
        for (std::size_t i = 0; i < ins.size(); ++i)
            pins.push_back("I" + std::to_string(i));
        MM_FRAG* f = frag(name, pins, {"Q"});
        for (std::size_t i = 0; i < ins.size(); ++i)
            if (!ins[i].empty())
                connect(in(f, static_cast<int>(i)), net(ins[i]));
        connect(out(f), net(out_sig));
        return f;
    }
    // x = !a feeds the map's l3 on an input its function ignores, and lo outside,
    // which nothing observes: simulation leaves x unobserved.
    void trimmable_x(const char* root, const char* other, const char* out_sig) {
        // Just the first call creates x, so two calls with different roots hang both of them on
        // the same x.
        if (!cct->find_frag_by_name("x"))
            lut("x", "!<0>", {"a"}, "nx");
        // With p for the other input this is (nx*p)+(!nx*p), which equals p whatever nx is. The
        // function text names nx, but its value does not matter, so the pin can be compacted away.
        lut(root, "((<0>*<1>)+(!<0>*<1>))", {"nx", other}, out_sig);
        observe(out_sig);
    }
    // Runs the command on the circuit.
    int process(MA_PROCESS_LUTMAPS_TASK& task) {
        // These strings live until this function returns. SecondExecuteOfOneTask executes the task
        // once more after that, so parseargs must keep the tag's value and not the pointers.
        std::string tag = std::to_string(cct->get_tag());
        std::vector<char*> argv = {const_cast<char*>("process_lutmaps"), tag.data()};
        EXPECT_EQ(task.parseargs(2, argv.data()), 0);
        return task.execute();
    }
    std::vector<std::string> names(MM_LUTMAP_CONTAINER& c) {
        std::vector<std::string> v;
        for (std::int32_t i = 0; i < c.get_num_frags(); ++i)
            v.push_back(c.get_frag(i)->get_name());
        return v;
    }
};

std::vector<std::string> sig_names(DARRAY_SIGS* list) {
    std::vector<std::string> v;
    for (std::int32_t i = 0; i < list->get_count(); ++i)
        v.push_back(list->get(i)->get_name());
    return v;
}

// The signal must exist, since the result of the lookup is used unchecked. A signal without a
// single drive pin gives null.
MM_FRAG* driver_of(MM_CCT* cct, const char* sig) {
    MM_PIN* pin = cct->find_sig_by_name(sig)->get_single_drive_pin();
    return pin ? pin->get_frag() : nullptr;
}

} // namespace

// ---- checks and their messages

TEST(LutmapChecks, MessagesByLevel) {
    struct Case {
        const char* what;
        std::function<MM_FRAG*(MapFixture&)> build;
        // as_error turns the prefix W: of a failed check into E:. quiet drops that text but not
        // the verdict. strict makes the mismatches of a closed map count as failures; without it
        // they are warnings, even with as_error set.
        signed char as_error, quiet, strict;
        bool valid;
        std::vector<std::string> expected;
    };
    // Signal e is not listed on the map and still comes in beside a to d, which makes five inputs
    // against the four of an FMAP.
    auto five_inputs = [](MapFixture& t) {
        t.lut("le", "!<0>", {"h"}, "e");
        t.lut("l1", "((<0>*<1>)+((<2>*<3>)+<4>))", {"a", "b", "c", "d", "e"}, "y");
        return t.map("m", "FMAP", {"a", "b", "c", "d"}, "y");
    };
    // Counted with a to d, n1 makes five inputs, just what the five pins of an F5MAP hold. The
    // size check passes and the check for loads outside the map gets to report.
    auto inner_fanout = [](MapFixture& t) {
        t.tree();
        t.lut("lo", "!<0>", {"n1"}, "o");
        // n1 is a fan-in signal too: the map has room for it.
        return t.map("m", "F5MAP", {"a", "b", "c", "d", ""}, "y");
    };
    // lo2 gives y a load outside the map as well. With two signals leaving the map the message
    // takes its plural form, but it lists just n1, since y is the map's own output.
    auto two_fanouts = [&](MapFixture& t) {
        MM_FRAG* m = inner_fanout(t);
        t.lut("lo2", "!<0>", {"y"}, "o2");
        return m;
    };
    // One mismatch of each kind: e enters l2 without being listed, and c is listed though the
    // enclosed logic does not read it.
    auto closed = [](MapFixture& t) {
        t.lut("le", "!<0>", {"h"}, "e");
        t.lut("l1", "(<0>*<1>)", {"a", "b"}, "n1");
        t.lut("l2", "(<0>+<1>)", {"n1", "e"}, "y");
        return t.map("m", "HMAP", {"a", "b", "c"}, "y", true);
    };
    const std::string str06 = "W:Signal 'e' needs to be specified on CLOSED m.\n";
    const std::string str07 = "W:Signal 'c' is specified on CLOSED m but is not a boundary signal "
                              "on the logic contained within the MAP.\n";
    // These texts have no prefix because the rows add W: or E: according to as_error. The two
    // texts above carry a fixed W:.
    const std::string str02 =
        "Logic enclosed by m has too many inputs.  Up to 4 inputs are allowed.\n";
    const std::string str03 =
        "Signal 'n1' in m is not the MAP output but drives logic outside the MAP.\n";
    const std::string str10 = "Net 'n1' has a NOMERGE property and is internal to m.\n";
    const std::vector<Case> cases = {
        {"STR01",
         [](MapFixture& t) {
             // Without an output signal there is nothing to search from. The map draws a warning
             // but counts as valid.
             t.tree();
             return t.map("m", "FMAP", {"a", "b", "c", "d"}, "");
         },
         0,
         0,
         0,
         true,
         {"W:The output signal for the m does not exist in the design.\n"}},
        {"STR02 warning", five_inputs, 0, 0, 0, false, {"W:" + str02}},
        {"STR02 error", five_inputs, 1, 0, 0, false, {"E:" + str02}},
        {"STR02 quiet", five_inputs, 1, 1, 0, false, {}},
        {"STR03", inner_fanout, 0, 0, 0, false, {"W:" + str03}},
        {"STR04",
         two_fanouts,
         1,
         0,
         0,
         false,
         {"E:Internal signals in m drive logic outside the MAP:\n\tn1\n"}},
        {"STR05",
         [](MapFixture& t) {
             // q is not listed on the map, so the search goes past it into ff, which a map may not
             // enclose.
             t.cell("ff", {"a"}, "q");
             t.lut("l2", "(<0>+<1>)", {"q", "c"}, "y");
             return t.map("m", "FMAP", {"a", "b", "c", "d"}, "y");
         },
         0,
         0,
         0,
         false,
         {"W:ff is not a valid type to be enclosed by m.\n"}},
        {"STR06 STR07", closed, 1, 0, 0, true, {str06, str07}},
        {"STR06 STR07 strict", closed, 0, 0, 1, false, {str06, str07}},
        {"STR06 STR07 quiet", closed, 0, 1, 0, true, {}},
        {"STR06 STR07 quiet strict", closed, 0, 1, 1, false, {}},
        // The constraint check speaks even when quiet.
        {"STR10 quiet",
         [](MapFixture& t) {
             // n1 would vanish inside the packed table, which its no-merge mark forbids. The first
             // check passes here, so the verdict comes from the second.
             t.tree();
             t.net("n1")->set_no_merge();
             return t.map("m", "FMAP", {"a", "b", "c", "d"}, "y");
         },
         0,
         1,
         0,
         false,
         {"W:" + str10}},
        {"STR15",
         [](MapFixture& t) {
             // l1 reads n2 and l2 reads n1, so the loop runs through two tables before l3 reads
             // either signal.
             t.lut("l1", "(<0>*<1>)", {"a", "n2"}, "n1");
             t.lut("l2", "(<0>+<1>)", {"n1", "b"}, "n2");
             t.lut("l3", "(<0>@<1>)", {"n1", "n2"}, "y");
             return t.map("m", "FMAP", {"a", "b", "", ""}, "y");
         },
         1,
         0,
         0,
         false,
         {"E:The logic contained within m has a combinational feedback loop.\n"}},
        {"STR15 frag feeding itself",
         [](MapFixture& t) {
             // Here the loop is a single table that reads its own output, which a test looking
             // just at paths between different frags would miss.
             t.lut("l1", "(<0>*<1>)", {"a", "n1"}, "n1");
             t.lut("l3", "(<0>@<1>)", {"n1", "b"}, "y");
             return t.map("m", "FMAP", {"a", "b", "", ""}, "y");
         },
         0,
         0,
         0,
         false,
         {"W:The logic contained within m has a combinational feedback loop.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFixture t;
        // The container searches for its logic when it is constructed, so the circuit and the
        // phantom have to be complete by then.
        MM_LUTMAP_CONTAINER map(c.build(t));
        Port_MsgCapture capture;
        // The constraints are checked just for a map that passes the first check, so a row that
        // fails there expects no constraint message.
        bool ok = map.verify_lutmap_frags(c.as_error, c.quiet, c.strict);
        if (ok)
            ok = map.verify_lutmap_constraints(c.as_error, c.quiet);
        EXPECT_EQ(ok, c.valid);
        EXPECT_EQ(messages(capture), c.expected);
    }
}

// ---- discovery and sets

TEST(LutmapDiscovery, PostOrderWithTheRootLast) {
    // A frag comes after the ones that feed it. l1 precedes l2 because l3 reads n1 on its first
    // pin and n2 on its second.
    MapFixture t;
    t.tree();
    MM_LUTMAP_CONTAINER map(t.map("m", "FMAP", {"a", "b", "c", "d"}, "y"));
    EXPECT_EQ(t.names(map), (std::vector<std::string>{"l1", "l2", "l3"}));
    EXPECT_TRUE(map.is_valid());
    EXPECT_FALSE(map.has_comb_feedback());
}

// ff is enclosed because its direct input a is listed on the map. l0 also leads to a listed input,
// b, but it lies behind ff and is left out.
TEST(LutmapDiscovery, NoLutIsSearchedOnlyToItsDirectInputs) {
    MapFixture t;
    t.lut("l0", "!<0>", {"b"}, "n0");
    t.cell("ff", {"a", "n0"}, "q");
    t.lut("l2", "(<0>+<1>)", {"q", "c"}, "y");
    MM_LUTMAP_CONTAINER map(t.map("m", "FMAP", {"a", "b", "c", "d"}, "y"));
    EXPECT_EQ(t.names(map), (std::vector<std::string>{"ff", "l2"}));
}

TEST(LutmapDiscovery, DegenerateOutputs) {
    MapFixture t;
    // Two drivers: nothing is enclosed, and the feedback test has nothing to look at.
    t.lut("one", "!<0>", {"a"}, "y");
    // With a second driver on y there is no single root from which the search could start.
    t.lut("other", "!<0>", {"b"}, "y");
    MM_LUTMAP_CONTAINER two(t.map("two", "FMAP", {"a", "b", "", ""}, "y"));
    EXPECT_EQ(two.get_num_frags(), 0);
    EXPECT_FALSE(two.has_comb_feedback());
    // No connected input: only the root.
    t.lut("l1", "(<0>*<1>)", {"a", "b"}, "n1");
    MM_LUTMAP_CONTAINER bare(t.map("bare", "FMAP", {"", "", "", ""}, "n1"));
    EXPECT_EQ(t.names(bare), (std::vector<std::string>{"l1"}));
    EXPECT_FALSE(bare.has_comb_feedback());
}

// The enclosed logic reads b, a, A and C. The set treats a and A as one entry and keeps a, so
// three names remain. The load lo is what puts y into the fan-out set.
TEST(LutmapDiscovery, FaninSetSortedWithoutRegardToCase) {
    MapFixture t;
    t.lut("l1", "(<0>*<1>)", {"b", "a"}, "n1");
    t.lut("l2", "(<0>*<1>)", {"A", "C"}, "n2");
    t.lut("l3", "(<0>@<1>)", {"n1", "n2"}, "y");
    t.lut("lo", "!<0>", {"y"}, "o");
    MM_LUTMAP_CONTAINER map(t.map("m", "FMAP", {"a", "b", "A", "C"}, "y"));
    EXPECT_EQ(sig_names(map.get_fanin_sigs()), (std::vector<std::string>{"a", "b", "C"}));
    EXPECT_EQ(sig_names(map.get_fanout_sigs()), (std::vector<std::string>{"y"}));
}

// ---- repair

TEST(LutmapRepair, TrimsCompactsAndNamesTheMapByItsInputCount) {
    struct Case {
        std::size_t num_inputs;
        const char* type;
    };
    // The type in the last message follows the number of pins on the phantom, not how many are
    // connected: each map starts as an FMAP with just a and b connected, and 4, 5 or 7 pins give
    // the three names.
    for (const Case& c : {Case{4, "FMAP"}, Case{5, "F5MAP"}, Case{7, "UNDEFINED_LUTMAP"}}) {
        SCOPED_TRACE(c.type);
        MapFixture t;
        t.trimmable_x("l3", "b", "y");
        t.lut("lo", "!<0>", {"nx"}, "o");
        std::vector<std::string> ins(c.num_inputs, "");
        ins[0] = "a";
        ins[1] = "b";
        const std::string name(5000, 'm'); // a long name is reported whole
        MM_LUTMAP_CONTAINER map(t.map(name, "FMAP", ins, "y"));
        // This has to come before the repair: the simulation finds that nothing observed depends
        // on x, which is what allows x to be trimmed.
        t.cct->simulate();
        Port_MsgCapture capture;
        // The map fails because nx also feeds lo outside it. Clearing the capture afterwards
        // leaves just the messages of the repair to compare.
        EXPECT_FALSE(map.verify_lutmap(0, 0));
        capture.clear();
        ASSERT_TRUE(map.try_to_fix(t.cct));
        const std::vector<std::string> got = messages(capture);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0], "S:LUTMAP FRAG x was trimmed.\n");
        EXPECT_EQ(got[1], "S:FRAG l3 compacted 2 to 1 inputs.\n");
        // Comparing inside EXPECT_TRUE keeps a failure from printing the 5000-character name
        // twice.
        EXPECT_TRUE(got[2] == "S:LUTMAP " + std::string(c.type) + " '" + name + "' was fixed!.\n");
        // The repair also brings the container's list up to date: x is gone from it and the root
        // remains.
        EXPECT_EQ(t.names(map), (std::vector<std::string>{"l3"}));
        EXPECT_FALSE(map.has_comb_feedback());
        EXPECT_TRUE(map.is_valid());
    }
}

// lo is observed here, so l1 is needed, and the tables use both of their inputs. Neither trimming
// nor compacting applies, n1 still leaves the map, and the attempt returns false without a
// message.
TEST(LutmapRepair, NothingToChangeFails) {
    MapFixture t;
    t.tree();
    t.lut("lo", "!<0>", {"n1"}, "o");
    t.observe("o");
    MM_LUTMAP_CONTAINER map(t.map("m", "FMAP", {"a", "b", "c", "d"}, "y"));
    t.cct->simulate();
    Port_MsgCapture capture;
    EXPECT_FALSE(map.try_to_fix(t.cct));
    EXPECT_TRUE(capture.get_records().empty());
}

// ---- packing

TEST(LutmapPack, OneLutComputesTheEnclosedLogic) {
    MapFixture t;
    t.tree();
    MM_FRAG* phantom = t.map("m", "FMAP", {"a", "b", "c", "d"}, "y");
    auto* constraint = new PC_CONSTRAINT;
    constraint->set_can_combine(false);
    phantom->set_pack_constraint(constraint);
    phantom->set_locked_pins();
    // This is a distinct address and no real block. The code under test may store and compare it
    // but must not read through it.
    auto* blk = reinterpret_cast<Qdh_PrimBlock*>(&t);
    t.set_orig_blk(phantom, blk);
    // The root's annotation, as the import gives it (a block of its own would be
    // looked into by the collapsing).
    MM_FRAG* l3 = t.cct->find_frag_by_name("l3");
    MM_ANNO* anno = t.add_anno(new MM_ANNO(l3, nullptr));
    t.cct->simulate();
    const std::vector<std::string> free = {"a", "b", "c", "d"};
    // The table of y over the four free inputs is taken before the pack, since the tables that
    // compute it are merged afterwards.
    const std::string before = lut_eval::eval_cct(t.cct, free)["y"];

    MM_LUTMAP_CONTAINER map(phantom);
    Port_MsgCapture capture;
    EXPECT_TRUE(map.pack_lutmap_frags(t.cct));
    EXPECT_TRUE(capture.get_records().empty());
    // The pack removes the phantom from the circuit and clears the container's pointer. The local
    // variable phantom must not be used from here on.
    EXPECT_EQ(map.get_phantom(), nullptr);
    EXPECT_EQ(t.cct->get_num_phantoms(), 0);
    EXPECT_EQ(count_luts(t.cct), 1);
    MM_FRAG* root = driver_of(t.cct, "y");
    // The logic is folded into the root, which keeps its name and its place as the driver of y; l1
    // and l2 are absorbed.
    EXPECT_STREQ(root->get_name(), "l3");
    EXPECT_EQ(lut_eval::eval_cct(t.cct, free)["y"], before);
    EXPECT_EQ(root->get_num_in_pins(), 4);
    EXPECT_TRUE(root->no_decompose_lut());
    EXPECT_TRUE(t.out(root)->no_push_bufinv());
    EXPECT_TRUE(t.out(root)->no_collapse_lut());
    // The root owns a copy of the constraint, valid after the phantom went.
    ASSERT_NE(root->get_pack_constraint(), nullptr);
    // Asked against itself, the constraint still refuses to combine, so the setting made on the
    // phantom's constraint has arrived in the copy.
    EXPECT_FALSE(root->get_pack_constraint()->canCombine(root->get_pack_constraint(), false));
    EXPECT_TRUE(root->locked_pins());
    EXPECT_EQ(root->get_orig_blk(), blk);
    // The map's block joins the root's annotation.
    ASSERT_EQ(root->get_anno(), anno);
    EXPECT_EQ(mm_collect(mm_logblks(anno)), std::vector<Qdh_PrimBlock*>{blk});
    EXPECT_CCT_OK(t.cct);
}

// A map whose logic another edit removed is searched again before it packs.
TEST(LutmapPack, EmptyMapsWarnAndLeave) {
    MapFixture t;
    t.lut("l9", "!<0>", {"a"}, "n9");
    // This container finds l9 now and loses it to the trim below. The other map's output z has no
    // driver, so it is empty from the start. That history selects the message: logic that has been
    // removed, or a map without logic. Both packs return true and drop their phantoms.
    MM_LUTMAP_CONTAINER removed(t.map("removed", "FMAP", {"a", "", "", ""}, "n9"));
    MM_LUTMAP_CONTAINER never(t.map("never", "FMAP", {"a", "", "", ""}, "z"));
    t.cct->simulate();
    ASSERT_TRUE(t.cct->trim_frag(t.cct->find_frag_by_name("l9")));
    Port_MsgCapture capture;
    EXPECT_TRUE(removed.pack_lutmap_frags(t.cct));
    EXPECT_TRUE(never.pack_lutmap_frags(t.cct));
    EXPECT_EQ(messages(capture),
              (std::vector<std::string>{
                  "W:All the logic for removed (output signal=n9) has been removed! This may be "
                  "caused by key logic being trimmed.  Please consult the Removed Logic section "
                  "of this report to see if this is the case.\n",
                  "W:The never has no enclosed logic and will be ignored.\n"}));
    EXPECT_EQ(t.cct->get_num_phantoms(), 0);
}

// The closed-map switches are read once per process: one case per test.
static void expect_closed_pins(bool no_push_bufinv, bool no_toggle) {
    // The map is closed, and its two tables fold into one root. The hold against collapsing is
    // expected on the root's pins whatever the switches say. The two parameters cover the flags
    // that depend on them.
    MapFixture t;
    t.lut("l1", "(<0>*<1>)", {"a", "b"}, "n1");
    t.lut("l2", "(<0>+<1>)", {"n1", "c"}, "y");
    t.observe("y");
    MM_LUTMAP_CONTAINER map(t.map("m", "HMAP", {"a", "b", "c"}, "y", true));
    t.cct->simulate();
    ASSERT_TRUE(map.pack_lutmap_frags(t.cct));
    MM_FRAG* root = driver_of(t.cct, "y");
    for (std::int32_t i = 0; i < root->get_num_in_pins(); ++i) {
        EXPECT_EQ(t.in(root, i)->no_push_bufinv(), no_push_bufinv);
        EXPECT_EQ(t.in(root, i)->no_toggle(), no_toggle);
        EXPECT_TRUE(t.in(root, i)->no_collapse_lut());
    }
    EXPECT_TRUE(t.out(root)->no_collapse_lut());
    EXPECT_EQ(t.out(root)->no_toggle(), no_toggle);
    EXPECT_TRUE(t.out(root)->no_push_bufinv()); // every packed root's output
}

TEST(LutmapClosedSwitches, Neither) {
    // Each of these tests sets or clears both variables itself, so a value inherited from the
    // environment cannot change its case. This has to happen before the pack, which reads them.
    unsetenv("VOR_MAP_PUSH_BUF_CLOSED_MAP");
    unsetenv("VOR_MAP_PUSH_BUFINV_CLOSED_MAP");
    expect_closed_pins(true, false);
}
TEST(LutmapClosedSwitches, PushBuf) {
    setenv("VOR_MAP_PUSH_BUF_CLOSED_MAP", "1", 1);
    unsetenv("VOR_MAP_PUSH_BUFINV_CLOSED_MAP");
    expect_closed_pins(false, true);
}
// The second switch is tried on top of the first. With both set, the input pins carry neither the
// push hold nor the toggle hold, while the first alone still forbids toggling.
TEST(LutmapClosedSwitches, PushBufinv) {
    setenv("VOR_MAP_PUSH_BUF_CLOSED_MAP", "1", 1);
    setenv("VOR_MAP_PUSH_BUFINV_CLOSED_MAP", "1", 1);
    expect_closed_pins(false, false);
}

// ---- faults

// Collapses that the circuit refuses leave several LUTs: an error and false.
TEST(LutmapFaults, RefusedCollapseFailsThePack) {
    MapFixture t;
    t.tree();
    auto* apart = new PC_CONSTRAINT;
    // l1 and l3 each get a constraint, and that of l1 refuses to combine, so l1 cannot go into the
    // root. l2 has none and is merged.
    apart->set_can_combine(false);
    driver_of(t.cct, "n1")->set_pack_constraint(apart);
    driver_of(t.cct, "y")->set_pack_constraint(new PC_CONSTRAINT);
    t.map("m", "FMAP", {"a", "b", "c", "d"}, "y");
    t.cct->simulate();
    MA_PROCESS_LUTMAPS_TASK task;
    Port_MsgCapture capture;
    EXPECT_EQ(t.process(task), 1);
    EXPECT_EQ(messages(capture),
              (std::vector<std::string>{
                  "S:Processing FMAPs...\n",
                  "E:m could not be packed into one LUT: l1 could not be collapsed.\n"}));
    // The tables left are l1 and the root, which has absorbed l2. The phantom is gone even though
    // the pack failed, and the circuit must still be consistent.
    EXPECT_EQ(count_luts(t.cct), 2);
    EXPECT_EQ(t.cct->get_num_phantoms(), 0);
    EXPECT_CCT_OK(t.cct);
}

// Two invalid maps share x; the first repair trims it, the second skips it.
TEST(LutmapFaults, SharedTrimmedFragIsNotTouchedAgain) {
    MapFixture t;
    t.trimmable_x("l3", "b", "y1");
    t.trimmable_x("l4", "c", "y2");
    t.map("m1", "FMAP", {"a", "b", "", ""}, "y1");
    t.map("m2", "FMAP", {"a", "c", "", ""}, "y2");
    t.cct->simulate();
    MA_PROCESS_LUTMAPS_TASK task;
    Port_MsgCapture capture;
    EXPECT_EQ(t.process(task), 0);
    // The maps are checked last to first, so the warning for m2 comes before that for m1, while
    // the repairs run first to last. x is reported as trimmed once, under m1; the repair of m2
    // just compacts l4.
    EXPECT_EQ(messages(capture),
              (std::vector<std::string>{
                  "S:Processing FMAPs...\n",
                  "W:Signal 'nx' in m2 is not the MAP output but drives logic outside the MAP.\n",
                  "W:Signal 'nx' in m1 is not the MAP output but drives logic outside the MAP.\n",
                  "S:Attempting to correct invalid FMAPs by trimming logic.\n",
                  "S:LUTMAP FRAG x was trimmed.\n",
                  "S:FRAG l3 compacted 2 to 1 inputs.\n",
                  "S:LUTMAP FMAP 'm1' was fixed!.\n",
                  "S:FRAG l4 compacted 2 to 1 inputs.\n",
                  "S:LUTMAP FMAP 'm2' was fixed!.\n",
              }));
    EXPECT_EQ(t.cct->get_num_phantoms(), 0);
    EXPECT_EQ(count_luts(t.cct), 2);
    EXPECT_CCT_OK(t.cct);
}

// m2 is valid but encloses x, which m1's repair trims: m2 is searched again
// before the overlap check, which then compares no freed frag.
TEST(LutmapFaults, ValidMapThatLostAFragIsRefreshed) {
    MapFixture t;
    t.trimmable_x("l3", "b", "y");
    t.lut("lo", "!<0>", {"nx"}, "o");
    t.map("m1", "FMAP", {"a", "b", "", ""}, "y");
    // x is the root of m2 and its whole logic. m1 encloses x too, because nx is not among its
    // listed inputs.
    t.map("m2", "FMAP", {"a", "", "", ""}, "nx");
    t.cct->simulate();
    MA_PROCESS_LUTMAPS_TASK task;
    Port_MsgCapture capture;
    EXPECT_EQ(t.process(task), 0);
    const std::vector<std::string> got = messages(capture);
    ASSERT_FALSE(got.empty());
    // Once x is trimmed nothing is left for m2 to pack. It ends with a warning, and the command
    // still succeeds.
    EXPECT_EQ(got.back(), "W:All the logic for m2 (output signal=nx) has been removed! This may "
                          "be caused by key logic being trimmed.  Please consult the Removed "
                          "Logic section of this report to see if this is the case.\n");
    EXPECT_EQ(t.cct->find_frag_by_name("x"), nullptr);
    EXPECT_EQ(t.cct->get_num_phantoms(), 0);
}

TEST(LutmapFaults, LongChainUnderOneBrokenMap) {
    MapFixture t;
    // With 100000 inverters in a row, a search that called itself once per frag would need a stack
    // just as deep.
    constexpr int n = 100000;
    std::string prev = "a";
    for (int i = 0; i < n; ++i) {
        // The last table drives y and the others drive s0, s1 and so on, so the map's root sits at
        // the far end from a.
        const std::string next = i + 1 == n ? "y" : "s" + std::to_string(i);
        t.lut(("l" + std::to_string(i)).c_str(), "!<0>", {prev}, next);
        prev = next;
    }
    // The outside load hangs on the output of the first table, as far from the root as the chain
    // allows.
    t.lut("lo", "!<0>", {"s0"}, "o");
    MM_LUTMAP_CONTAINER map(t.map("m", "FMAP", {"a", "", "", ""}, "y"));
    ASSERT_EQ(map.get_num_frags(), n);
    EXPECT_STREQ(map.get_frag(0)->get_name(), "l0");
    EXPECT_STREQ(map.get_frag(n - 1)->get_name(), ("l" + std::to_string(n - 1)).c_str());
    Port_MsgCapture capture;
    EXPECT_FALSE(map.verify_lutmap(0, 0));
    EXPECT_EQ(messages(capture),
              (std::vector<std::string>{"W:Signal 's0' in m is not the MAP output but drives "
                                        "logic outside the MAP.\n"}));
}

// Valid maps whose logic the circuit reaches in ways the collapses refused: the
// root reads an inner signal on two pins; another map's phantom lists an inner
// signal as an input its logic does not read, in either order of the phantoms.
// Each map becomes one LUT that computes what its logic did.
TEST(LutmapFaults, ValidMapsPackWhateverTheirShapeAndOrder) {
    struct Case {
        const char* what;
        std::function<void(MapFixture&)> build;
        std::int32_t luts;
    };
    // m1 encloses l1 and l2. l3 reads just c and a, but the phantom of m2 adds a pin on n1. Maps
    // are packed last to first, so when m2 comes first in the list its phantom is still there
    // while m1 is packed, and that pin must not stop the collapse of l1.
    auto chain = [](MapFixture& t, bool m2_first) {
        t.lut("l1", "(<0>*<1>)", {"a", "b"}, "n1");
        t.lut("l2", "(<0>+<1>)", {"n1", "c"}, "y1");
        t.lut("l3", "(<0>@<1>)", {"c", "a"}, "y2");
        t.observe("y1");
        t.observe("y2");
        if (m2_first)
            t.map("m2", "HMAP", {"c", "a", "n1"}, "y2");
        t.map("m1", "HMAP", {"a", "b", "c"}, "y1");
        if (!m2_first)
            t.map("m2", "HMAP", {"c", "a", "n1"}, "y2");
    };
    const std::vector<Case> cases = {
        {"root reads an inner signal twice",
         [](MapFixture& t) {
             t.lut("l1", "(<0>*<1>)", {"a", "b"}, "n1");
             // With n1 on pins 0 and 1 the function is (n1@c)+n1, which equals n1+c. The packed
             // table therefore computes a*b+c.
             t.lut("r", "((<0>@<2>)+<1>)", {"n1", "n1", "c"}, "y");
             t.observe("y");
             t.map("m1", "FMAP", {"a", "b", "c", ""}, "y");
         },
         1},
        {"root ignores the inner signal it reads twice",
         [](MapFixture& t) {
             t.lut("l1", "(<0>*<1>)", {"a", "b"}, "n1");
             // n1@n1 is 0, so y equals c and the inner signal has no influence. The map must still
             // end as one table.
             t.lut("r", "((<0>@<1>)+<2>)", {"n1", "n1", "c"}, "y");
             t.observe("y");
             t.map("m1", "FMAP", {"a", "b", "c", ""}, "y");
         },
         1},
        {"an inner signal on another phantom, phantoms m1, m2",
         [&](MapFixture& t) { chain(t, false); }, 2},
        {"an inner signal on another phantom, phantoms m2, m1",
         [&](MapFixture& t) { chain(t, true); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFixture t;
        c.build(t);
        t.cct->simulate();
        const std::vector<std::string> free = {"a", "b", "c"};
        std::map<std::string, std::string> before = lut_eval::eval_cct(t.cct, free);
        MA_PROCESS_LUTMAPS_TASK task;
        Port_MsgCapture capture;
        EXPECT_EQ(t.process(task), 0);
        EXPECT_EQ(messages(capture), std::vector<std::string>{"S:Processing FMAPs...\n"});
        EXPECT_EQ(t.cct->get_num_phantoms(), 0);
        EXPECT_EQ(count_luts(t.cct), c.luts);
        const std::map<std::string, std::string> after = lut_eval::eval_cct(t.cct, free);
        for (const char* y : {"y", "y1", "y2"}) {
            // A case builds either y or the pair y1 and y2, so names that its circuit lacks are
            // skipped.
            if (!before.count(y))
                continue;
            EXPECT_EQ(after.at(y), before.at(y)) << y;
        }
        EXPECT_CCT_OK(t.cct);
    }
}

// ---- the command

TEST(ProcessLutmaps, Outcomes) {
    // Each row gives the status, the phantoms that remain and the full list of messages in order.
    // Where the command gives up on invalid or overlapping maps, the phantoms stay in the circuit.
    struct Case {
        const char* what;
        std::function<void(MapFixture&)> build;
        int status;
        std::int32_t phantoms_left;
        std::vector<std::string> expected;
    };
    const std::string start = "S:Processing FMAPs...\n";
    const std::string invalid = "E:There are invalid FMAPs in the design.  See warnings section "
                                "in map report for details of FMAP problems.\n";
    const std::vector<Case> cases = {
        {"no maps", [](MapFixture& t) { t.tree(); }, 0, 0, {start}},
        {"one valid map",
         [](MapFixture& t) {
             t.tree();
             t.map("m", "FMAP", {"a", "b", "c", "d"}, "y");
         },
         0,
         0,
         {start}},
        {"unrepairable beside valid",
         [](MapFixture& t) {
             // m1 is valid but is not packed either: one map beyond repair stops the command
             // before the packing, so both phantoms remain.
             t.tree();
             t.map("m1", "FMAP", {"a", "b", "c", "d"}, "y");
             // The function needs each of its five inputs and y7 is observed, so the repair finds
             // nothing to trim or compact.
             t.lut("l7", "((<0>*<1>)+((<2>*<3>)+<4>))", {"a", "b", "c", "d", "e"}, "y7");
             t.lut("le", "!<0>", {"h"}, "e");
             t.observe("y7");
             t.map("m2", "FMAP", {"a", "b", "c", "d"}, "y7");
         },
         1,
         2,
         {start, "W:Logic enclosed by m2 has too many inputs.  Up to 4 inputs are allowed.\n",
          "S:Attempting to correct invalid FMAPs by trimming logic.\n", invalid}},
        {"overlapping, one error per pair in list order",
         [](MapFixture& t) {
             // l1 lies in all three maps, which gives the pairs m1 and m2, m1 and m3, m2 and m3.
             // Each pair is reported, not just the first.
             t.tree();
             t.map("m1", "FMAP", {"a", "b", "c", "d"}, "y");
             t.map("m2", "FMAP", {"a", "b", "", ""}, "n1");
             t.map("m3", "FMAP", {"a", "b", "", ""}, "n1");
         },
         1,
         3,
         {start, "E:m1 and m2 have overlapping logic:\n\tl1\n",
          "E:m1 and m3 have overlapping logic:\n\tl1\n",
          "E:m2 and m3 have overlapping logic:\n\tl1\n"}},
        {"packed last to first",
         [](MapFixture& t) {
             // The signals o_e1 to o_e3 have no driver, so the maps are empty. Their warnings make
             // the packing order visible: e3, e2, e1.
             for (const char* m : {"e1", "e2", "e3"})
                 t.map(m, "F6MAP", {"a"}, std::string("o_") + m);
         },
         0,
         0,
         {start, "W:The e3 has no enclosed logic and will be ignored.\n",
          "W:The e2 has no enclosed logic and will be ignored.\n",
          "W:The e1 has no enclosed logic and will be ignored.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFixture t;
        c.build(t);
        t.cct->simulate();
        MA_PROCESS_LUTMAPS_TASK task;
        Port_MsgCapture capture;
        EXPECT_EQ(t.process(task), c.status);
        EXPECT_EQ(messages(capture), c.expected);
        EXPECT_EQ(t.cct->get_num_phantoms(), c.phantoms_left);
    }
}

// The type is matched without regard to case, so "hmap" is taken, while a CLBMAP is not. The
// phantom left at the end is that of clb.
TEST(ProcessLutmaps, OnlyPhantomsOfMapTypesAreTaken) {
    MapFixture t;
    t.tree();
    t.map("clb", "CLBMAP", {"a", "b", "c", "d"}, "y");
    t.map("h", "hmap", {"a", "b", ""}, "n1");
    EXPECT_FALSE(frag_is_lutmap(nullptr));
    MA_PROCESS_LUTMAPS_TASK task;
    EXPECT_EQ(t.process(task), 0);
    ASSERT_EQ(task.get_lutmaps().get_count(), 1);
    EXPECT_EQ(t.cct->get_num_phantoms(), 1);
}

// A second run starts from a fresh list: the first run's containers are gone.
TEST(ProcessLutmaps, SecondExecuteOfOneTask) {
    MapFixture t;
    t.tree();
    t.map("m", "FMAP", {"a", "b", "c", "d"}, "y");
    t.cct->simulate();
    MA_PROCESS_LUTMAPS_TASK task;
    EXPECT_EQ(t.process(task), 0);
    EXPECT_EQ(task.get_lutmaps().get_count(), 1);
    // The second map is laid over the single table that the first run packed, and it must pack
    // again. A list that kept the first run's container would then count 2.
    t.map("m2", "FMAP", {"a", "b", "c", "d"}, "y");
    EXPECT_EQ(task.execute(), 0);
    EXPECT_EQ(task.get_lutmaps().get_count(), 1);
    EXPECT_EQ(t.cct->get_num_phantoms(), 0);
    EXPECT_CCT_OK(t.cct);
}

// A tag that is not a number is refused while parsing. Tag 0 parses but names no circuit, so
// execute fails without a message. A missing argument is the case that gives the usage text.
TEST(ProcessLutmaps, Refusals) {
    MA_PROCESS_LUTMAPS_TASK task;
    std::vector<char*> argv = {const_cast<char*>("process_lutmaps"), const_cast<char*>("x")};
    EXPECT_EQ(task.parseargs(2, argv.data()), 1);
    argv[1] = const_cast<char*>("0");
    ASSERT_EQ(task.parseargs(2, argv.data()), 0);
    Port_MsgCapture capture;
    EXPECT_EQ(task.execute(), 1);
    EXPECT_TRUE(capture.get_records().empty());
    EXPECT_EQ(task.parseargs(1, argv.data()), 1);
    EXPECT_EQ(messages(capture), (std::vector<std::string>{"S:usage: process_lutmaps cct_tag\n"}));
}

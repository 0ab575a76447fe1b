// Lookup, ordering and look-up-table commands evaluated over circuits built in C++.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basmmmodel.h"
#include "basmmwalk.h"
#include "debug_fixture.h"
#include "port/port_msg.h"

namespace {

// The names keep the circuit's own list order, so comparing them with a fixed vector checks the
// order as well as the set.
std::vector<std::string> sig_names(MM_CCT* cct) {
    std::vector<std::string> names;
    for (MM_SIG* s : mm_sigs(cct))
        names.emplace_back(s->get_name());
    return names;
}

std::vector<std::string> frag_names(MM_CCT* cct) {
    std::vector<std::string> names;
    for (MM_FRAG* f : mm_frags(cct))
        names.emplace_back(f->get_name());
    return names;
}

// "frag.pin" for every load pin of the signal, in list order.
std::string loads(MM_SIG* s) {
    std::string t;
    // A signal that one frag reads on two pins gives one entry per pin, as in "z.I0 z.I1". The
    // blank goes before each entry but the first, so nothing trails.
    for (MM_PIN* p : mm_load_pins(s))
        t += std::string(t.empty() ? "" : " ") + p->get_frag()->get_name() + "." + p->get_name();
    return t;
}

} // namespace

// The result of a find command is the bare tag text, which a script can hand straight to the dump
// command of the same kind. The test follows that path for a frag and for a signal.
TEST(LookupTasks, FindGivesTheTagThatDumpAccepts) {
    InspectFixture t;
    MM_FRAG* f = t.lut("t", "!<0>", {"a"}, "b");
    EXPECT_EQ(t.run("find_frag 1 t"), std::make_pair(0, InspectFixture::tag(f)));
    auto dumped = t.print("dump_frag 1 " + InspectFixture::tag(f));
    EXPECT_EQ(dumped.first, 0);
    EXPECT_NE(dumped.second.find("MM_FRAG( " + InspectFixture::tag(f) + " t"), std::string::npos);
    EXPECT_EQ(t.run("find_sig 1 b"), std::make_pair(0, InspectFixture::tag(t.net("b"))));
    EXPECT_EQ(t.print("dump_sig 1 " + InspectFixture::tag(t.net("b"))).first, 0);
    // These lines fail on an unknown name, on circuit tag 0, on frag tags 0 and 99, or on a
    // circuit tag other than the 1 used above.
    for (const char* line : {"find_frag 1 nope", "find_sig 1 nope", "find_frag 0 t",
                             "dump_frag 1 0", "dump_frag 1 99", "dump_sig 2 1"})
        EXPECT_EQ(t.run(line).first, 1) << line;
}

// Upper case sorts before lower case: ascending gives B a c, where a comparison blind to case
// would give a B c.
TEST(LookupTasks, OrderZeroSortsDescendingAndAnOmittedOrderAscending) {
    InspectFixture t;
    // Frags c, B, a drive signals B, c, a, and the signals are first named in the order a, B, c.
    // Frag order and signal order therefore differ, and sorting the wrong list would show.
    t.lut("c", "<0>", {"a"}, "B");
    t.lut("B", "<0>", {"B"}, "c");
    t.lut("a", "<0>", {"c"}, "a");
    // The steps share one circuit, so each row also states that the other list stays as an earlier
    // row left it. The third row sorts the frags and still expects the signals at c a B from the
    // second.
    const struct {
        const char* line;
        std::vector<std::string> frags;
        std::vector<std::string> sigs;
    } steps[] = {
        {"sort_frags_by_name 1 0", {"c", "a", "B"}, {"a", "B", "c"}},
        {"sort_sigs_by_name 1 0", {"c", "a", "B"}, {"c", "a", "B"}},
        {"sort_frags_by_name 1", {"B", "a", "c"}, {"c", "a", "B"}},
        {"sort_sigs_by_name 1 7", {"B", "a", "c"}, {"B", "a", "c"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        EXPECT_EQ(t.run(step.line).first, 0);
        EXPECT_EQ(frag_names(t.cct), step.frags);
        EXPECT_EQ(sig_names(t.cct), step.sigs);
    }
}

// Signal s feeds z on two pins and m and A on one each. Descending order turns the frags round but
// not the two pins of z: z.I0 stays ahead of z.I1 both ways, so pins with equal frag names keep
// their relative order.
TEST(LookupTasks, PinSortsCompareFragNamesAndKeepPinsOfOneFragInOrder) {
    InspectFixture t;
    t.lut("z", "(<0>*<1>)", {"s", "s"}, "o1");
    t.lut("m", "<0>", {"s"}, "o2");
    t.lut("A", "<0>", {"s"}, "o3");
    MM_SIG* s = t.net("s");
    const std::string tag = InspectFixture::tag(s);
    EXPECT_EQ(t.run("sort_loads_by_name 1 " + tag).first, 0);
    EXPECT_EQ(loads(s), "A.I0 m.I0 z.I0 z.I1");
    EXPECT_EQ(t.run("sort_loads_by_name 1 " + tag + " 0").first, 0);
    EXPECT_EQ(loads(s), "z.I0 z.I1 m.I0 A.I0");
    // None of the three tables drives s, so this sort has no driver of theirs to move and just the
    // status is checked.
    EXPECT_EQ(t.run("sort_drivers_by_name 1 " + tag).first, 0);
    // Signal tag 0 fails before any lookup.
    EXPECT_EQ(t.run("sort_loads_by_name 99 0").first, 1);
}

TEST(LookupTasks, SortUsageTextsNameTheCommand) {
    InspectFixture t;
    const std::string order = "       sorting order = 0 (default, ascending)\n"
                              "       sorting order = 1 (descending)\n";
    // The texts are compared whole, down to the spelling "cct_tag_" in the first one, so a change
    // to a usage text has to be made here as well.
    const std::pair<const char*, std::string> lines[] = {
        {"sort_drivers_by_name 1 2 3 4",
         "usage: sort_drivers_by_name cct_tag_ sig_tag [sorting order]\n"},
        {"sort_loads_by_name 1", "usage: sort_loads_by_name cct_tag sig_tag [sorting order]\n"},
        {"sort_frags_by_name", "usage: sort_frags_by_name cct_tag [sorting order]\n"},
        {"sort_sigs_by_name 1 2 3", "usage: sort_sigs_by_name cct_tag [sorting order]\n"},
        {"find_sig 1", "usage: find_sig <cct_tag> <signame>\n"},
    };
    for (const auto& [line, first] : lines) {
        SCOPED_TRACE(line);
        auto printed = t.print(line);
        EXPECT_EQ(printed.first, 1);
        // The search at position 0 succeeds just when the line starts with "sort", so the two
        // order lines are expected after the sort usages and not after that of find_sig.
        EXPECT_EQ(printed.second,
                  first + (std::string(line).rfind("sort", 0) == 0 ? order : std::string()));
    }
}

// u drives n, which both w and x read, and its collapse is refused. With a single load the same
// command succeeds in test_lut_cmds.cpp.
TEST(LutTasks, RefusalsCarryTheFragsReportText) {
    InspectFixture t;
    MM_FRAG* u = t.lut("u", "!<0>", {"a"}, "n");
    t.lut("w", "<0>", {"n"}, "o");
    t.lut("x", "!<0>", {"n"}, "p");
    MM_FRAG* v = t.lut("v", "(<0>*<1>)", {"a", "b"}, "q");
    const std::string ut = InspectFixture::tag(u), vt = InspectFixture::tag(v);
    EXPECT_EQ(t.run("collapse_lut 1 " + ut),
              std::make_pair(1, std::string("cannot collapse frag u\n")));
    // v has two inputs. The bound 65538 is 65536 + 2, so a value cut to 16 bits would pass for 2.
    // The message has to repeat the number as it was typed. The row with bound 2 asks for a signal
    // name that is already taken, a.
    const struct {
        std::string bound;
        const char* name;
    } rows[] = {{"1", "s"}, {"2", "a"}, {"65538", "s"}, {"-1", "s"}, {"70000", "s"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bound);
        EXPECT_EQ(t.run("decompose_lut 1 " + vt + " " + row.bound + " " + row.name),
                  std::make_pair(1, "cannot decompose frag v, num_bound_ " + row.bound + "\n"));
    }
    // The four are u, w, x and v: a refused command neither removes a table nor leaves a new one
    // behind.
    EXPECT_EQ(t.cct->get_num_frags(), 4);
    EXPECT_EQ(t.run("decompose_lut 1 99 1 s").first, 1);
    EXPECT_EQ(t.run("collapse_lut 1 0").first, 1);
}

// The circuit grows between the runs, so each later run also meets the tables that the earlier
// ones have been over.
TEST(LutTasks, CompactCctDropsDeadInputsAndFailsOnAMissingOne) {
    InspectFixture t;
    MM_FRAG* live = t.lut("live", "(<0>*<1>)", {"a", "b"}, "o1");
    t.observe("o1");
    EXPECT_EQ(t.run("compact_cct 1").first, 0);
    EXPECT_EQ(InspectFixture::inputs(live), "I0:a I1:b");

    // The function reads just <1>, so the pin on a goes and one input remains.
    MM_FRAG* dead = t.lut("dead", "<1>", {"a", "b"}, "o2");
    t.observe("o2");
    EXPECT_EQ(t.run("compact_cct 1").first, 0);
    EXPECT_EQ(dead->get_num_in_pins(), 1);

    // An input that the function uses and no signal feeds.
    t.input("x");
    t.lut("open", "(<0>*<1>)", {"x", ""}, "o3");
    t.observe("o3");
    t.cct->simulate();
    Port_MsgCapture capture;
    EXPECT_EQ(t.run("compact_cct 1").first, 1);
    EXPECT_EQ(t.run("compact_cct 0").first, 1);
}

// Before the sort <0> is b, <1> is open and <2> is A. Afterwards A is <0>, b is <1> and the open
// pin is <2>, so the same logic reads (<1>*!<2>)+<0>. Moving pins without renumbering the function
// would change signal o.
TEST(LutTasks, SortLutOrdersInputsByNameUnconnectedLastAndTheFunctionFollows) {
    InspectFixture t;
    MM_FRAG* f = t.lut("f", "((<0>*!<1>)+<2>)", {"b", "", "A"}, "o");
    EXPECT_EQ(t.run("sort_lut 1 f").first, 0);
    EXPECT_EQ(InspectFixture::inputs(f), "I0:A I1:b I2:-");
    EXPECT_TRUE(t.computes(f, "((<1>*!<2>)+<0>)"));
    EXPECT_EQ(t.run("sort_lut 1 nope").first, 1);
}

// The block runs in a child process, so the fixture is built inside it. The exit status is 3
// although the message carries FATAL(2); the two numbers are checked apart.
TEST(LutTasksDeathTest, SortLutOfAFragThatIsNoLutEndsTheRun) {
    EXPECT_EXIT(
        {
            InspectFixture t;
            t.frag("g");
            t.run("sort_lut 1 g");
        },
        ::testing::ExitedWithCode(3), "FATAL\\(2\\): basmmlapse:[0-9]+: Frag g is not a LUT\\.");
}

TEST(LutTasks, ConvertToModelLeavesAFragOfAnotherFunctionAndSucceeds) {
    InspectFixture t;
    // The model is not handed to the circuit: creating it is enough for the command to find it by
    // the name OR2.
    auto* or2 = new MM_MODEL("OR2", 3, 0, 0);
    or2->add_in_name("A", 0);
    or2->add_in_name("B", 0);
    or2->add_out_name("O", 0);
    or2->set_equiv_func("(<0>+<1>)");
    MM_FRAG* f = t.lut("f", "(<0>*<1>)", {"a", "b"}, "o");
    // An AND does not match the OR, yet the status is 0. A caller who needs to know whether the
    // frag was converted must look at the frag, not at the status.
    EXPECT_EQ(t.run("convert_to_model 1 f OR2").first, 0);
    EXPECT_EQ(t.cct->find_frag_by_name("f"), f);
    EXPECT_EQ(t.run("convert_to_lut 1 f").first, 0);
    EXPECT_EQ(t.cct->find_frag_by_name("f"), f);

    MM_FRAG* g = t.lut("g", "(<0>+<1>)", {"a", "b"}, "p");
    EXPECT_EQ(t.run("convert_to_model 1 g OR2").first, 0);
    // A conversion puts a new frag under the old name. The pointer g is stale from here on and is
    // used just for the comparison of addresses.
    MM_FRAG* cell = t.cct->find_frag_by_name("g");
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell, g);
    EXPECT_STREQ(cell->get_model_type(), "OR2");
    EXPECT_EQ(t.run("convert_to_lut 1 g").first, 0);
    EXPECT_TRUE(t.cct->find_frag_by_name("g")->is_lut());
}

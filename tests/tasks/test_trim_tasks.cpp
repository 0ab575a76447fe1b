// The trim and constant commands, evaluated in a map manager over circuits built in C++.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "basmamgr.h"
#include "basmmanno.h"
#include "basmmwalk.h"
#include "logical_fixture.h"
#include "lut_fixture.h"
#include "ut/ut_cmdargs.h"

using ::testing::ExitedWithCode;

namespace {

Qdh_PrimBlock* fake_blk(int n) {
    static char blocks[8];
    return reinterpret_cast<Qdh_PrimBlock*>(&blocks[n]);
}

struct TrimFixture : LutCctFixture {
    MA_MAPMGR mapmgr;

    // The script's status (0 or 1) and its result text, the circuit's tag standing for $c.
    std::pair<int, std::string> run(std::string line) {
        for (auto at = line.find("$c"); at != std::string::npos; at = line.find("$c"))
            line.replace(at, 2, std::to_string(cct->get_tag()));
        int status = mapmgr.eval_script(line.c_str()) ? 1 : 0;
        return {status, mapmgr.get_result()};
    }
    // The frag implements the block, alone in its annotation.
    void annotate(MM_FRAG* f, int blk) { add_anno(new MM_ANNO(f, fake_blk(blk))); }
    // The frags implement the blocks together, in one GROUP annotation.
    MM_ANNO* group(std::initializer_list<MM_FRAG*> frags,
                   std::initializer_list<Qdh_PrimBlock*> blks) {
        auto* anno = new MM_ANNO(static_cast<signed char>(0));
        for (MM_FRAG* f : frags)
            anno->add_frag(f);
        for (Qdh_PrimBlock* blk : blks)
            anno->add_logblk(blk);
        return add_anno(anno);
    }
    static bool holds(MM_ANNO* anno, Qdh_PrimBlock* blk) {
        bool found = false;
        for (Qdh_PrimBlock* b : mm_logblks(anno))
            found = found || b == blk;
        return found;
    }
    static bool holds(MM_ANNO* anno, int blk) {
        bool found = false;
        for (Qdh_PrimBlock* b : mm_logblks(anno))
            found = found || b == fake_blk(blk);
        return found;
    }
};

} // namespace

TEST(TrimTasks, TrimRemovesUnobservedAndConstantLogicAndFloatingConnections) {
    TrimFixture t;
    t.input("a");
    // An unobserved chain a -> c1 -> s1 -> c2 -> s2.
    MM_FRAG* c1 = t.lut("c1", "<0>", {"a"}, "s1");
    MM_FRAG* c2 = t.lut("c2", "!<0>", {"s1"}, "s2");
    // A constant source k feeding an observed table.
    MM_FRAG* k = t.lut("k", "1", {}, "k");
    t.lut("y", "(<0>*<1>)", {"a", "k"}, "y");
    // An observed table with one input on an undriven, floating signal.
    MM_FRAG* f = t.lut("f", "(<0>+<1>)", {"a", "fl"}, "z");
    t.observe("y");
    t.observe("z");
    t.annotate(c1, 0);
    t.annotate(c2, 1);
    t.annotate(k, 2);
    t.cct->simulate();

    EXPECT_EQ(t.run("trim $c"), std::make_pair(0, std::string()));
    EXPECT_EQ(t.cct->find_frag_by_name("c1"), nullptr);
    EXPECT_EQ(t.cct->find_frag_by_name("c2"), nullptr);
    EXPECT_EQ(t.cct->find_frag_by_name("k"), nullptr);
    MM_ANNO* clipped = t.get_clipped_anno();
    EXPECT_TRUE(TrimFixture::holds(clipped, 0));
    EXPECT_TRUE(TrimFixture::holds(clipped, 1));
    EXPECT_TRUE(TrimFixture::holds(t.get_constant_anno(), 2));
    // k stays as a constant signal for the merges.
    MM_SIG* ks = t.cct->find_sig_by_name("k");
    ASSERT_NE(ks, nullptr);
    EXPECT_TRUE(ks->is_stuck_at_1());
    EXPECT_NE(t.cct->find_frag_by_name("f"), nullptr);
    EXPECT_EQ(t.in(f, 1)->get_sig(), nullptr);
    EXPECT_EQ(t.in(f, 0)->get_sig(), t.cct->find_sig_by_name("a"));
    EXPECT_CCT_OK(t.cct);

    EXPECT_EQ(t.run("trim 0").first, 1);
    EXPECT_EQ(t.run("trim 99").first, 1);
}

TEST(TrimTasks, SetNoClipFollowsTheSwitchAndTheVariables) {
    struct Row {
        const char* what;
        bool args;          // an argument object is registered
        bool u;             // it holds "-u"
        const char* env;    // a variable set for the run, or null
        const char* marked; // the signals marked no_clip, by first letter
        bool no_trim;       // the FUNKY_NO_TRIM frag became not trimmable
    };
    const Row rows[] = {
        {"no argument object", false, false, nullptr, "", false},
        {"no -u", true, false, nullptr, "", false},
        {"-u", true, true, nullptr, "bdl", true},
        {"-u with VOR_MAP_BETTER_U", true, true, "VOR_MAP_BETTER_U", "dl", false},
        {"-u with VOR_MAP_NO_U_NO_TRIM", true, true, "VOR_MAP_NO_U_NO_TRIM", "bdl", false},
    };
    UT_CMDARGS args;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.args && !MA_MAPMGR::get_utargs())
            MA_MAPMGR::init_utargs(&args);
        if (row.u && !args.findsw("-u"))
            args.add_switch("-u");
        if (row.env)
            setenv(row.env, "1", 1);

        TrimFixture t;
        // "both" has a driver and a load, "driven" only a load, "loaded" only a driver.
        MM_SIG* both = t.input("both");
        MM_FRAG* funky = t.sim_frag("F", 1, 1, SimMode::Buf);
        t.set_funky(funky);
        t.connect(t.in(funky, 0), both);
        t.connect(t.out(funky), t.sig("loaded"));
        MM_FRAG* g = t.sim_frag("G", 1, 1, SimMode::Buf);
        t.connect(t.in(g, 0), t.sig("driven"));
        t.cct->simulate();

        testing::internal::CaptureStdout();
        EXPECT_EQ(t.run("set_no_clip $c").first, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  row.u ? "-u flag: setting no_clip on every sig\n" : "");
        std::string marked;
        for (const char* name : {"both", "driven", "loaded"})
            if (t.cct->find_sig_by_name(name)->no_clip())
                marked += name[0];
        EXPECT_EQ(marked, row.marked);
        EXPECT_EQ(funky->no_trim() != 0, row.no_trim);
        if (row.env)
            unsetenv(row.env);
    }
}

TEST(TrimTasks, GatherConstantsMergesOntoTheGlobalSignals) {
    TrimFixture t;
    t.lut("y", "(<0>*<1>)", {"z1", "z2"}, "y");
    t.lut("w", "<0>", {"one"}, "w");
    t.observe("y");
    t.observe("w");
    for (const char* name : {"z1", "z2"})
        set_may(t, t.cct->find_sig_by_name(name), MAY_0);
    set_may(t, t.cct->find_sig_by_name("one"), MAY_1);

    EXPECT_EQ(t.run("gather_constants $c"), std::make_pair(0, std::string()));
    EXPECT_EQ(t.cct->find_sig_by_name("z1"), nullptr);
    EXPECT_EQ(t.cct->find_sig_by_name("z2"), nullptr);
    EXPECT_EQ(t.cct->find_sig_by_name("one"), nullptr);
    MM_SIG* logic0 = t.cct->find_sig_by_name("GLOBAL_LOGIC0");
    MM_SIG* logic1 = t.cct->find_sig_by_name("GLOBAL_LOGIC1");
    ASSERT_NE(logic0, nullptr);
    ASSERT_NE(logic1, nullptr);
    EXPECT_EQ(logic0->get_num_load_pins(), 2);
    EXPECT_EQ(logic1->get_num_load_pins(), 1);
    EXPECT_TRUE(logic0->no_clip() && logic0->no_merge() && logic1->no_clip() && logic1->no_merge());
    EXPECT_CCT_OK(t.cct);
    // Nothing to do for an unknown circuit; tag 0 fails.
    EXPECT_EQ(t.run("gather_constants 99").first, 0);
    EXPECT_EQ(t.run("gather_constants 0").first, 1);
}

TEST(TrimTasks, SecondGatherConstantsEndsTheRun) {
    EXPECT_EXIT(
        {
            TrimFixture t;
            t.run("gather_constants $c");
            t.run("gather_constants $c");
        },
        ExitedWithCode(3), "Problem creating constant 0 sig GLOBAL_LOGIC0");
}

TEST(TrimTasks, AddMergeAndSingleTrims) {
    TrimFixture t;
    using R = std::pair<int, std::string>;
    EXPECT_EQ(t.run("add_constant $c 2 c2"), R(1, ""));
    const std::string tag = std::to_string(t.cct->get_max_sig_tag() + 1);
    EXPECT_EQ(t.run("add_constant $c 1 c1"), R(0, tag));
    EXPECT_TRUE(t.cct->find_sig_by_name("c1")->is_stuck_at_1());
    EXPECT_EQ(t.run("add_constant $c 1 c1"), R(0, "0"));
    EXPECT_EQ(t.run("add_constant 99 1 c9"), R(0, "0"));
    EXPECT_EQ(t.run("add_constant $c 0 d1"), R(0, std::to_string(std::stoi(tag) + 1)));
    EXPECT_EQ(t.run("add_constant $c 1 e1"), R(0, std::to_string(std::stoi(tag) + 2)));

    t.lut("y", "<0>", {"e1"}, "y");
    t.observe("y");
    EXPECT_EQ(t.run("merge_constants $c d1 c1"), R(0, "0")); // different values
    EXPECT_EQ(t.run("merge_constants $c e1 c1"), R(0, "1"));
    EXPECT_EQ(t.cct->find_sig_by_name("e1"), nullptr);
    EXPECT_EQ(t.run("merge_constants $c nosuch c1"), R(0, "0"));

    MM_FRAG* lone = t.lut("lone", "<0>", {"c1"}, "");
    EXPECT_EQ(t.run("trim_anno $c lone").first, 1);
    EXPECT_EQ(t.run("trim_frag $c nosuch").first, 1);
    EXPECT_EQ(t.run("trim_sig $c nosuch").first, 1);
    t.cct->simulate();
    EXPECT_EQ(t.run("trim_frag $c lone"), R(0, ""));
    EXPECT_EQ(t.cct->find_frag_by_name("lone"), nullptr);
    (void)lone;
    EXPECT_EQ(t.run("trim_sig $c d1"), R(0, ""));
    EXPECT_EQ(t.cct->find_sig_by_name("d1"), nullptr);
    EXPECT_CCT_OK(t.cct);
}

// trim takes a group whose frags are all unobserved as a whole, before the frags one by
// one; a group with an observed frag stays whole. trim_anno does the same for one
// annotation. The blocks are real ones: trimming reads them.
TEST(TrimTasks, GroupsGoWholeOrStayAndTrimAnnoTakesAnUnobservedAnnotation) {
    TrimFixture t;
    LogicalFixture lg;
    Qdh_PrimBlock* blks[4];
    for (int i = 0; i < 4; ++i)
        blks[i] = lg.client(lg.prim(("b" + std::to_string(i)).c_str(), 0, 1));
    t.input("a");
    MM_FRAG* g1 = t.lut("g1", "<0>", {"a"}, "s1");
    MM_FRAG* g2 = t.lut("g2", "!<0>", {"s1"}, "s2");
    MM_FRAG* h1 = t.lut("h1", "<0>", {"a"}, "u1");
    MM_FRAG* h2 = t.lut("h2", "!<0>", {"a"}, "u2");
    t.observe("u2");
    t.group({g1, g2}, {blks[0], blks[1]});
    MM_ANNO* kept = t.group({h1, h2}, {blks[2]});
    MM_FRAG* lone = t.lut("lone", "<0>", {"a"}, "l");
    t.add_anno(new MM_ANNO(lone, blks[3]));
    t.cct->simulate();

    EXPECT_EQ(t.run("trim_anno $c h1").first, 0); // refused: h2 is observed
    EXPECT_EQ(t.cct->find_frag_by_name("h1"), h1);
    EXPECT_EQ(t.run("trim_anno $c lone"), std::make_pair(0, std::string()));
    EXPECT_EQ(t.cct->find_frag_by_name("lone"), nullptr);
    MM_ANNO* clipped = t.get_clipped_anno();
    EXPECT_TRUE(TrimFixture::holds(clipped, blks[3]));

    EXPECT_EQ(t.run("trim $c").first, 0);
    EXPECT_EQ(t.cct->find_frag_by_name("g1"), nullptr);
    EXPECT_EQ(t.cct->find_frag_by_name("g2"), nullptr);
    EXPECT_TRUE(TrimFixture::holds(clipped, blks[0]));
    EXPECT_TRUE(TrimFixture::holds(clipped, blks[1]));
    EXPECT_EQ(t.cct->find_frag_by_name("h2"), h2);
    EXPECT_EQ(h2->get_anno(), kept);
    EXPECT_FALSE(TrimFixture::holds(clipped, blks[2]));
    EXPECT_CCT_OK(t.cct);
}

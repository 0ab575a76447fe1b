// The look-up-table commands that restructure a table, on their road to success:
// each leaves the function of every surviving signal as it was.
#include <gtest/gtest.h>

#include <string>

#include "debug_fixture.h"

namespace {

TEST(LutTasks, CollapseDecomposeAndCompactSucceedAndKeepTheFunctions) {
    InspectFixture t;
    t.input("a");
    t.input("b");
    t.input("c");
    MM_FRAG* u = t.lut("u", "!<0>", {"a"}, "n");
    MM_FRAG* w = t.lut("w", "(<0>*<1>)", {"n", "b"}, "o");
    MM_FRAG* v = t.lut("v", "((<0>+<1>)@<2>)", {"a", "b", "c"}, "q");
    MM_FRAG* d = t.lut("d", "<1>", {"a", "c"}, "r");
    for (const char* out : {"o", "q", "r"})
        t.observe(out);
    t.cct->simulate();
    const auto before = t.tables();

    // u goes into its only load, whose other inputs come first.
    EXPECT_EQ(t.run("collapse_lut 1 " + InspectFixture::tag(u)), std::make_pair(0, std::string()));
    EXPECT_EQ(t.cct->find_frag_by_name("u"), nullptr);
    EXPECT_EQ(t.cct->find_sig_by_name("n"), nullptr);
    EXPECT_EQ(InspectFixture::inputs(w), "I0:b I1:a");
    EXPECT_TRUE(t.computes(w, "(<0>*!<1>)"));

    // v's first two inputs go into a new table driving s, which v reads in their place.
    EXPECT_EQ(t.run("decompose_lut 1 " + InspectFixture::tag(v) + " 2 s"),
              std::make_pair(0, std::string()));
    MM_SIG* s = t.cct->find_sig_by_name("s");
    ASSERT_NE(s, nullptr);
    MM_FRAG* bound = s->get_single_drive_pin()->get_frag();
    EXPECT_EQ(InspectFixture::inputs(bound), "I0:a I1:b");
    EXPECT_EQ(InspectFixture::inputs(v), "I0:s I1:c");
    EXPECT_EQ(t.cct->get_num_frags(), 7); // the inputs' three drivers, w, v, d and the new one

    // d ignores its first input: the pin goes and the function follows.
    EXPECT_EQ(t.run("compact_lut 1 d"), std::make_pair(0, std::string()));
    EXPECT_EQ(InspectFixture::inputs(d), "I0:c");
    EXPECT_TRUE(t.computes(d, "<0>"));

    const auto after = t.tables();
    for (const char* out : {"o", "q", "r"})
        EXPECT_EQ(after.at(out), before.at(out)) << out;
}

} // namespace

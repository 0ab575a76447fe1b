// The personality type of a frag, checked against the model of that name.
#include <gtest/gtest.h>

#include "basmmlut.h"
#include "model_fixture.h"

using ::testing::ExitedWithCode;

namespace {

struct MISMATCH_ROW {
    const char* what;
    std::vector<std::string> ins, outs;
    const char* message;
};

void PrintTo(const MISMATCH_ROW& row, std::ostream* os) {
    *os << row.what;
}

class PmTypeMismatch : public ::testing::TestWithParam<MISMATCH_ROW> {};

// The frag is a cell of AND2 (A, B, O); its personality type names another model.
TEST_P(PmTypeMismatch, IsFatalWithTheReportText) {
    const MISMATCH_ROW& row = GetParam();
    ModelFixture t;
    MM_FRAG* f = t.cell("F", make_model("AND2", {"A", "B"}, {"O"}));
    make_model("OTHER", row.ins, row.outs);
    EXPECT_EXIT(f->set_pm_type("OTHER"), ExitedWithCode(3), row.message);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PmTypeMismatch,
    ::testing::Values(
        MISMATCH_ROW{"one pin more", {"A", "B", "C"}, {"O"}, "F pin count mismatch\\."},
        MISMATCH_ROW{"one pin fewer", {"A"}, {"O"}, "F pin count mismatch\\."},
        MISMATCH_ROW{"an output where an input was", {"A"}, {"B", "O"}, "F pin type mismatch\\."},
        MISMATCH_ROW{
            "the same pins in another order", {"B", "A"}, {"O"}, "F pin name mismatch\\."}));

TEST(PmType, MatchingPinsTakeTheModelsNoToggleMarks) {
    ModelFixture t;
    MM_FRAG* f = t.cell("F", make_model("FF", {"D", "C"}, {"Q", "QN"}));
    auto* marked = new MM_MODEL("FF_X", 4, 0, 0);
    marked->add_in_name("d", 0);
    marked->add_in_name("c", 1);
    marked->add_out_name("q", 1);
    marked->add_out_name("qn", 0);
    f->set_pm_type("FF_X");
    EXPECT_STREQ(f->get_pm_type(), "FF_X");
    EXPECT_EQ(f->get_pm_type(), MM_TYPE_CACHE::find_type("FF_X"));
    EXPECT_FALSE(t.in(f, 0)->no_toggle());
    EXPECT_TRUE(t.in(f, 1)->no_toggle());
    EXPECT_TRUE(t.out(f, 0)->no_toggle());
    EXPECT_FALSE(t.out(f, 1)->no_toggle());
    EXPECT_EXIT(f->set_pm_type("FF_X"), ExitedWithCode(3),
                " attempt to reset frag nugget pm_type_\\.");
}

TEST(PmType, OnlyTheTypeForLookUpTablesPhantomsAndUnknownTypes) {
    ModelFixture t;
    auto* marked = new MM_MODEL("AND3", 4, 0, 0);
    for (const char* name : {"A", "B", "C"})
        marked->add_in_name(name, 1);
    marked->add_out_name("O", 1);
    MM_FRAG* lut = t.add("L", new MM_LUT_NUGGET(2, "(<0>*<1>)"));
    MM_FRAG* phantom = t.add("P", new MM_LUTMAP_NUGGET(1, 1));
    MM_FRAG* cell = t.cell("C", make_model("INV", {"I"}, {"O"}));
    lut->set_pm_type("AND3");
    phantom->set_pm_type("AND3");
    cell->set_pm_type("NO_SUCH_MODEL");
    EXPECT_STREQ(lut->get_pm_type(), "AND3");
    EXPECT_STREQ(phantom->get_pm_type(), "AND3");
    EXPECT_STREQ(cell->get_pm_type(), "NO_SUCH_MODEL");
    for (MM_FRAG* f : {lut, phantom, cell})
        EXPECT_FALSE(t.in(f, 0)->no_toggle() || t.out(f)->no_toggle()) << f->get_name();
}

} // namespace

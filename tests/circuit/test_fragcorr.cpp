// The personality type of a frag, checked against the model of that name.
#include <gtest/gtest.h>

#include "basmmanno.h"
#include "basmmfragcorr.h"
#include "basmmlut.h"
#include "basmmlutmap.h"
#include "basmmnug.h"
#include "basmmpinref.h"
#include "basmmtype.h"
#include "logical_fixture.h"
#include "model_fixture.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"
#include "ut/ut_strobj.h"

using ::testing::ExitedWithCode;

namespace {

// One model that differs from AND2 in a single respect. The message is matched as a regular
// expression, which is why its dots are escaped.
struct MISMATCH_ROW {
    const char* what;
    std::vector<std::string> ins, outs;
    const char* message;
};

// GoogleTest finds this overload through the argument's type and prints the label instead of the
// raw bytes of the row.
void PrintTo(const MISMATCH_ROW& row, std::ostream* os) {
    *os << row.what;
}

class PmTypeMismatch : public ::testing::TestWithParam<MISMATCH_ROW> {};

// The frag is a cell of AND2 (A, B, O); its personality type names another model.
TEST_P(PmTypeMismatch, IsFatalWithTheReportText) {
    const MISMATCH_ROW& row = GetParam();
    ModelFixture t;
    MM_FRAG* f = t.cell("F", make_model("AND2", {"A", "B"}, {"O"}));
    // The model must exist before set_pm_type looks it up: a name without a model is accepted as a
    // bare type, and no pins would be compared.
    make_model("OTHER", row.ins, row.outs);
    EXPECT_EXIT(f->set_pm_type("OTHER"), ExitedWithCode(3), row.message);
}

// Count, type and name are told apart by rows that pass the earlier checks. In the third row A, B
// and O make three pins as in AND2, but B is an output, so the type differs. In the last row count
// and types agree, and only the names B, A against A, B differ.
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
    // Creating the model is enough for set_pm_type to find it by name. The second argument of
    // add_in_name and add_out_name is the no-toggle mark, here set on c and q. The lower-case
    // names must still match the pins D, C, Q and QN of the frag.
    auto* marked = new MM_MODEL("FF_X", 4, 0, 0);
    marked->add_in_name("d", 0);
    marked->add_in_name("c", 1);
    marked->add_out_name("q", 1);
    marked->add_out_name("qn", 0);
    f->set_pm_type("FF_X");
    EXPECT_STREQ(f->get_pm_type(), "FF_X");
    // This compares addresses, not text: the frag holds the type cache's own copy of the name, not
    // the literal passed in.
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
    // Every pin of AND3 is marked no-toggle, so a mark found on one of the frags below would show
    // that the model had been applied to it.
    auto* marked = new MM_MODEL("AND3", 4, 0, 0);
    for (const char* name : {"A", "B", "C"})
        marked->add_in_name(name, 1);
    marked->add_out_name("O", 1);
    // Two inputs against the three of AND3: comparing pins here would end the process with a count
    // mismatch.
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

namespace {

// One inversion taken over by a frag: the result, the frag pin's INV mark, the
// function afterwards and the messages.
TEST(PinCorrelation, Inversions) {
    ModelFixture t;
    LogicalFixture lg;
    Port_MsgCapture cap;

    // A look-up table absorbs the inversion of its input.
    Qdm_Block* and2 = lg.prim("and2", Qdh_PrimBlock::PRIM_AND, 2);
    and2->GetPin(1)->SetInverted(true);
    MM_FRAG* lut = MM_CCT::create_lut_frag(2, "(<0>*<1>)");
    EXPECT_TRUE(lut->correlate_prim_pin(lut->get_in_pin_by_count(1), lg.client(and2), 1));
    EXPECT_FALSE(lut->get_in_pin_by_count(1)->is_inverted());
    // The inversion moves into the term for input 1 while the pin's own mark stays clear, so it is
    // counted once.
    EXPECT_EQ(function_of(lut), "(<0>*!<1>)");
    EXPECT_EQ(lut->get_in_pin_by_count(1)->get_num_pinrefs(), 1);

    // A model frag's output takes it as its INV mark.
    Qdm_Block* buf = lg.prim("buf", Qdh_PrimBlock::PRIM_BUF, 1);
    buf->GetPin(1)->SetInverted(true);
    MM_FRAG* ibuf = MM_CCT::create_model_frag("IBUF");
    EXPECT_TRUE(ibuf->correlate_prim_pin("O", lg.client(buf), 1, 0));
    EXPECT_TRUE(ibuf->find_out_pin_by_name("O")->is_inverted());

    // A no-toggle pin refuses it and keeps its pin reference.
    Qdm_Block* pad = lg.prim("pad", Qdh_PrimBlock::PRIM_PAD, 0);
    pad->GetPin(0)->SetInverted(true);
    MM_FRAG* ipad = MM_CCT::create_model_frag("IPAD");
    // The refusal is reported as an error and a false result, not as a fatal exit, and the
    // reference is added all the same.
    EXPECT_FALSE(ipad->correlate_prim_pin("SRC", lg.client(pad), 0, 0));
    EXPECT_FALSE(ipad->find_out_pin_by_name("SRC")->is_inverted());
    EXPECT_EQ(ipad->find_out_pin_by_name("SRC")->get_num_pinrefs(), 1);
    // The list holds every error captured so far, so this also shows that the two correlations
    // before it reported none.
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Error),
              std::vector<std::string>{"Inversion on pin 0 of logical block pad not allowed\n"});

    // An inversion asked for on a non-primitive pin marked inverted cancels out.
    Qdm_Block* blk = lg.block("map", {{"A", 1}, {"B", 1}, {"O", 2}});
    // The property name is matched without regard to case: lower case here, upper case on the
    // output pin below.
    lg.b.prop(blk->GetPin(0), "inverted");
    MM_FRAG* lut2 = MM_CCT::create_lut_frag(2, "(<0>*<1>)");
    EXPECT_TRUE(lut2->correlate_nonprim_pin(lut2->get_in_pin_by_count(0), lg.client(blk), 0, 1));
    EXPECT_FALSE(lut2->get_in_pin_by_count(0)->is_inverted());
    EXPECT_EQ(function_of(lut2), "(<0>*<1>)");
    // ... and the property alone inverts.
    lg.b.prop(blk->GetPin(2), "INVERTED");
    EXPECT_TRUE(lut2->correlate_nonprim_pin(lut2->get_single_out_pin(), lg.client(blk), 2, 0));
    // Inverting the output of a*b gives !a+!b by De Morgan's law, so the inversion ends up on the
    // terms of the function.
    EXPECT_EQ(function_of(lut2), "(!<0>+!<1>)");

    // These frags came from MM_CCT::create_lut_frag and create_model_frag and were not added to
    // the circuit, so the test deletes them itself.
    for (MM_FRAG* f : {lut, ibuf, ipad, lut2})
        t.nug->delete_frag(f);
}

TEST(PinCorrelation, MisuseIsFatal) {
    ModelFixture t;
    LogicalFixture lg;
    Qdm_Block* buf = lg.prim("buf", Qdh_PrimBlock::PRIM_BUF, 1);
    Qdm_Block* blk = lg.block("map", {{"A", 1}, {"O", 2}});
    MM_FRAG* f = t.cell("F", make_model("CELL2", {"A"}, {"O"}));
    MM_PIN* a = f->find_in_pin_by_name("A");
    EXPECT_EXIT(f->correlate_prim_pin(nullptr, lg.client(buf), 0), ExitedWithCode(3),
                "NULL pin.\n");
    // The buffer is a primitive block, which the non-primitive form refuses before it adds a
    // reference.
    EXPECT_EXIT(f->correlate_nonprim_pin(a, lg.client(buf), 0, 0), ExitedWithCode(3),
                "primitive logblk in correlate_non_primpin\\(\\).\n");
    EXPECT_EXIT(f->correlate_prim_pin("NOSUCH", lg.client(buf), 0, 0), ExitedWithCode(3),
                "Cannot find in pin NOSUCH.\n");
    // Unlike the fatal calls, which run in a child process, this one changes f in the parent. Pin
    // A now has its one reference, and both forms must refuse a second, even from another block.
    EXPECT_TRUE(f->correlate_prim_pin(a, lg.client(buf), 0));
    EXPECT_EXIT(f->correlate_prim_pin(a, lg.client(buf), 0), ExitedWithCode(3),
                "nugget already has pinrefs.\n");
    EXPECT_EXIT(f->correlate_nonprim_pin(a, lg.client(blk), 0, 0), ExitedWithCode(3),
                "nugget has pinres.\n");
    // A frag not named yet is named "NULL".
    MM_FRAG* pad = MM_CCT::create_model_frag("IPAD");
    EXPECT_EXIT(t.nug->toggle_pin(pad->find_out_pin_by_name("SRC")), ExitedWithCode(3),
                "pin SRC on frag NULL cannot be toggled.\n");
    t.nug->delete_frag(pad);
    auto* anno = new MM_ANNO(f, lg.client(buf));
    t.nug->add_anno(anno);
    // Once the annotation is set, the frag counts as connected. Pin O has no reference yet, so the
    // refusals below can come only from the annotation.
    t.fn(f)->set_anno(anno);
    MM_PIN* o = f->find_out_pin_by_name("O");
    EXPECT_EXIT(f->correlate_prim_pin(o, lg.client(buf), 1), ExitedWithCode(3),
                "cannot add_prim_pinref after connect_frag.\n");
    EXPECT_EXIT(f->correlate_nonprim_pin(o, lg.client(blk), 1, 0), ExitedWithCode(3),
                "cannot add_nonprim_pinref after connect_frag.\n");
}

TEST(PinCorrelation, MissingLogicalPinsGiveFalseSilently) {
    ModelFixture t;
    LogicalFixture lg;
    // The pins are added in the order D, C, Q and so get the indexes 0, 1, 2. There is no clock
    // enable pin, which makes the CE lookup fail, while CLK finds C at index 1.
    Qdm_Block* ff = lg.b.block(lg.top, "ff", Qdh_PrimBlock::PRIM_FF, lg.next_tag++);
    lg.b.pin(ff, "D", Qdm_Pin::PIN_INPUT, Qdh_PrimPin::PIN_DATA);
    lg.b.pin(ff, "C", Qdm_Pin::PIN_INPUT, Qdh_PrimPin::PIN_CLOCK);
    lg.b.pin(ff, "Q", Qdm_Pin::PIN_OUTPUT, Qdh_PrimPin::PIN_OUTPUT);
    Qdm_Block* blk = lg.block("map", {{"A", 1}, {"O", 2}});
    MM_FRAG* f = MM_CCT::create_model_frag("FDCE_I0");
    Port_MsgCapture cap;
    EXPECT_FALSE(f->correlate_prim_pin("CE", lg.client(ff), Qdh_PrimPin::PIN_CLOCK_ENABLE, 0, 1));
    EXPECT_TRUE(f->correlate_prim_pin("CLK", lg.client(ff), Qdh_PrimPin::PIN_CLOCK, 0, 1));
    EXPECT_EQ(f->find_in_pin_by_name("CLK")->get_single_pinref()->get_lndpin_idx(), 1);
    // The number after the direction picks among the inputs of the block. It has only A, so 1
    // finds nothing and 0 finds A. The failed call leaves no reference on D, or the next call
    // would be fatal.
    EXPECT_FALSE(f->correlate_nonprim_pin("D", lg.client(blk), Qdm_Pin::PIN_INPUT, 1, 0, 0));
    EXPECT_TRUE(f->correlate_nonprim_pin("D", lg.client(blk), Qdm_Pin::PIN_INPUT, 0, 0, 0));
    EXPECT_FALSE(
        f->correlate_nonprim_pin_by_name("CE", lg.client(blk), Qdm_Pin::PIN_INPUT, "B", 0, 0));
    EXPECT_TRUE(
        f->correlate_nonprim_pin_by_name("Q", lg.client(blk), Qdm_Pin::PIN_OUTPUT, "o", 0, 0));
    // A missing logical pin is told by the return value alone; no message of any level is issued.
    EXPECT_TRUE(cap.get_records().empty());
    t.nug->delete_frag(f);
}

// A logical pin found by name is the block's first of that name as the block is now:
// nothing is kept from a block asked before, whose place in memory a new block of the
// same number of pins may have taken (the allocator hands places out again, so designs
// are made and dropped in between; the frags are made first).
TEST(PinCorrelation, ByNameFindsTheFirstPinOfTheBlockAsItIsNow) {
    ModelFixture t;
    MM_MODEL* model = make_model("BYNAME", {"C", "D"}, {"Q"});
    std::vector<MM_FRAG*> frags;
    // Twelve frags serve four rounds of three blocks. Each is used once, because a pin that
    // already has a reference refuses another.
    for (int i = 0; i < 12; ++i)
        frags.push_back(t.cell(("F" + std::to_string(i)).c_str(), model));
    using PINS = std::vector<std::pair<const char*, int>>;
    auto index_of_q = [&](const PINS& pins) {
        LogicalFixture lg; // gone, with its block, after each call
        Qdm_Block* blk = lg.block("ff", pins);
        MM_FRAG* f = frags.back();
        frags.pop_back();
        EXPECT_TRUE(
            f->correlate_nonprim_pin_by_name("Q", lg.client(blk), Qdm_Pin::PIN_OUTPUT, "q", 0, 0));
        return static_cast<int>(
            f->find_out_pin_by_name("Q")->get_single_pinref()->get_lndpin_idx());
    };
    // This block has three pins like those under test but no Q, so its passing use of memory
    // cannot supply a right answer by chance.
    auto make_and_drop = [] {
        LogicalFixture lg;
        lg.block("ff", {{"A", 1}, {"B", 1}, {"C", 2}});
    };
    // Each block is paired with the index expected for its first Q. In the last one both q and Q
    // match, since case is ignored, and index 1 wins over 2.
    const std::pair<PINS, int> blocks[] = {{{{"CLK", 1}, {"DIN", 1}, {"Q", 2}}, 2},
                                           {{{"Q", 2}, {"CLK", 1}, {"DIN", 1}}, 0},
                                           {{{"CLK", 1}, {"q", 2}, {"Q", 2}}, 1}};
    for (int round = 0; round < 4; ++round) {
        for (const auto& [pins, first_q] : blocks) {
            EXPECT_EQ(index_of_q(pins), first_q);
            make_and_drop();
        }
    }
}

TEST(PinCorrelation, AutomaticByModelPinNames) {
    ModelFixture t;
    LogicalFixture lg;
    Qdm_Block* bus = lg.block("bus", {{"A<12>", 1}, {"O", 2}});
    // With a bus index on the pin, the name must carry a bracket. A<12> does, and it is matched to
    // A12 of the model.
    lg.b.prop(bus->GetPin(0), "PIN_BUSIDX", std::int32_t(12));
    Qdm_Block* plain = lg.block("plain", {{"A<12>", 1}, {"O", 2}});
    Qdm_Block* bad = lg.block("bad", {{"A12", 1}, {"O", 2}});
    // The name equals the model's pin exactly, yet the bus index makes the missing bracket fatal.
    lg.b.prop(bad->GetPin(0), "NB_BUSIDX", std::int32_t(12));
    MM_MODEL* model = make_model("BUSCELL", {"A12"}, {"O"});

    MM_FRAG* f = t.cell("F", model);
    EXPECT_TRUE(f->auto_correlate_pins(lg.client(bus)));
    EXPECT_EQ(f->find_in_pin_by_name("A12")->get_num_pinrefs(), 1);
    MM_FRAG* g = t.cell("G", model);
    EXPECT_TRUE(g->auto_correlate_pins(lg.client(plain))) << "the bracket-free name is tried";
    MM_FRAG* h = t.cell("H", model);
    EXPECT_EXIT(h->auto_correlate_pins(lg.client(bad)), ExitedWithCode(3),
                "Logical bus pin A12 missing bracket\n");
    MM_FRAG* lut = MM_CCT::create_lut_frag(1, "<0>");
    EXPECT_FALSE(lut->auto_correlate_pins(lg.client(plain))) << "no model";
    t.nug->delete_frag(lut);
}

TEST(PinCorrelation, FromLists) {
    ModelFixture t;
    LogicalFixture lg;
    Qdm_Block* blk = lg.block("ff", {{"CLK", 1}, {"DIN", 1}, {"QOUT", 2}});
    MM_FRAG* f = t.cell("F", make_model("LISTCELL", {"C", "D"}, {"Q"}));
    // Each entry gives the logical pin first and the frag's pin second, with one or more blanks
    // between them. The two numbers passed after the lists are their lengths.
    const char* inputs[] = {"CLK  C", "DIN D"};
    const char* outputs[] = {"QOUT Q"};
    EXPECT_TRUE(f->correlate_nonprim_pins_from_list(lg.client(blk), inputs, outputs, 2, 1));
    EXPECT_EQ(f->find_in_pin_by_name("C")->get_single_pinref()->get_lndpin_idx(), 0);
    // The index counts over all pins of the block: QOUT follows two inputs, so it is 2 and not 0.
    EXPECT_EQ(f->find_out_pin_by_name("Q")->get_single_pinref()->get_lndpin_idx(), 2);

    MM_FRAG* g = t.cell("G", make_model("LISTCELL2", {"C"}, {"Q"}));
    const char* unsplit[] = {"CLK"};
    EXPECT_EXIT(g->correlate_nonprim_pins_from_list(lg.client(blk), unsplit, outputs, 1, 0),
                ExitedWithCode(3), "Cannot parse pin name array of G.\n");
    // An entry that splits but names no pin of the block gives an error and false, whereas one
    // that cannot be split is fatal. The message puts the frag's pin before the logical one.
    const char* missing[] = {"NOPIN C"};
    Port_MsgCapture cap;
    EXPECT_FALSE(g->correlate_nonprim_pins_from_list(lg.client(blk), missing, outputs, 1, 0));
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Error),
              std::vector<std::string>{"Fail to correlate pin C NOPIN\n"});
}

TEST(PinCorrelation, SplittingAListEntry) {
    char* head = nullptr;
    char* tail = nullptr;
    // Without a second word the call returns false and leaves both pointers null, so there is
    // nothing to free.
    EXPECT_FALSE(parse_mult_val("CLK", head, tail, nullptr));
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(tail, nullptr);
    ASSERT_TRUE(parse_mult_val("CLK   C", head, tail, nullptr));
    EXPECT_STREQ(head, "CLK");
    EXPECT_STREQ(tail, "C");
    // A successful split hands two arrays to the caller. They are freed here because the next call
    // overwrites both pointers.
    delete[] head;
    delete[] tail;
    // With a comma as separator the blank after it is dropped too, so the tail is HIGHEST without
    // a leading space.
    ASSERT_TRUE(parse_mult_val("SLEW, HIGHEST", head, tail, ","));
    EXPECT_STREQ(head, "SLEW");
    EXPECT_STREQ(tail, "HIGHEST");
    delete[] head;
    delete[] tail;
}

} // namespace

// Look-up-table input edits: compaction, removal, sorting, pin-reference
// hand-over, and the checks of decomposition and collapsing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "basmmanno.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "basmmtmgr.h"
#include "basmmtsref.h"
#include "basmmtswrap.h"
#include "basmmwalk.h"
#include "lut_fixture.h"
#include "pc/pc_constraint.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"
#include "qdm/qdm_builder.h"

namespace {

// A logical view with one primitive gate "g" (tag 12) of two inputs, whose
// input 1 may be inverted, and its client in a context.
struct GateView {
    // The member order is part of the setup: the design, view and top block are made from b, ctx
    // takes its data from b as well, and blk comes last because resolving it needs both ctx and
    // gate.
    Qdm_Builder b;
    Qdm_Design* design = b.design("chip");
    Qdm_View* view = b.view(design, "EXPANDED");
    Qdm_Block* top = b.top(view, "chip");
    Qdm_Block* gate;
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdh_PrimBlock* blk;

    // Sets the inversion on the logical gate's own pin 1, not on a reference to it. A test can
    // therefore combine it with an inverted pin reference and check how the two add up.
    GateView(int type, bool input1_inverted = false)
        : gate(b.prim(top, "g", type, 2, 12)), blk(QdmResolve(&ctx, gate)) {
        gate->GetPin(1)->SetInverted(input1_inverted);
    }
};

struct Lapse : LutCctFixture {
    // Gives the frag a default annotation over the block.
    MM_ANNO* annotate(MM_FRAG* f, Qdh_PrimBlock* blk) {
        // The annotation has to be entered in two places: in the nugget's list, where it is
        // counted, and on the frag's nugget, through which the frag finds it. The block may be
        // null, which gives an annotation without logical blocks.
        auto* anno = new MM_ANNO(f, blk);
        nug->add_anno(anno);
        nug->get_nugget(f)->set_anno(anno);
        return anno;
    }
    // Puts the frags under one common annotation that names no logical block. Compaction looks for
    // other loads of the same group through it, and decomposition adds its new frag to it.
    MM_ANNO* group(std::vector<MM_FRAG*> frags) {
        // The cast selects the constructor that takes a signed char. A plain 0 could equally
        // convert to a pointer, such as the signal that another constructor accepts.
        auto* anno = new MM_ANNO(static_cast<signed char>(0));
        nug->add_anno(anno);
        for (MM_FRAG* f : frags) {
            anno->add_frag(f);
            nug->get_nugget(f)->set_anno(anno);
        }
        return anno;
    }
};

// Orders pins by their signals' names without regard to case, unconnected last.
int by_sig_name(const void* a, const void* b) {
    MM_SIG* sa = static_cast<const MM_PIN*>(a)->get_sig();
    MM_SIG* sb = static_cast<const MM_PIN*>(b)->get_sig();
    // Each negation is 1 for a null signal, so a pin without a signal compared with a connected
    // one gives 1 - 0 = 1 and goes behind it. Two unconnected pins give 0 and count as equal,
    // which leaves their order to the sort.
    if (!sa || !sb)
        return !sa - !sb;
    return strcasecmp(sa->get_name(), sb->get_name());
}

// Calls every pair equal, so a stable sort must leave the pins exactly as they were.
int never(const void*, const void*) {
    return 0;
}

} // namespace

// ---------------------------------------------------------------- the evaluation helper

TEST(LutEval, TablesFollowTheLogicAndUnconnectedInputsReadX) {
    LutCctFixture fx;
    fx.input("a");
    fx.input("b");
    fx.input("c");
    fx.lut("x", "(<0>*<1>)", {"a", "b"}, "x");
    fx.lut("y", "(<0>@<1>)", {"x", "c"}, "y");
    fx.lut("z", "(<0>+<1>)", {"c", ""}, "z");
    EXPECT_EQ(lut_eval::free_sig_names(fx.cct), (std::vector<std::string>{"a", "b", "c"}));
    // Each string has one character per combination of the free signals, with a changing fastest,
    // then b, then c. So a reads 01010101, and c is 0 in the first four places and 1 in the last
    // four.
    auto t = fx.tables();
    EXPECT_EQ(t["a"], "01010101");
    EXPECT_EQ(t["x"], "00010001");
    // x is 0001 in both halves. Exclusive-or with c keeps the first half and inverts the second,
    // giving 0001 followed by 1110.
    EXPECT_EQ(t["y"], "00011110");
    // The open input reads x. Where c is 0 the sum depends on it and is x; where c is 1 the sum is
    // 1 whatever the open input holds.
    EXPECT_EQ(t["z"], "xxxx1111");
}

// ---------------------------------------------------------------- pin references

TEST(Lapse, TransferPinrefsHandsTheSameReferencesOverInOrder) {
    Lapse fx;
    MM_FRAG* f = fx.lut("f", "(<0>*<1>)", {"", ""});
    MM_PIN_NUGGET* from = fx.nug->get_nugget(fx.in(f, 0));
    MM_PIN_NUGGET* to = fx.nug->get_nugget(fx.in(f, 1));
    // The receiving pin already holds a reference, which shows that the transferred ones are
    // appended behind it and do not replace it.
    fx.add_pinref(fx.in(f, 1), 3, 0);
    fx.add_pinref(fx.in(f, 0), 5, 1, 1);
    fx.add_pinref(fx.in(f, 0), 6, 2);
    from->transfer_pinrefs(to);
    EXPECT_EQ(from->get_num_pinrefs(), 0);
    // A reference is printed as tag, dot, logical pin number, with a tilde in front when it is
    // inverted. 5.1 keeps its inversion on the way over.
    EXPECT_EQ(Lapse::pinrefs(fx.in(f, 1)), "3.0 ~5.1 6.2");
    // Handing a pin's references to itself must neither lose nor double them, although source and
    // target are the same list.
    to->transfer_pinrefs(to);
    EXPECT_EQ(Lapse::pinrefs(fx.in(f, 1)), "3.0 ~5.1 6.2");
    // The output pin was given no references, so this covers an empty source: the target stays at
    // three.
    MM_PIN_NUGGET* none = fx.nug->get_nugget(fx.out(f));
    none->transfer_pinrefs(to);
    EXPECT_EQ(to->get_num_pinrefs(), 3);
}

// ---------------------------------------------------------------- removing and sorting inputs

TEST(Lapse, TrimLutInPinsRemovesEveryPinOnTheSignalAndRenames) {
    Lapse fx;
    fx.input("a");
    fx.input("b");
    fx.input("c");
    // Signal a is on inputs 0 and 2, and the function reads neither. With both gone, b moves from
    // 1 to 0 and c from 3 to 1, so the variables must be renumbered along with the pins: <1>*<3>
    // becomes <0>*<1>.
    MM_FRAG* f = fx.lut("f", "(<1>*<3>)", {"a", "b", "a", "c"}, "o");
    MM_SIG* a = fx.net("a");
    fx.nug->trim_lut_in_pins(f, fx.nug->get_in_pins(f), a);
    EXPECT_EQ(Lapse::inputs(f), "I0:b I1:c");
    EXPECT_TRUE(fx.computes(f, "(<0>*<1>)"));
    // f held the two loads of a, so the signal has none left once both pins are removed.
    EXPECT_EQ(a->get_num_load_pins(), 0);
    EXPECT_CCT_OK(fx.cct);
}

TEST(LapseDeath, InputEditsOfAFragThatIsNotALutAreFatal) {
    Lapse fx;
    MM_FRAG* r = fx.frag("r");
    // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test and the
    // same fixture can serve the next two checks.
    EXPECT_EXIT(fx.nug->trim_lut_in_pins(r, fx.nug->get_in_pins(r), nullptr),
                testing::ExitedWithCode(3), "Frag r is not a LUT");
    EXPECT_EXIT(fx.nug->fix_lut_in_pin_names(r), testing::ExitedWithCode(3), "Frag r is not a LUT");
    EXPECT_EXIT(fx.cct->sort_lut_in_pins(r, by_sig_name), testing::ExitedWithCode(3),
                "Frag r is not a LUT");
}

TEST(Lapse, SortingOrdersInputsStablyAndTheFunctionFollows) {
    Lapse fx;
    for (const char* n : {"b", "A", "c"})
        fx.input(n);
    // b * !A + c, with a second input on b and one unconnected input.
    MM_FRAG* f = fx.lut("f", "(((<0>*!<1>)+<2>)+(<3>*<4>))", {"b", "A", "c", "", "b"}, "o");
    const auto before = fx.tables();
    fx.cct->sort_lut_in_pins(f, by_sig_name);
    EXPECT_EQ(Lapse::inputs(f), "I0:A I1:b I2:b I3:c I4:-");
    // The old inputs 0, 1, 2, 3, 4 end up at 1, 0, 3, 4, 2. The two pins on b compare equal and
    // keep their relative order, old 0 before old 4, so <3>*<4> turns into <4>*<2>.
    EXPECT_TRUE(fx.computes(f, "(((<1>*!<0>)+<3>)+(<4>*<2>))"));
    lut_eval::expect_same_functions(before, fx.tables());

    // With every comparison equal, a sort that is not stable could shuffle the pins here.
    fx.cct->sort_lut_in_pins(f, never);
    EXPECT_EQ(Lapse::inputs(f), "I0:A I1:b I2:b I3:c I4:-");
}

// ---------------------------------------------------------------- compaction

TEST(Lapse, CompactionOfAFragThatIsNotALutDoesNothing) {
    Lapse fx;
    MM_FRAG* r = fx.frag("r");
    // A frag without a table counts as success, so a caller can run compaction over mixed frags
    // without treating this as an error.
    EXPECT_TRUE(fx.cct->compact_lut(r));
    EXPECT_EQ(r->get_num_in_pins(), 2);
}

TEST(Lapse, CompactionDropsUnusedInputsAndMarksConstantOnesNoClip) {
    Lapse fx;
    fx.input("a");
    fx.input("b");
    MM_SIG* one = fx.sig("one");
    fx.connect(fx.out(fx.driver("vcc", MAY{false, true, false})), one);
    // a * one, with b unused and a second input on a.
    MM_FRAG* f = fx.lut("f", "((<0>*<1>)*<3>)", {"a", "one", "b", "a"}, "o");
    fx.observe("o");
    // The value of the driver reaches the net one through simulation, so this has to run before
    // compaction can treat that input as constant.
    fx.cct->simulate();
    const auto before = fx.tables();
    EXPECT_TRUE(fx.cct->compact_lut(f));
    EXPECT_EQ(Lapse::inputs(f), "I0:a");
    EXPECT_TRUE(fx.computes(f, "<0>"));
    // The mark is for the signal whose input was dropped because it is constant. b lost its input
    // for being unused and a still has one, so neither gets the mark.
    EXPECT_TRUE(one->no_clip());
    EXPECT_FALSE(fx.net("b")->no_clip());
    EXPECT_FALSE(fx.net("a")->no_clip());
    lut_eval::expect_same_functions(before, fx.tables());
    EXPECT_CCT_OK(fx.cct);
}

TEST(Lapse, CompactionOfAnUnobservedLutReportsNothingAndKeepsUsedFloatingInputs) {
    Lapse fx;
    fx.input("a");
    MM_SIG* z = fx.sig("z");
    fx.connect(fx.out(fx.driver("float", MAY{false, false, true})), z);
    // Both the open input and the floating z are in the function, so neither can be dropped.
    // Nothing observes o, and that is what keeps compaction from reporting them.
    MM_FRAG* f = fx.lut("f", "((<0>*<1>)+<2>)", {"a", "", "z"}, "o");
    fx.cct->simulate();
    Port_MsgCapture cap;
    EXPECT_TRUE(fx.cct->compact_lut(f));
    EXPECT_TRUE(cap.get_records().empty());
    EXPECT_EQ(Lapse::inputs(f), "I0:a I1:- I2:z");
}

// A used input without a signal stays on an observed table too: its variable
// cannot be removed, and nothing is fatal after the error.
TEST(Lapse, CompactionReportsUsedInputsWithoutALiveSignalAndKeepsThem) {
    Lapse fx;
    fx.input("a");
    fx.input("b");
    MM_SIG* z = fx.sig("z");
    fx.connect(fx.out(fx.driver("float", MAY{false, false, true})), z);
    // The term <3>*!<3> is 0 for either value of b, so the function does not depend on b although
    // the equation names it. That input is removed, while the open one and z are really used and
    // stay.
    MM_FRAG* f = fx.lut("f", "(((<0>*<1>)+<2>)+(<3>*!<3>))", {"a", "", "z", "b"}, "o");
    fx.observe("o");
    fx.cct->simulate();
    Port_MsgCapture cap;
    // The result is false because of the two errors, yet the table has still been compacted: the
    // input on b is gone in the next check.
    EXPECT_FALSE(fx.cct->compact_lut(f));
    EXPECT_EQ(Lapse::inputs(f), "I0:a I1:- I2:z");
    const auto errors = cap.get_texts(Port_MsgLevel::Error);
    // Checked with ASSERT because the lines below index the first two entries.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("uses an input pin that has no connected signal.  Make"),
              std::string::npos);
    EXPECT_NE(errors[1].find("uses an input pin connected to a trimmed signal. Make"),
              std::string::npos);
}

// One gate type with its inversions, and the outcome for a table whose second input dangles. The
// dangling input is tied to the value that does not affect the gate, 1 for AND and 0 for OR and
// XOR, and that value is flipped once for each of the two inversions.
struct NarrowCase {
    const char* name;
    int type;
    bool pin_inverted;
    // Inversion on the reference from the table's pin to the gate's pin. With pin_inverted also
    // set the two cancel: an AND input is tied to 1 again and the result is a. With just one of
    // them it is tied to 0, the function is constant 0 and no inputs remain.
    signed char ref_inverted;
    const char* eqn;    // the table before: inputs a and a dangling one
    const char* inputs; // after compaction
    const char* result; // function after compaction
};

// Lets the test framework show a failing case by its name instead of dumping the bytes of the
// struct.
void PrintTo(const NarrowCase& c, std::ostream* os) {
    *os << c.name;
}

class LapseNarrow : public testing::TestWithParam<NarrowCase> {};

TEST_P(LapseNarrow, DanglingGateInputIsTiedToTheNeutralValue) {
    const NarrowCase& c = GetParam();
    // The type comes from the logical gate, not from the table's equation. The buffer case has an
    // AND equation and is still left alone, because a buffer has no neutral value for a second
    // input.
    GateView v(c.type, c.pin_inverted);
    Lapse fx;
    fx.input("a");
    MM_FRAG* f = fx.lut("f", c.eqn, {"a", ""}, "o");
    fx.annotate(f, v.blk);
    // Tag 12 is the one GateView gives its gate, so these references lead from the table's two
    // pins to the gate's inputs 0 and 1.
    fx.add_pinref(fx.in(f, 0), 12, 0);
    fx.add_pinref(fx.in(f, 1), 12, 1, c.ref_inverted);
    fx.cct->simulate();
    // The output is not observed, so even the buffer case, which keeps a used input without a
    // signal, reports no error and returns true.
    EXPECT_TRUE(fx.cct->compact_lut(f));
    EXPECT_EQ(Lapse::inputs(f), c.inputs);
    EXPECT_TRUE(fx.computes(f, c.result));
}

INSTANTIATE_TEST_SUITE_P(
    Gates, LapseNarrow,
    testing::Values(
        NarrowCase{"AndTiedTo1", Qdh_PrimBlock::PRIM_AND, false, 0, "(<0>*<1>)", "I0:a", "<0>"},
        NarrowCase{"AndInvertedPinTiedTo0", Qdh_PrimBlock::PRIM_AND, true, 0, "(<0>*<1>)", "", "0"},
        NarrowCase{"AndPhysInvertedTiedTo0", Qdh_PrimBlock::PRIM_AND, false, 1, "(<0>*<1>)", "",
                   "0"},
        NarrowCase{"BothInversionsCancel", Qdh_PrimBlock::PRIM_AND, true, 1, "(<0>*<1>)", "I0:a",
                   "<0>"},
        NarrowCase{"OrTiedTo0", Qdh_PrimBlock::PRIM_OR, false, 0, "(<0>+<1>)", "I0:a", "<0>"},
        NarrowCase{"XorTiedTo0", Qdh_PrimBlock::PRIM_XOR, false, 0, "(<0>@<1>)", "I0:a", "<0>"},
        NarrowCase{"BufferIsLeftAlone", Qdh_PrimBlock::PRIM_BUF, false, 0, "(<0>*<1>)", "I0:a I1:-",
                   "(<0>*<1>)"}),
    [](const testing::TestParamInfo<NarrowCase>& info) { return info.param.name; });

TEST(Lapse, NarrowingNeedsAgreeingReferencesAndADrivenInput) {
    GateView v(Qdh_PrimBlock::PRIM_AND);
    Lapse fx;
    fx.input("a");
    // Input 1 refers to both gate inputs, one of them inverted: left as it is.
    MM_FRAG* f = fx.lut("f", "((<0>*<1>)*<2>)", {"a", "", ""}, "o");
    fx.annotate(f, v.blk);
    fx.add_pinref(fx.in(f, 1), 12, 0);
    // The same table input stands for gate input 0 directly and for gate input 1 inverted. An AND
    // would need it to be 1 for the first and 0 for the second, so no single value fits.
    fx.add_pinref(fx.in(f, 1), 12, 1, 1);
    // This input has one plain reference and is tied to 1. It drops out of the product, which
    // leaves a times the input that could not be tied.
    fx.add_pinref(fx.in(f, 2), 12, 1);
    fx.cct->simulate();
    fx.cct->compact_lut(f);
    EXPECT_EQ(Lapse::inputs(f), "I0:a I1:-");
    EXPECT_TRUE(fx.computes(f, "(<0>*<1>)"));

    // Every used input floats: nothing is tied.
    MM_FRAG* g = fx.lut("g", "(<0>*<1>)", {"", ""}, "p");
    fx.annotate(g, v.blk);
    fx.add_pinref(fx.in(g, 0), 12, 0);
    fx.add_pinref(fx.in(g, 1), 12, 1);
    // If both inputs of an AND were tied to 1, the table would turn into a constant although
    // nothing drives it. At least one used input must be driven before the others are tied.
    fx.cct->compact_lut(g);
    EXPECT_EQ(g->get_num_in_pins(), 2);
}

TEST(LapseDeath, NarrowingAReferenceToAnotherBlockIsFatal) {
    GateView v(Qdh_PrimBlock::PRIM_AND);
    Lapse fx;
    fx.input("a");
    MM_FRAG* f = fx.lut("f", "(<0>*<1>)", {"a", ""}, "o");
    fx.annotate(f, v.blk);
    // The annotation's gate has tag 12, so tag 13 names some other block. Tying the input by the
    // rules of the wrong gate would change the function, hence the exit.
    fx.add_pinref(fx.in(f, 1), 13, 1);
    fx.cct->simulate();
    EXPECT_EXIT(fx.cct->compact_lut(f), testing::ExitedWithCode(3),
                "pinref logblk tag does not match logprim tag");
}

TEST(Lapse, CompactionInAGroupHandsPinrefsToTheNextLoadWithoutDuplicates) {
    Lapse fx;
    fx.input("a");
    fx.input("s");
    // The function reads just a, so the input on s is dropped as unused and its two references
    // need a new holder.
    MM_FRAG* f = fx.lut("f", "<0>", {"a", "s"}, "o");
    // Another load of s, created before g but outside the group. It must be passed over, so its
    // pin ends without references.
    MM_FRAG* other = fx.lut("other", "<0>", {"s"}, "p");
    MM_FRAG* g = fx.lut("g", "<0>", {"s"}, "q");
    fx.group({f, g});
    fx.add_pinref(fx.in(f, 1), 7, 0);
    fx.add_pinref(fx.in(f, 1), 7, 1, 1);
    // g already holds 7.0. Of the two references handed over, 7.0 and the inverted 7.1, just the
    // second is added.
    fx.add_pinref(fx.in(g, 0), 7, 0);
    fx.observe("o");
    fx.cct->simulate();
    EXPECT_TRUE(fx.cct->compact_lut(f));
    EXPECT_EQ(Lapse::inputs(f), "I0:a");
    EXPECT_EQ(Lapse::pinrefs(fx.in(g, 0)), "7.0 ~7.1");
    EXPECT_EQ(Lapse::pinrefs(fx.in(other, 0)), "");
}

// A table reading one signal on two pins merges them into the first: the input that
// goes hands its logical pins to that one, ahead of another load of its group, so
// that none of them looks unread.
TEST(Lapse, CompactionHandsAMergedInputsPinrefsToTheInputItMergedInto) {
    Lapse fx;
    fx.input("a");
    fx.input("s");
    MM_FRAG* f = fx.lut("f", "(<0>*(<1>+<2>))", {"a", "s", "s"}, "o");
    MM_FRAG* g = fx.lut("g", "<0>", {"s"}, "q");
    fx.group({f, g});
    fx.add_pinref(fx.in(f, 1), 7, 0);
    fx.add_pinref(fx.in(f, 2), 7, 0);
    fx.add_pinref(fx.in(f, 2), 7, 1, 1);
    // g has a reference of its own that differs from those of f, so a reference handed to the
    // wrong load would show up on this pin.
    fx.add_pinref(fx.in(g, 0), 8, 0);
    fx.observe("o");
    fx.cct->simulate();
    const auto before = fx.tables();
    EXPECT_TRUE(fx.cct->compact_lut(f));
    EXPECT_EQ(Lapse::inputs(f), "I0:a I1:s");
    // The first input on s already held 7.0, so the merged one adds just the inverted 7.1.
    EXPECT_EQ(Lapse::pinrefs(fx.in(f, 1)), "7.0 ~7.1");
    EXPECT_EQ(Lapse::pinrefs(fx.in(g, 0)), "8.0");
    lut_eval::expect_same_functions(before, fx.tables());
}

// ---------------------------------------------------------------- checks

TEST(Lapse, CanDecomposeLutRefusals) {
    Lapse fx;
    for (const char* n : {"a", "b", "c", "d"})
        fx.input(n);
    // The function is ((a*b)+c)*d. The first two inputs reach the rest through a*b alone and the
    // first three through (a*b)+c alone, so one signal can carry either set.
    MM_FRAG* f = fx.lut("f", "(((<0>*<1>)+<2>)*<3>)", {"a", "b", "c", "d"}, "o");
    // With a and b as the bound set, what remains over c and d is 0, c, d or c+d, depending on the
    // values of a and b. Four different remainders need two signals, and decomposition makes just
    // one.
    MM_FRAG* cross = fx.lut("cross", "((<0>*<2>)+(<1>*<3>))", {"a", "b", "c", "d"}, "p");
    MM_FRAG* blind = fx.lut("blind", "(<2>*<3>)", {"a", "b", "c", "d"}, "q");
    // The same function and inputs as f, so the refusal can come from nothing but the flag.
    MM_FRAG* locked = fx.lut("locked", "(((<0>*<1>)+<2>)*<3>)", {"a", "b", "c", "d"}, "r");
    locked->set_no_decompose_lut();
    MM_FRAG* rule = fx.frag("rule", {"I0", "I1", "I2"});
    // The new table's name must be free both as a signal and as a frag, because decomposition uses
    // it for the frag and for the net between the two tables. One of each kind is taken here.
    fx.sig("taken_sig");
    fx.frag("taken_frag");
    const MM_CCT* cct = fx.cct;
    EXPECT_TRUE(cct->can_decompose_lut(f, 2, "n"));
    EXPECT_TRUE(cct->can_decompose_lut(f, 3, "n"));
    // The bound set must have at least two inputs and leave at least one outside. With four inputs
    // that allows 2 and 3 but neither 1 nor 4.
    EXPECT_FALSE(cct->can_decompose_lut(f, 1, "n"));
    EXPECT_FALSE(cct->can_decompose_lut(f, 4, "n"));
    EXPECT_FALSE(cct->can_decompose_lut(f, 2, "taken_sig"));
    EXPECT_FALSE(cct->can_decompose_lut(f, 2, "taken_frag"));
    EXPECT_FALSE(cct->can_decompose_lut(f, 2, nullptr));
    EXPECT_FALSE(cct->can_decompose_lut(cross, 2, "n"));
    EXPECT_FALSE(cct->can_decompose_lut(blind, 2, "n")); // the bound set is ignored
    EXPECT_FALSE(cct->can_decompose_lut(locked, 2, "n"));
    EXPECT_FALSE(cct->can_decompose_lut(rule, 2, "n"));
}

TEST(Lapse, CanCollapseLutRefusals) {
    struct Case {
        const char* name;
        // Changes one thing in a pair that could otherwise be collapsed, so each refusal has a
        // single cause. The first case changes nothing and is the control.
        std::function<void(Lapse&, MM_FRAG* src, MM_FRAG* dst)> spoil;
    };
    const Case cases[] = {
        {"collapsible", [](Lapse&, MM_FRAG*, MM_FRAG*) {}},
        {"output no_collapse_lut",
         [](Lapse& fx, MM_FRAG* s, MM_FRAG*) { fx.out(s)->set_no_collapse_lut(); }},
        {"output unconnected",
         [](Lapse& fx, MM_FRAG* s, MM_FRAG*) { fx.nug->disconnect(fx.out(s)); }},
        {"no_merge", [](Lapse& fx, MM_FRAG*, MM_FRAG*) { fx.net("x")->set_no_merge(); }},
        {"second load on the same frag",
         [](Lapse& fx, MM_FRAG*, MM_FRAG* d) {
             // Moves the second input of dst from a to x. Both loads of x are then on one frag,
             // and having a single destination frag is still not enough.
             fx.nug->disconnect(fx.in(d, 1));
             fx.connect(fx.in(d, 1), fx.net("x"));
         }},
        {"load on another frag",
         [](Lapse& fx, MM_FRAG*, MM_FRAG*) { fx.lut("other", "<0>", {"x"}); }},
        {"load no_collapse_lut",
         [](Lapse& fx, MM_FRAG*, MM_FRAG* d) { fx.in(d, 0)->set_no_collapse_lut(); }},
        {"load not a LUT",
         [](Lapse& fx, MM_FRAG*, MM_FRAG* d) {
             // x keeps exactly one load, now on a frag without a table, so it is the kind of load
             // that is refused and not their number.
             MM_SIG* x = fx.net("x");
             fx.nug->disconnect(fx.in(d, 0));
             fx.connect(fx.in(fx.frag("rule"), 0), x);
         }},
        {"packing refused",
         [](Lapse&, MM_FRAG* s, MM_FRAG* d) {
             // Each frag gets a constraint object of its own, the second copied from the first,
             // both saying that they cannot be combined.
             auto* c = new PC_CONSTRAINT;
             c->set_can_combine(false);
             s->set_pack_constraint(c);
             d->set_pack_constraint(new PC_CONSTRAINT(*c));
         }},
        {"phantom on the signal",
         [](Lapse& fx, MM_FRAG*, MM_FRAG*) {
             fx.connect(fx.in(fx.phantom("map"), 0), fx.net("x"));
         }},
        {"used input without a signal",
         [](Lapse& fx, MM_FRAG* s, MM_FRAG*) { fx.nug->disconnect(fx.in(s, 1)); }},
        {"feeds itself",
         [](Lapse& fx, MM_FRAG* s, MM_FRAG* d) {
             // The input of dst is taken off x first, so the source's own input becomes the single
             // load. Otherwise the refusal would come from x having two loads.
             fx.nug->disconnect(fx.in(d, 0));
             fx.nug->disconnect(fx.in(s, 1));
             fx.connect(fx.in(s, 1), fx.net("x"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new circuit, so the damage done by one cannot carry over to the
        // next.
        Lapse fx;
        fx.input("a");
        fx.input("b");
        MM_FRAG* src = fx.lut("src", "(<0>*<1>)", {"a", "b"}, "x");
        MM_FRAG* dst = fx.lut("dst", "(<0>+<1>)", {"x", "a"}, "y");
        c.spoil(fx, src, dst);
        EXPECT_EQ(fx.cct->can_collapse_lut(src), std::string(c.name) == "collapsible");
        EXPECT_FALSE(fx.cct->can_collapse_lut(fx.frag("rule_src")));
    }
}

TEST(Lapse, CanCollapseLutAcceptsAnUnusedInputWithoutASignal) {
    Lapse fx;
    fx.input("a");
    // The open second input is not in the function, so nothing is lost by collapsing. The same
    // open pin on a table that reads it is refused in the cases above.
    MM_FRAG* src = fx.lut("src", "<0>", {"a", ""}, "x");
    fx.lut("dst", "<0>", {"x"}, "y");
    EXPECT_TRUE(fx.cct->can_collapse_lut(src));
}

TEST(Lapse, CanReplicateLutRefusals) {
    Lapse fx;
    fx.input("a");
    MM_FRAG* f = fx.lut("f", "<0>", {"a"}, "x");
    fx.lut("l1", "<0>", {"x"});
    fx.lut("l2", "<0>", {"x"});
    MM_FRAG* unconnected = fx.lut("u", "<0>", {"a"});
    const MM_CCT* cct = fx.cct;
    // The number says how many loads move to the replica. Zero is allowed and gives a replica
    // without loads; two takes both loads of x; three is more than there are.
    EXPECT_TRUE(cct->can_replicate_lut(f, 0, "r"));
    EXPECT_TRUE(cct->can_replicate_lut(f, 2, "r"));
    EXPECT_FALSE(cct->can_replicate_lut(f, 3, "r"));
    // As for decomposition, the name may be neither an existing signal nor an existing frag.
    EXPECT_FALSE(cct->can_replicate_lut(f, 1, "x"));
    EXPECT_FALSE(cct->can_replicate_lut(f, 1, "l1"));
    // The output of this table is on no signal, so there is no net to replicate, not even with
    // zero loads to move.
    EXPECT_FALSE(cct->can_replicate_lut(unconnected, 0, "r"));
    EXPECT_FALSE(cct->can_replicate_lut(fx.frag("rule"), 0, "r"));
}

// ---------------------------------------------------------------- the function merge of collapsing

// The destination already reads every signal of the source (collapsing adds
// the missing ones first); the source's variables are matched by signal.
TEST(Lapse, CollapseMergesTheSourceFunctionIntoTheDestinationInput) {
    Lapse fx;
    for (const char* n : {"a", "b", "c"})
        fx.input(n);
    // The source reads b as <0> and a as <1>, while the destination has a at 2 and b at 3.
    // Matching by position instead of by signal would give another function.
    MM_FRAG* src = fx.lut("src", "(<0>*!<1>)", {"b", "a"}, "x");
    // c + x, with a second input on x and the inputs on a and b in another order.
    MM_FRAG* dst = fx.lut("dst", "((<0>+<1>)+(<2>*<4>))", {"c", "x", "a", "b", "x"}, "y");
    fx.lut_of(src)->collapse(src, dst, fx.lut_of(dst));
    // Putting x = b*!a into c + x + a*x gives c + b*!a, because a*b*!a is 0. The indices are still
    // the old ones: this step rewrites the function and leaves the two inputs on x in place,
    // merely unread.
    EXPECT_TRUE(fx.computes(dst, "(<0>+(<3>*!<2>))"));
    // The merge uses up the source's function. It ends as constant 0 over the destination's five
    // variables, so nothing may read the source's logic afterwards.
    EXPECT_TRUE(fx.lut_of(src)->get_func()->get_top()->is_zero());
    EXPECT_EQ(fx.lut_of(src)->get_func()->get_num_vars(), 5);
}

TEST(LapseDeath, CollapseMergeFatals) {
    Lapse fx;
    for (const char* n : {"a", "b"})
        fx.input(n);
    MM_FRAG* src = fx.lut("src", "(<0>*<1>)", {"a", "b"}, "x");
    // This destination reads x and a but has no input on b, so the source's second variable finds
    // no partner.
    MM_FRAG* missing = fx.lut("missing", "(<0>+<1>)", {"x", "a"});
    EXPECT_EXIT(fx.lut_of(src)->collapse(src, missing, fx.lut_of(missing)),
                testing::ExitedWithCode(3), "cannot find matching dst and src signals");
    // Two of the source's pins are on a, so one destination signal matches two source variables.
    // The merge accepts one at most; such tables have to be compacted first.
    MM_FRAG* twice = fx.lut("twice", "(<0>*<1>)", {"a", "a"}, "t");
    MM_FRAG* dst = fx.lut("dst", "(<0>+<1>)", {"t", "a"});
    EXPECT_EXIT(fx.lut_of(twice)->collapse(twice, dst, fx.lut_of(dst)), testing::ExitedWithCode(3),
                "var_count > 1");
}

TEST(Lapse, ReplicaNuggetOwnsACopyOfTheFunction) {
    Lapse fx;
    fx.input("a");
    fx.input("b");
    MM_FRAG* f = fx.lut("f", "(<0>@<1>)", {"a", "b"}, "x");
    MM_LUT_NUGGET* copy = fx.lut_of(f)->replicate();
    EXPECT_STREQ(copy->get_pm_type(), "REP");
    // Different objects with the same function. Because the copy is the replica's own, deleting it
    // at the end leaves the table of f usable.
    EXPECT_NE(copy->get_func(), fx.lut_of(f)->get_func());
    EXPECT_TRUE(copy->get_func()->is_equivalent(fx.lut_of(f)->get_func()));
    delete copy;
}

// ---------------------------------------------------------------- collapsing

namespace {

// A random function of the variables 0 .. n-1 as a sum of random products.
std::string random_eqn(std::mt19937& rng, int n) {
    // Every pair is wrapped in its own parentheses, so no operator precedence is involved. n must
    // be at least 1, because the fallback for an empty product picks a variable modulo n.
    std::string sum;
    const int terms = 1 + static_cast<int>(rng() % 3);
    for (int t = 0; t < terms; ++t) {
        std::string product;
        for (int v = 0; v < n; ++v) {
            // Each variable is left out of a product about one time in three, so a table often has
            // inputs that its function does not read.
            if (rng() % 3 == 0)
                continue;
            const std::string lit = (rng() % 2 ? "!<" : "<") + std::to_string(v) + ">";
            product = product.empty() ? lit : "(" + product + "*" + lit + ")";
        }
        if (product.empty())
            product = "<" + std::to_string(rng() % n) + ">";
        // Terms are joined by either + or @, so exclusive-ors occur too and not just sums of
        // products.
        sum = sum.empty() ? product : "(" + sum + (rng() % 2 ? "+" : "@") + product + ")";
    }
    return sum;
}

// Timing references by name on pins: "TIG" the global timing-ignore, "TIG:a" the TIG a.
struct CollapseFixture : Lapse {
    Tmd_Design design;
    // Keeps one owner per name, so giving the same name to two pins makes both refer to the same
    // object. That is what lets a test ask whether two timing references agree.
    std::map<std::string, Tmd_BaseObj*> owners;

    void give(MM_PIN* pin, const std::string& name) {
        // Taken by reference: a new name creates a null entry, which the assignment below fills in
        // place. For a name such as TIG:t1 the first four characters are cut off and the owner is
        // called t1.
        Tmd_BaseObj*& o = owners[name];
        if (!o)
            o = name == "TIG"                ? design.newTIG(nullptr)
                : name.rfind("TIG:", 0) == 0 ? design.newTIG(name.substr(4).c_str())
                                             : design.newGroup(name.c_str());
        auto* ref = new MM_TSREF(pin);
        design.attach(o, ref);
        nug->get_nugget(pin)->add_tsref(ref);
    }
    // Turns the references on a pin back into the names that give() takes. A multiset keeps
    // repeats, so a reference attached twice would not go unnoticed.
    std::multiset<std::string> held(MM_PIN* pin) {
        MM_TSREF_HOLDER* holder = nug->get_nugget(pin);
        std::multiset<std::string> names;
        for (MM_TSREF* r : mm_tsrefs(holder)) {
            const char* n = r->getOwner()->getName();
            names.insert(r->isTIG() ? (n ? std::string("TIG:") + n : "TIG") : n);
        }
        return names;
    }
};

} // namespace

TEST(Lapse, CollapsePreservesFunctionsOnRandomPairs) {
    // A fixed seed lets a failing round be repeated, and the trace names the round.
    std::mt19937 rng(20261217);
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Lapse fx;
        for (const std::string& n : names)
            fx.input(n.c_str());
        // The source reads some inputs, the destination x and some others, in any order.
        std::vector<std::string> src_in, dst_in = {"x"};
        for (const std::string& n : names) {
            if (rng() % 2)
                src_in.push_back(n);
            if (rng() % 2)
                dst_in.push_back(n);
        }
        // A table without inputs would make random_eqn divide by zero when it picks a variable.
        if (src_in.empty())
            src_in.push_back("a");
        std::shuffle(src_in.begin(), src_in.end(), rng);
        std::shuffle(dst_in.begin(), dst_in.end(), rng);
        const int ns = static_cast<int>(src_in.size());
        const int nd = static_cast<int>(dst_in.size());
        MM_FRAG* src = fx.lut("src", random_eqn(rng, ns).c_str(), src_in, "x");
        MM_FRAG* dst = fx.lut("dst", random_eqn(rng, nd).c_str(), dst_in, "y");
        fx.observe("y");
        fx.cct->simulate();
        // The free signals are listed before the collapse and used for both evaluations. Otherwise
        // a dropped input could change the number or order of the rows, and the two strings could
        // not be compared.
        const auto free = lut_eval::free_sig_names(fx.cct);
        const std::string before = lut_eval::eval_cct(fx.cct, free)["y"];
        // This must succeed in every round, even when the random function of dst does not read x:
        // the source is a table with a single load, and that load is on another table.
        ASSERT_EQ(fx.cct->collapse_lut(src), dst);
        EXPECT_EQ(lut_eval::eval_cct(fx.cct, free)["y"], before);
        EXPECT_EQ(fx.cct->find_sig_by_name("x"), nullptr);
        EXPECT_EQ(fx.cct->find_frag_by_name("src"), nullptr);
        EXPECT_EQ(dst->get_num_in_pins(), fx.lut_of(dst)->get_func()->get_num_vars());
        // The inputs on x are gone and others may have been added, so the pins must again be
        // numbered from I0 without gaps.
        for (std::int32_t i = 0; i < dst->get_num_in_pins(); ++i)
            EXPECT_EQ(fx.in(dst, i)->get_name(), "I" + std::to_string(i));
        EXPECT_CCT_OK(fx.cct);
    }
}

TEST(Lapse, CollapseCarriesReferencesLocksAndTimingToTheDestinationInputs) {
    CollapseFixture fx;
    fx.input("a");
    fx.input("b");
    MM_FRAG* src = fx.lut("src", "(<0>*<1>)", {"a", "b"}, "x");
    MM_FRAG* dst = fx.lut("dst", "(<0>@<1>)", {"x", "a"}, "y");
    fx.observe("y");
    fx.add_pinref(fx.in(src, 0), 4, 0);
    fx.add_pinref(fx.in(src, 1), 4, 1, 1);
    fx.add_pinref(fx.in(dst, 1), 5, 1);
    // The lock is on an input whose signal dst does not read yet, so it has a new pin to move to.
    fx.nug->get_nugget(fx.in(src, 1))->set_pinlock("P3");
    fx.give(fx.in(src, 0), "TIG:t1");
    fx.give(fx.in(src, 0), "TIG:t2");
    fx.give(fx.in(dst, 1), "TIG:t1");
    fx.give(fx.in(src, 1), "TIG:t3");
    fx.give(fx.out(src), "TIG:t4");
    fx.cct->simulate();

    ASSERT_EQ(fx.cct->collapse_lut(src), dst);
    // The input on x disappears, so a moves from I1 to I0 and b is added behind it. The function
    // (a*b)@a is 1 exactly when a is 1 and b is 0.
    EXPECT_EQ(Lapse::inputs(dst), "I0:a I1:b");
    EXPECT_TRUE(fx.computes(dst, "(<0>*!<1>)"));
    // The shared input keeps its own references and gains the source's.
    EXPECT_EQ(Lapse::pinrefs(fx.in(dst, 0)), "5.1 4.0");
    // Neither t2 from the source's input nor t4 from its output is added here. The direct path
    // from a into dst was covered by t1 alone, and adding them would make it ignored under
    // references it never had.
    EXPECT_EQ(fx.held(fx.in(dst, 0)), (std::multiset<std::string>{"TIG:t1"}));
    // The new input: the references, the lock, and the union of timing references
    // (the collapsed output's included).
    EXPECT_EQ(Lapse::pinrefs(fx.in(dst, 1)), "~4.1");
    EXPECT_STREQ(fx.in(dst, 1)->get_pinlock(), "P3");
    EXPECT_EQ(fx.held(fx.in(dst, 1)), (std::multiset<std::string>{"TIG:t3", "TIG:t4"}));
    EXPECT_CCT_OK(fx.cct);
}

TEST(Lapse, CollapseMergesTheSourceAndSignalAnnotationsIntoTheDestination) {
    GateView v(Qdh_PrimBlock::PRIM_AND);
    Lapse fx;
    fx.input("a");
    fx.input("b");
    MM_FRAG* src = fx.lut("src", "(<0>*<1>)", {"a", "b"}, "x");
    MM_FRAG* dst = fx.lut("dst", "(<0>+<1>)", {"x", "a"}, "y");
    fx.annotate(src, v.blk);
    MM_ANNO* dst_anno = fx.annotate(dst, nullptr);
    auto* bufinv = new MM_ANNO(fx.net("x"));
    fx.nug->add_anno(bufinv);
    fx.nug->get_nugget(fx.net("x"))->set_anno(bufinv);
    // Counted after all three annotations exist: those of the source, the destination and the
    // signal x. The collapse must remove two of them.
    const std::int32_t annos = fx.nug->get_annos()->get_num_annos();
    fx.cct->simulate();
    ASSERT_EQ(fx.cct->collapse_lut(src), dst);
    // The destination keeps its own annotation object and takes in the source's logical block. It
    // had none before, so the count of one is the gate that was annotated on src.
    EXPECT_EQ(dst->get_anno(), dst_anno);
    EXPECT_EQ(dst_anno->get_num_frags(), 1);
    EXPECT_EQ(dst_anno->get_num_logblks(), 1);
    EXPECT_EQ(fx.nug->get_annos()->get_num_annos(), annos - 2);

    // One group: nothing to merge. A destination without annotation gets one.
    Lapse gx;
    gx.input("a");
    MM_FRAG* s2 = gx.lut("s2", "!<0>", {"a"}, "x");
    MM_FRAG* d2 = gx.lut("d2", "<0>", {"x"}, "y");
    MM_ANNO* g = gx.group({s2, d2});
    ASSERT_EQ(gx.cct->collapse_lut(s2), d2);
    EXPECT_EQ(d2->get_anno(), g);
    // The group had two members. The collapsed frag must leave it, or the group would go on
    // listing a frag that is gone from the circuit.
    EXPECT_EQ(g->get_num_frags(), 1);
    MM_FRAG* s3 = gx.lut("s3", "<0>", {"a"}, "z");
    MM_FRAG* d3 = gx.lut("d3", "<0>", {"z"}, "w");
    gx.annotate(s3, v.blk);
    ASSERT_EQ(gx.cct->collapse_lut(s3), d3);
    // d3 had no annotation, so one must appear that holds the source's block and names d3, not the
    // removed s3, as its frag.
    ASSERT_NE(d3->get_anno(), nullptr);
    EXPECT_EQ(d3->get_anno()->get_num_logblks(), 1);
    EXPECT_EQ(d3->get_anno()->get_single_frag(), d3);
}

TEST(Lapse, CollapsingABufferIntoAnAndOnTheSameSignalLeavesABuffer) {
    Lapse fx;
    fx.input("a");
    MM_FRAG* buf = fx.lut("buf", "<0>", {"a"}, "x");
    MM_FRAG* dst = fx.lut("dst", "(<0>*<1>)", {"x", "a"}, "y");
    fx.observe("y");
    fx.cct->simulate();
    ASSERT_EQ(fx.cct->collapse_lut(buf), dst);
    // Replacing x by a gives a*a. The function needs a just once, so the destination ends with one
    // input and counts as a buffer.
    EXPECT_EQ(Lapse::inputs(dst), "I0:a");
    EXPECT_TRUE(fx.computes(dst, "<0>"));
    EXPECT_TRUE(dst->is_buf());
}

TEST(Lapse, CollapseRefusedChangesNothing) {
    Lapse fx;
    fx.input("a");
    MM_FRAG* src = fx.lut("src", "<0>", {"a"}, "x");
    fx.lut("l1", "<0>", {"x"});
    fx.lut("l2", "<0>", {"x"});
    // x has two loads, so the collapse is refused. The checks below make sure that the refusal
    // comes before anything is disconnected.
    EXPECT_EQ(fx.cct->collapse_lut(src), nullptr);
    EXPECT_EQ(fx.cct->find_frag_by_name("src"), src);
    EXPECT_EQ(fx.net("x")->get_num_load_pins(), 2);
}

// ---------------------------------------------------------------- decomposition

TEST(Lapse, DecomposeSplitsTheBoundSetOffIntoANewLutInTheGroup) {
    Lapse fx;
    for (const char* n : {"a", "b", "c", "d"})
        fx.input(n);
    MM_FRAG* old = fx.lut("old", "(((<0>@<1>)+<2>)*<3>)", {"a", "b", "c", "d"}, "o");
    fx.group({old});
    // One reference on each side of the cut: input 0 goes to the new table and input 3 stays with
    // the old one.
    fx.add_pinref(fx.in(old, 0), 9, 0);
    fx.add_pinref(fx.in(old, 3), 9, 3);
    fx.in(old, 1)->set_no_toggle();
    fx.nug->get_nugget(fx.in(old, 1))->set_pinlock("P1");
    fx.observe("o");
    fx.cct->simulate();
    const auto free = lut_eval::free_sig_names(fx.cct);
    const auto before = lut_eval::eval_cct(fx.cct, free);

    MM_FRAG* bound = fx.cct->decompose_lut(old, 2, "mid");
    ASSERT_NE(bound, nullptr);
    EXPECT_STREQ(bound->get_name(), "mid");
    EXPECT_STREQ(bound->get_pm_type(), "DECOMP");
    EXPECT_EQ(Lapse::inputs(bound), "I0:a I1:b");
    EXPECT_EQ(Lapse::inputs(old), "I0:mid I1:c I2:d");
    // The cut may carry a@b or its complement, since the old table can undo an inversion. Just the
    // overall function is fixed.
    EXPECT_TRUE(fx.computes(bound, "(<0>@<1>)") || fx.computes(bound, "!(<0>@<1>)"));
    EXPECT_EQ(Lapse::pinrefs(fx.in(bound, 0)), "9.0");
    // The new first input of the old table reads the net made by the split, which matches no pin
    // of the annotated logic, so it has no references.
    EXPECT_EQ(Lapse::pinrefs(fx.in(old, 0)), "");
    // d moves from I3 to I2 and its reference goes along with it.
    EXPECT_EQ(Lapse::pinrefs(fx.in(old, 2)), "9.3");
    // The no-toggle mark follows the signal's input into the new table, but the pin lock does not.
    EXPECT_TRUE(fx.in(bound, 1)->no_toggle());
    EXPECT_EQ(fx.in(bound, 1)->get_pinlock(), nullptr);
    ASSERT_NE(bound->get_anno(), nullptr);
    // The old table was already in a group, so the new one joins it and the group grows from one
    // frag to two.
    EXPECT_EQ(bound->get_anno(), old->get_anno());
    EXPECT_TRUE(old->get_anno()->is_group_anno());
    EXPECT_EQ(old->get_anno()->get_num_frags(), 2);
    lut_eval::expect_same_functions(before, lut_eval::eval_cct(fx.cct, free));
    EXPECT_CCT_OK(fx.cct);

    EXPECT_EQ(fx.cct->decompose_lut(old, 2, "mid"), nullptr); // the name is taken now
}

TEST(Lapse, DecomposeWithoutAnnotationMakesNoGroup) {
    Lapse fx;
    for (const char* n : {"a", "b", "c"})
        fx.input(n);
    MM_FRAG* old = fx.lut("old", "((<0>*<1>)+<2>)", {"a", "b", "c"}, "o");
    fx.cct->simulate();
    MM_FRAG* bound = fx.cct->decompose_lut(old, 2, "m");
    ASSERT_NE(bound, nullptr);
    // The old table has no annotation, so there is no group to join and none is created for the
    // pair.
    EXPECT_EQ(bound->get_anno(), nullptr);
    EXPECT_EQ(Lapse::inputs(old), "I0:m I1:c");
}

namespace {

// An AND4 gate "g" in block "u1" of a logical view whose tag manager is installed,
// and a look-up table per gate that implements it, with its inputs on circuit signals.
struct GateSplit : Lapse {
    // The members build on one another in this order: the view comes from the builder, and the
    // context and the tag manager then refer to the builder's data and to the view.
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("d"), "EXPANDED");
    Qdm_Block* top = b.top(view, "d");
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdh_TagManager tags{view};

    Qdm_Block* gate(const char* owner, const char* name) {
        Qdm_Block* u = b.block(top, owner);
        Qdm_Block* g = b.prim(u, name, Qdh_PrimBlock::PRIM_AND, 4);
        // Runs through 4 because the four-input gate has its inputs on pins 0 to 3 and its output
        // on pin 4. The owner's name in front keeps the signal names of u1 and u2 apart.
        for (int i = 0; i <= 4; ++i)
            b.signal(u, (std::string(owner) + "_" + std::to_string(i)).c_str(), {g->GetPin(i)});
        return g;
    }
    // Call it after the last gate() and before the first and4(). The view is synchronized here at
    // block level, and and4() then reads the gates' tags for its pin references.
    void ready() {
        tags.SynchronizeView(Qdh_TagManager::BLOCK);
        // The tag manager is reached through a process-wide instance, so it must be pointed at
        // this fixture's own before any edit looks up tags.
        Kl_MAPEXP_tagmgr::Instance()->set_tagmgr(&tags);
        auto* design = new Qdh_PrimDesign(&ctx, view->GetDesign());
        design->SpecializeView(view);
        nug->set_lnd(design);
    }
    // ins must name four signals. The references tie table input i to gate pin i and the output to
    // gate pin 4, so the table stands for the whole gate.
    MM_FRAG* and4(const char* name, Qdm_Block* g, std::vector<std::string> ins) {
        MM_FRAG* f = lut(name, "(((<0>*<1>)*<2>)*<3>)", ins, std::string(name) + "_o");
        const auto t = static_cast<unsigned>(Qdh_TagManager::GetTag(g));
        for (unsigned short i = 0; i < 4; ++i)
            add_pinref(in(f, i), t, i);
        add_pinref(out(f), t, 4);
        annotate(f, QdmResolve(&ctx, g));
        return f;
    }
};

} // namespace

// The new frag is named after the logical block that now drives the cut; when a
// frag already bears that name, the given one is used.
TEST(Lapse, DecomposeSplitsTheLogicalGateAndNamesTheFragAfterIt) {
    GateSplit fx;
    Qdm_Block* g1 = fx.gate("u1", "g");
    Qdm_Block* g2 = fx.gate("u2", "g");
    fx.ready();
    for (const char* n : {"a", "b", "c", "d"})
        fx.input(n);
    MM_FRAG* f1 = fx.and4("f1", g1, {"a", "b", "c", "d"});
    // The inputs come in reverse order, so the second split puts d and c into its bound set, and
    // the function check covers both orders.
    MM_FRAG* f2 = fx.and4("f2", g2, {"d", "c", "b", "a"});
    fx.observe("f1_o");
    fx.observe("f2_o");
    fx.cct->simulate();
    const auto free = lut_eval::free_sig_names(fx.cct);
    const auto before = lut_eval::eval_cct(fx.cct, free);

    MM_FRAG* b1 = fx.cct->decompose_lut(f1, 2, "n1");
    ASSERT_NE(b1, nullptr);
    // The logical AND4 is split as well, and the frag takes its name from the resulting logical
    // block rather than from n1. The second split would yield the same name, which b1 already
    // bears, so it falls back to n2.
    EXPECT_STREQ(b1->get_name(), "bound");
    // Each half now has a logical gate of its own and so an annotation of its own, unlike the
    // group case, where both tables share one.
    EXPECT_NE(b1->get_anno(), f1->get_anno());
    MM_FRAG* b2 = fx.cct->decompose_lut(f2, 2, "n2");
    ASSERT_NE(b2, nullptr);
    EXPECT_STREQ(b2->get_name(), "n2");
    // The cut plus the two inputs outside the bound set make three.
    EXPECT_EQ(f1->get_num_in_pins(), 3);
    EXPECT_EQ(b2->get_num_in_pins(), 2);
    lut_eval::expect_same_functions(before, lut_eval::eval_cct(fx.cct, free));
    EXPECT_CCT_OK(fx.cct);
}

// ---------------------------------------------------------------- replication

struct RepCase {
    // group_all and split each turn on one environment switch, and n is the number of loads to
    // move to the replica.
    bool group_all;
    bool split;
    unsigned short n;
};

void PrintTo(const RepCase& c, std::ostream* os) {
    *os << (c.group_all ? "all" : "moved") << "_" << (c.split ? "split" : "joined") << "_" << c.n;
}

class LapseReplicate : public testing::TestWithParam<RepCase> {};

// Two loads l1 and l2, each in an annotation of its own and with a reference.
TEST_P(LapseReplicate, LoadsMoveJoinTheGroupAndLoseReferencesAsTheSwitchesSay) {
    const RepCase& c = GetParam();
    if (c.group_all)
        setenv("GROUP_ALL_REP_LOADS", "", 1);
    if (c.split)
        setenv("SPLIT_REP_NET", "", 1);
    Lapse fx;
    fx.input("a");
    fx.input("b");
    MM_FRAG* f = fx.lut("f", "(<0>*<1>)", {"a", "b"}, "x");
    MM_FRAG* l1 = fx.lut("l1", "<0>", {"x"}, "y1");
    MM_FRAG* l2 = fx.lut("l2", "<0>", {"x"}, "y2");
    fx.observe("y1");
    fx.observe("y2");
    MM_ANNO* a1 = fx.annotate(l1, nullptr);
    MM_ANNO* a2 = fx.annotate(l2, nullptr);
    fx.add_pinref(fx.in(f, 0), 1, 0);
    fx.add_pinref(fx.out(f), 1, 2);
    // The two loads carry references with different tags, so the checks can tell which of them
    // lost its own.
    fx.add_pinref(fx.in(l1, 0), 2, 0);
    fx.add_pinref(fx.in(l2, 0), 3, 0);
    fx.cct->simulate();
    const auto free = lut_eval::free_sig_names(fx.cct);
    const auto before = lut_eval::eval_cct(fx.cct, free);

    MM_FRAG* rep = fx.cct->replicate_lut(f, c.n, "r");
    ASSERT_NE(rep, nullptr);
    EXPECT_STREQ(rep->get_pm_type(), "REP");
    EXPECT_EQ(Lapse::inputs(rep), "I0:a I1:b");
    EXPECT_EQ(Lapse::pinrefs(fx.in(rep, 0)), "1.0");
    EXPECT_EQ(Lapse::pinrefs(fx.out(rep)), "1.2");
    MM_SIG* r = fx.cct->find_sig_by_name("r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(fx.out(rep)->get_sig(), r);
    // Loads move in the order in which they were made: with n = 1 only l1 goes to the replica's
    // net and l2 stays on x.
    EXPECT_EQ(fx.in(l1, 0)->get_sig(), c.n >= 1 ? r : fx.net("x"));
    EXPECT_EQ(fx.in(l2, 0)->get_sig(), c.n >= 2 ? r : fx.net("x"));

    // How many of the two loads end up in the replication group. Splitting keeps all of them out
    // and overrides the other switch; otherwise group_all takes both, and without it just the
    // moved ones join. For n = 1 without either switch, l1 is in and l2 is out.
    const int grouped = c.split ? 0 : c.group_all ? 2 : c.n;
    MM_ANNO* group = f->get_anno();
    EXPECT_STREQ(group->get_type(), "GROUP_REP");
    EXPECT_EQ(rep->get_anno(), group);
    EXPECT_EQ(l1->get_anno() == group, grouped >= 1);
    EXPECT_EQ(l2->get_anno() == group, grouped >= 2);
    // A load that joins the group loses its references, and one that stays outside keeps them.
    EXPECT_EQ(Lapse::pinrefs(fx.in(l1, 0)), grouped >= 1 ? "" : "2.0");
    EXPECT_EQ(Lapse::pinrefs(fx.in(l2, 0)), grouped >= 2 ? "" : "3.0");
    // The fixed two are f and its replica, which are grouped with any setting of the switches.
    EXPECT_EQ(group->get_num_frags(), 2 + grouped);
    (void)a1;
    (void)a2;

    // The original's output is closed to pushing buffers and inverters unless all loads are
    // grouped. The replica's output needs splitting on top of that.
    EXPECT_EQ(fx.out(f)->no_push_bufinv() != 0, !c.group_all);
    EXPECT_EQ(fx.out(rep)->no_push_bufinv() != 0, c.split && !c.group_all);
    lut_eval::expect_same_functions(before, lut_eval::eval_cct(fx.cct, free));
    EXPECT_CCT_OK(fx.cct);
}

INSTANTIATE_TEST_SUITE_P(Switches, LapseReplicate, testing::ValuesIn([] {
                             // Two values for each switch and three load counts, from none to
                             // both, give twelve cases.
                             std::vector<RepCase> cases;
                             for (bool all : {false, true})
                                 for (bool split : {false, true})
                                     for (unsigned short n : {0, 1, 2})
                                         cases.push_back({all, split, n});
                             return cases;
                         }()),
                         [](const testing::TestParamInfo<RepCase>& info) {
                             std::ostringstream os;
                             // The framework needs case names that are unique and made of letters,
                             // digits and underscores. The printed form fits, for example
                             // all_split_2.
                             PrintTo(info.param, &os);
                             return os.str();
                         });

TEST(Lapse, ReplicaOfAGroupMemberJoinsItsGroupAndAnUnconnectedInputStaysSo) {
    Lapse fx;
    fx.input("a");
    MM_FRAG* f = fx.lut("f", "(<0>+<1>)", {"a", ""}, "x");
    MM_FRAG* other = fx.lut("other", "<0>", {"a"}, "z");
    MM_ANNO* g = fx.group({f, other});
    fx.lut("l", "<0>", {"x"}, "y");
    MM_FRAG* rep = fx.cct->replicate_lut(f, 1, "r");
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(f->get_anno(), g);
    // f was already in a group, so that group is retyped and takes in the replica; no second one
    // is made.
    EXPECT_STREQ(g->get_type(), "GROUP_REP");
    EXPECT_EQ(rep->get_anno(), g);
    EXPECT_EQ(Lapse::inputs(rep), "I0:a I1:-");
    // The one load of x has moved, so the original is left driving a net without loads.
    EXPECT_EQ(fx.net("x")->get_num_load_pins(), 0);
    // The name is taken by the first replica, so the repeated call must return null.
    EXPECT_EQ(fx.cct->replicate_lut(f, 1, "r"), nullptr);
    EXPECT_EQ(fx.cct->replicate_lut(fx.frag("rule"), 0, "q"), nullptr);
}

// ---------------------------------------------------------------- property

namespace {

// A random layered circuit: four inputs, then look-up tables of one to three
// inputs over earlier signals; outputs without loads are observed.
void random_cct(Lapse& fx, std::mt19937& rng) {
    // A table draws its inputs from this list before its own output is added to it, so the circuit
    // cannot contain a loop. One signal may be drawn twice, which gives the edits inputs to merge.
    std::vector<std::string> sigs = {"i0", "i1", "i2", "i3"};
    for (const std::string& s : sigs)
        fx.input(s.c_str());
    const int luts = 3 + static_cast<int>(rng() % 5);
    for (int k = 0; k < luts; ++k) {
        const int n = 1 + static_cast<int>(rng() % 3);
        std::vector<std::string> ins;
        for (int i = 0; i < n; ++i)
            ins.push_back(sigs[rng() % sigs.size()]);
        const std::string out = "s" + std::to_string(k);
        fx.lut(("f" + std::to_string(k)).c_str(), random_eqn(rng, n).c_str(), ins, out);
        sigs.push_back(out);
    }
    // Starts at 4 to skip the primary inputs. A signal without loads is always observed, so each
    // table's logic has somewhere to go; one with loads is observed about one time in four.
    for (std::size_t i = 4; i < sigs.size(); ++i)
        if (fx.net(sigs[i])->get_num_load_pins() == 0 || rng() % 4 == 0)
            fx.observe(sigs[i].c_str());
    fx.cct->simulate();
}

std::vector<MM_FRAG*> luts_of(Lapse& fx) {
    return mm_collect_if(mm_frags(fx.cct), [&](MM_FRAG* f) { return fx.lut_of(f) != nullptr; });
}

// Checks that each table has one pin per function variable and that the pins are named I0, I1 and
// so on. A failed ASSERT leaves just this helper, so the caller has to look for failures itself.
void expect_lut_pins(Lapse& fx) {
    for (MM_FRAG* f : luts_of(fx)) {
        ASSERT_EQ(f->get_num_in_pins(), fx.lut_of(f)->get_func()->get_num_vars()) << f->get_name();
        for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
            ASSERT_EQ(fx.in(f, i)->get_name(), "I" + std::to_string(i)) << f->get_name();
    }
}

} // namespace

// Random edits keep every surviving signal's function and the look-up-table pins.
TEST(LapseProperty, RandomEditSequencesPreserveFunctions) {
    // These count the edits that went through. A refused edit returns null and adds nothing.
    int collapsed = 0, decomposed = 0, replicated = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        Lapse fx;
        random_cct(fx, rng);
        // Listed once per circuit and used after every step, so that the tables stay comparable
        // even when an edit drops the last load of an input.
        const auto free = lut_eval::free_sig_names(fx.cct);
        int fresh = 0;
        for (int step = 0; step < 12; ++step) {
            const auto before = lut_eval::eval_cct(fx.cct, free);
            const std::vector<MM_FRAG*> luts = luts_of(fx);
            // There is always a table to choose: of these edits only a collapse removes one, and
            // it needs a second table to merge into.
            MM_FRAG* f = luts[rng() % luts.size()];
            // A new number for every step, used or not, so a decomposition or replication is not
            // refused because its name is taken.
            const std::string name = "n" + std::to_string(fresh++);
            switch (rng() % 5) {
            case 0:
                fx.cct->compact_lut(f);
                break;
            case 1:
                collapsed += fx.cct->collapse_lut(f) != nullptr;
                break;
            case 2:
                // Asks for a bound set of two or three inputs. Many tables are too small for that,
                // so refusals are common here.
                decomposed += fx.cct->decompose_lut(f, static_cast<unsigned short>(2 + rng() % 2),
                                                    name.c_str()) != nullptr;
                break;
            case 3: {
                MM_SIG* out = f->get_single_out_pin()->get_sig();
                // The request ranges from no loads to all of them and never exceeds what the net
                // has. An output without a signal asks for zero and is refused.
                const std::int32_t loads = out ? out->get_num_load_pins() : 0;
                replicated += fx.cct->replicate_lut(
                                  f, static_cast<unsigned short>(loads ? rng() % (loads + 1) : 0),
                                  name.c_str()) != nullptr;
                break;
            }
            default:
                fx.cct->sort_lut_in_pins(f, by_sig_name);
                break;
            }
            lut_eval::expect_same_functions(before, lut_eval::eval_cct(fx.cct, free));
            expect_lut_pins(fx);
            EXPECT_CCT_OK(fx.cct);
            // Stops at the first bad step; later edits would start from a broken circuit and hide
            // the seed and step that caused it.
            if (HasFailure())
                return;
        }
    }
    // The seeds reach every edit many times.
    EXPECT_GT(collapsed, 60);
    // Without these floors the test would also pass if the edits refused nearly everything, since
    // a refused edit preserves the functions trivially.
    EXPECT_GT(decomposed, 25);
    EXPECT_GT(replicated, 200);
}

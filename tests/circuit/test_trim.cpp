// Trimming of unobserved and constant logic, constant signals, and the pruning of
// extraneous and global connections.
#include <gtest/gtest.h>

#include <functional>

#include "basmmanno.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "basmmtsref.h"
#include "model_fixture.h"
#include "port/port_msg.h"
#include "sim_nugget.h"
#include "trim_fixture.h"

using ::testing::ExitedWithCode;

namespace {

// Gives each n from 0 to 7 an address of its own, which is enough to tell blocks apart. The
// pointer leads to a single byte, not to a block, so it must not be dereferenced.
Qdh_PrimBlock* fake_blk(int n) {
    static char blocks[8];
    return reinterpret_cast<Qdh_PrimBlock*>(&blocks[n]);
}

// Simulation frags whose pin marks the test sets; names are made from a counter.
struct Marks : SimFixture {
    // A pin that is not redundant counts as observed, which can keep its frag from being trimmed.
    void set_in_redundant(MM_FRAG* f, int i, bool on) {
        in(f, i)->set_redundant(nug->get_nugget(f), on);
    }
    void no_trim(MM_FRAG* f) { nug->get_nugget(f)->set_no_trim(); }
    // A one-output frag F with the output on o (marks: may), its one input on i (may_in).
    MM_FRAG* frag_between(const char* name, MM_SIG* i, MM_SIG* o, MAY out_may,
                          signed char weak0 = 0, signed char weak1 = 0) {
        // Without an input signal the frag has no input pin at all; without an output signal the
        // output pin exists but stays unconnected. A nonzero weak0 makes the 0 it drives a weak
        // one, and weak1 does the same for 1.
        MM_FRAG* f = sim_frag(name, i ? 1 : 0, 1, SimMode::Fixed, weak0, weak1);
        if (i)
            connect(in(f, 0), i);
        if (o)
            connect(out(f), o);
        set_out(f, out_may);
        return f;
    }
};

// One case of the table. build makes the circuit in the fixture it is given and returns the frag
// under test; it has to be a function because the fixture does not exist until the test runs.
// redundant is the answer expected both from the check and from the trim.
struct REDUNDANT_ROW {
    const char* what;
    std::function<MM_FRAG*(Marks&)> build;
    bool redundant;
};

// GoogleTest finds this overload by the argument's type and prints the case by its name instead of
// dumping the bytes of the row.
void PrintTo(const REDUNDANT_ROW& row, std::ostream* os) {
    *os << row.what;
}

class TrimFragRedundancy : public ::testing::TestWithParam<REDUNDANT_ROW> {};

TEST_P(TrimFragRedundancy, DecidesFromTheMarks) {
    Marks fx;
    MM_FRAG* f = GetParam().build(fx);
    // The check is asked first, and trim_frag must then come to the same verdict. After a
    // successful trim f is no longer part of the circuit, so what follows looks at the frag count
    // and not at f.
    EXPECT_EQ(fx.cct->can_trim_frag(f) != 0, GetParam().redundant);
    const std::int32_t frags = fx.cct->get_num_frags();
    EXPECT_EQ(fx.cct->trim_frag(f), GetParam().redundant);
    EXPECT_EQ(fx.cct->get_num_frags(), frags - (GetParam().redundant ? 1 : 0));
    EXPECT_CCT_OK(fx.cct);
}

// F between an input signal i of any value, on an observed pin, and an unobserved output
// signal o.
MM_FRAG* plain(Marks& fx, MAY out_may = MAY_01) {
    // Neither signal is marked as observed, and a fresh one counts as unobserved, so the observed
    // input pin alone is what keeps F. The rows start from here and change the marks their case is
    // about.
    MM_SIG* i = fx.sig("i");
    MM_SIG* o = fx.sig("o");
    set_may(fx, i, MAY_01);
    set_may(fx, o, out_may);
    MM_FRAG* f = fx.frag_between("F", i, o, out_may);
    fx.set_in_redundant(f, 0, false);
    return f;
}

// F with one bidirectional library pin: its input half observes a signal s of any
// value, which its output half drives when `driving`.
MM_FRAG* two_halves(Marks& fx, bool driving) {
    MM_SIG* s = fx.sig("s");
    // The three flags of MAY stand for 0, 1 and floating, in that order, so s can take any of the
    // three.
    set_may(fx, s, MAY{true, true, true});
    MM_FRAG* f = fx.frag_between("F", s, driving ? s : nullptr, MAY{true, true, true});
    fx.set_in_redundant(f, 0, false);
    SIM_NUGGET* n = fx.nugget_of(f);
    // In pin 0 and out pin 0 both refer to library pin 0, the one entry of lnm_types. This shared
    // index is what makes them two halves of one pin.
    n->lnm_types = {Qdm_Pin::PIN_BIDIR};
    n->lnm_in = {0};
    n->lnm_out = {0};
    return f;
}

// The first rows vary the marks on F and its pins, then come floating, unconnected and
// bidirectional pins, and last the rows whose output signal is observed. There F may go only if
// the signal keeps its value without it. Each build runs in a test of its own, so no row affects
// another.
INSTANTIATE_TEST_SUITE_P(
    Rows, TrimFragRedundancy,
    ::testing::Values(
        REDUNDANT_ROW{"unobserved, inputs redundant",
                      [](Marks& fx) {
                          // Nothing observes o and the input no longer counts, so nothing is left
                          // to keep F.
                          MM_FRAG* f = plain(fx);
                          fx.set_in_redundant(f, 0, true);
                          return f;
                      },
                      true},
        REDUNDANT_ROW{"an observed input",
                      [](Marks& fx) {
                          MM_FRAG* f = plain(fx);
                          fx.set_in_redundant(f, 0, false);
                          return f;
                      },
                      false},
        REDUNDANT_ROW{"no_trim",
                      [](Marks& fx) {
                          // Same marks as in the first row, so no_trim alone is what keeps F.
                          MM_FRAG* f = plain(fx);
                          fx.set_in_redundant(f, 0, true);
                          fx.no_trim(f);
                          return f;
                      },
                      false},
        REDUNDANT_ROW{
            "an observed output signal",
            [](Marks& fx) {
                // With the input redundant, the observed output signal is the one reason left to
                // keep F.
                MM_FRAG* f = plain(fx);
                fx.set_in_redundant(f, 0, true);
                fx.nug->get_nugget(f->get_out_pin_by_count(0)->get_sig())->set_redundant(0);
                return f;
            },
            false},
        REDUNDANT_ROW{"observed input on a floating signal",
                      [](Marks& fx) {
                          // The pin is still marked as observed, but a signal that only floats has
                          // no value to observe, so the mark does not hold F.
                          MM_FRAG* f = plain(fx);
                          set_may(fx, fx.in(f, 0)->get_sig(), MAY_Z);
                          return f;
                      },
                      true},
        REDUNDANT_ROW{"observed input and output both unconnected",
                      [](Marks& fx) {
                          // sim_frag connects nothing here: the observed pin reads no signal and
                          // the output drives none.
                          MM_FRAG* f = fx.sim_frag("F", 1, 1);
                          fx.set_in_redundant(f, 0, false);
                          return f;
                      },
                      true},
        // Both halves of one bidirectional pin on an unobserved signal of any value.
        REDUNDANT_ROW{"bidirectional half on a signal of any value",
                      [](Marks& fx) { return two_halves(fx, true); }, true},
        // An output pad: the other half of its pin drives nothing.
        REDUNDANT_ROW{"bidirectional half whose other half is unconnected",
                      [](Marks& fx) { return two_halves(fx, false); }, false},
        REDUNDANT_ROW{"pure input on a signal of any value",
                      [](Marks& fx) {
                          // The signal takes the same values as in the bidirectional rows, but no
                          // output half belongs to this input, so its observation counts and F
                          // stays.
                          MM_FRAG* f = plain(fx);
                          set_may(fx, fx.in(f, 0)->get_sig(), MAY{true, true, true});
                          return f;
                      },
                      false},
        // o is stuck at 0 by another frag's strong 0; F can only drive 1 or float.
        REDUNDANT_ROW{"another pin drives the constant",
                      [](Marks& fx) {
                          MM_FRAG* f = plain(fx);
                          fx.set_in_redundant(f, 0, true);
                          MM_SIG* o = f->get_out_pin_by_count(0)->get_sig();
                          fx.nug->get_nugget(o)->set_redundant(0);
                          set_may(fx, o, MAY_0);
                          fx.set_out(f, MAY{false, true, true});
                          fx.frag_between("D", nullptr, o, MAY_0);
                          return f;
                      },
                      true},
        REDUNDANT_ROW{"the only strong driver of the constant",
                      [](Marks& fx) {
                          MM_FRAG* f = plain(fx);
                          fx.set_in_redundant(f, 0, true);
                          MM_SIG* o = f->get_out_pin_by_count(0)->get_sig();
                          fx.nug->get_nugget(o)->set_redundant(0);
                          set_may(fx, o, MAY_0);
                          // The reverse of the row before: F now drives the strong 0 and D only a
                          // weak one, so o depends on F.
                          fx.set_out(f, MAY_0);
                          fx.frag_between("D", nullptr, o, MAY_0, 1); // a weak 0 only
                          return f;
                      },
                      false},
        // Nothing drives 0 strongly: the weak driver F is what holds o at 0.
        REDUNDANT_ROW{"weak drivers only",
                      [](Marks& fx) {
                          MM_SIG* o = fx.sig("o");
                          set_may(fx, o, MAY_0);
                          fx.nug->get_nugget(o)->set_redundant(0);
                          MM_FRAG* f = fx.frag_between("F", nullptr, o, MAY{false, true, true});
                          fx.frag_between("D", nullptr, o, MAY_0, 1);
                          return f;
                      },
                      false},
        REDUNDANT_ROW{"always floating output on an observed signal",
                      [](Marks& fx) {
                          // An output that can only float adds nothing to o, so even an observed
                          // signal does not hold F. With no input pin, F has no input marks to
                          // weigh either.
                          MM_SIG* o = fx.sig("o");
                          fx.nug->get_nugget(o)->set_redundant(0);
                          return fx.frag_between("F", nullptr, o, MAY_Z);
                      },
                      true}));

TEST(TrimFrag, AnnotationAloneGoesToClippedSharedOneKeepsItsBlocks) {
    Marks fx;
    MM_FRAG* a = fx.frag_between("A", nullptr, fx.sig("a"), MAY_01);
    MM_FRAG* b = fx.frag_between("B", nullptr, fx.sig("b"), MAY_01);
    MM_FRAG* c = fx.frag_between("C", nullptr, fx.sig("c"), MAY_01);
    auto* own = new MM_ANNO(a, fake_blk(0));
    auto* shared = new MM_ANNO(static_cast<signed char>(0));
    // The cast settles the overload: a bare 0 would convert equally well to the signal pointer
    // that another constructor takes.
    shared->add_frag(b);
    shared->add_frag(c);
    shared->add_logblk(fake_blk(1));
    for (MM_ANNO* anno : {own, shared})
        fx.nug->add_anno(anno);
    // The link between annotation and frag has two sides. The annotation lists its frags, and each
    // frag's nugget lists its annotations, so the test sets both.
    fx.nug->get_nugget(a)->add_anno(own);
    fx.nug->get_nugget(b)->add_anno(shared);
    fx.nug->get_nugget(c)->add_anno(shared);

    // a is the only frag of own, so the block of own moves to CLIPPED and own goes. b leaves
    // shared, which still has c and therefore keeps its block; CLIPPED ends with one block, not
    // two.
    ASSERT_TRUE(fx.cct->trim_frag(a));
    ASSERT_TRUE(fx.cct->trim_frag(b));
    MM_ANNO* clipped = fx.nug->get_annos()->get_clipped_anno();
    EXPECT_EQ(clipped->get_num_logblks(), 1);
    EXPECT_EQ(clipped->get_root_logblk(), fake_blk(0));
    EXPECT_EQ(clipped->get_num_frags(), 0);
    // The count does not include CLIPPED, which exists at this point as well.
    EXPECT_EQ(fx.nug->get_annos()->get_num_annos(), 1); // own is gone, shared stays
    EXPECT_EQ(shared->get_single_frag(), c);
    EXPECT_EQ(shared->get_num_logblks(), 1);
}

TEST(TrimConstantFrag, ConstantSourcesAndTristateDrivers) {
    // A constant source may go when its signal is observed. A tristate driver may go only when the
    // one value it can drive is the value the signal holds: 1-or-Z goes on a signal at 1 but stays
    // on a signal at 0, and 0-or-Z the other way round. A driver that can give both values stays.
    const struct {
        const char* what;
        bool source; // a constant source (is_1), else a tristate driver
        MAY out;     // the frag's output marks
        MAY sig;     // the output signal's values
        bool observed;
        bool can;
    } rows[] = {
        {"constant 1 on an observed 1", true, MAY_1, MAY_1, true, true},
        {"constant 1 on an unobserved 1", true, MAY_1, MAY_1, false, false},
        {"tristate 1-or-Z on an observed 1", false, MAY{false, true, true}, MAY_1, true, true},
        {"tristate 0-or-Z on an observed 1", false, MAY{true, false, true}, MAY_1, true, false},
        {"tristate 1-or-Z on an observed 0", false, MAY{false, true, true}, MAY_0, true, false},
        {"tristate 0-or-Z on an observed 0", false, MAY{true, false, true}, MAY_0, true, true},
        {"a driver of any value", false, MAY_01, MAY_1, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Marks fx;
        MM_SIG* i = fx.sig("i");
        MM_SIG* k = fx.sig("k"); // a constant input stays observed
        MM_SIG* o = fx.sig("o");
        set_may(fx, i, MAY_01);
        // Marked as observed to begin with, so the last check of the loop passes only if the trim
        // itself changed the mark.
        fx.nug->get_nugget(i)->set_redundant(0);
        set_may(fx, k, MAY_0);
        set_may(fx, o, row.sig);
        fx.nug->get_nugget(o)->set_redundant(!row.observed);
        MM_FRAG* f = fx.sim_frag("F", 2, 1);
        fx.connect(fx.in(f, 0), i);
        fx.connect(fx.in(f, 1), k);
        fx.connect(fx.out(f), o);
        fx.set_out(f, row.out);
        // This mark is what makes F a constant source. Without it the same frag, with the same
        // pins, is judged as a tristate driver.
        if (row.source)
            fx.nug->get_nugget(f)->set_1(1);
        auto* anno = new MM_ANNO(f, fake_blk(2));
        fx.nug->add_anno(anno);
        fx.nug->get_nugget(f)->add_anno(anno);

        // The check comes before the trim because a successful trim takes F out of the circuit;
        // from then on F is looked up by name.
        EXPECT_EQ(fx.cct->can_trim_constant_frag(f) != 0, row.can);
        EXPECT_EQ(fx.cct->trim_constant_frag(f), row.can);
        if (!row.can)
            continue;
        // The block goes to the constant annotation here, whereas trim_frag sends it to CLIPPED.
        MM_ANNO* constant = fx.nug->get_annos()->get_constant_anno();
        EXPECT_EQ(constant->get_root_logblk(), fake_blk(2));
        EXPECT_EQ(fx.cct->find_frag_by_name("F"), nullptr);
        // The output signal stays for constant merging, undriven and still constant.
        EXPECT_EQ(fx.cct->find_sig_by_name("o"), o);
        EXPECT_EQ(o->get_num_drive_pins(), 0);
        EXPECT_TRUE(o->is_stuck_at_0() || o->is_stuck_at_1());
        // The non-constant input's signal learnt that nothing observes it any more.
        EXPECT_TRUE(i->is_redundant());
    }
}

// A constant source on a signal that another pin drives too goes only when that pin
// alone keeps the signal at the constant; else the signal would lose its value with
// nothing to merge it into a constant (a pad's net, a pulled bus).
TEST(TrimConstantFrag, ASharedSignalKeepsItsConstant) {
    // The signal is observed and at 1 in each row, and K is the source to be trimmed. The other
    // driver frees K only if what reaches the signal is 1 and nothing else. A strong 0 behind an
    // inversion arrives as 1 and will do; an inverted strong 1 arrives as 0 and will not. A pad
    // that may give 0 and a tristate that may float do not promise the 1 either.
    const struct {
        const char* what;
        MAY other; // the other driver's output marks (pin side)
        signed char weak0, weak1;
        bool inverted;
        bool can;
    } rows[] = {
        {"a pull-up", MAY_1, 0, 1, false, true},
        {"a strong 1 that never floats", MAY_1, 0, 0, false, true},
        {"an inverted strong 0 that never floats", MAY_0, 0, 0, true, true},
        {"a two-way pad (weak 0 or 1)", MAY_01, 1, 1, false, false},
        {"a pull-down", MAY_0, 1, 0, false, false},
        {"a tristate 1-or-Z", MAY{false, true, true}, 0, 0, false, false},
        {"an inverted strong 1", MAY_1, 0, 0, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Marks fx;
        MM_SIG* o = fx.sig("o");
        set_may(fx, o, MAY_1);
        fx.nug->get_nugget(o)->set_redundant(0);
        MM_FRAG* source = fx.frag_between("K", nullptr, o, MAY_1);
        fx.nug->get_nugget(source)->set_1(1);
        MM_FRAG* other = fx.frag_between("D", nullptr, o, row.other, row.weak0, row.weak1);
        // Inverts the output pin, so the marks set on the pin side reach the signal with 0 and 1
        // exchanged.
        if (row.inverted)
            fx.nug->get_nugget(fx.out(other))->toggle();
        EXPECT_EQ(fx.cct->can_trim_constant_frag(source) != 0, row.can);
        EXPECT_EQ(fx.cct->trim_constant_frag(source), row.can);
        // Only the source's pin is taken off; D stays behind as the single driver.
        EXPECT_EQ(o->get_num_drive_pins(), row.can ? 1 : 2);
    }
}

TEST(TrimConstantFrag, ASourceWithTwoOutputsIsFatal) {
    // A constant source must have exactly one output pin, and the check ends the process when it
    // finds two. The fixture is built inside the statement, so the bad frag exists in the child
    // process only.
    EXPECT_EXIT(
        {
            Marks fx;
            MM_FRAG* f = fx.sim_frag("F", 0, 2);
            fx.nug->get_nugget(f)->set_1(1);
            fx.cct->can_trim_constant_frag(f);
        },
        ExitedWithCode(3), "Number of out pins not equal to 1.\n");
}

TEST(TrimAnno, EmptiesClippedWhichKeepsItsType) {
    Marks fx;
    MM_FRAG* a = fx.frag_between("A", nullptr, fx.sig("a"), MAY_01);
    MM_FRAG* b = fx.frag_between("B", nullptr, fx.sig("b"), MAY_01);
    MM_FRAG* held = fx.frag_between("H", nullptr, fx.sig("h"), MAY_01);
    MM_ANNO* clipped = fx.nug->get_annos()->get_clipped_anno();
    clipped->add_frag(held); // a frag CLIPPED held already goes too
    fx.nug->get_nugget(held)->add_anno(clipped);
    auto* group = new MM_ANNO(static_cast<signed char>(0));
    group->add_frag(a);
    group->add_frag(b);
    // The block belongs to the group and not to a single frag, so it shows where the group's
    // blocks end up.
    group->add_logblk(fake_blk(3));
    fx.nug->add_anno(group);
    fx.nug->get_nugget(a)->add_anno(group);
    fx.nug->get_nugget(b)->add_anno(group);

    // Both frags drive fresh, unobserved signals, so no member holds the group back.
    ASSERT_TRUE(fx.cct->can_trim_anno(group));
    ASSERT_TRUE(fx.cct->trim_anno(group));
    // CLIPPED ends with the group's block but without frags. held was never in the group, yet it
    // goes as well because CLIPPED listed it, which brings the circuit down to no frags.
    EXPECT_EQ(clipped->get_num_frags(), 0);
    EXPECT_STREQ(clipped->get_type(), "CLIPPED");
    EXPECT_EQ(clipped->get_root_logblk(), fake_blk(3));
    EXPECT_EQ(fx.cct->get_num_frags(), 0);
    EXPECT_EQ(fx.nug->get_annos()->get_num_annos(), 0);
    EXPECT_CCT_OK(fx.cct);
}

TEST(TrimAnno, AnObservedFragKeepsTheAnnotation) {
    Marks fx;
    MM_SIG* o = fx.sig("o");
    // Only b drives an observed signal. a could go on its own, but a group is trimmed whole or not
    // at all.
    fx.nug->get_nugget(o)->set_redundant(0);
    MM_FRAG* a = fx.frag_between("A", nullptr, fx.sig("a"), MAY_01);
    MM_FRAG* b = fx.frag_between("B", nullptr, o, MAY_01);
    auto* group = new MM_ANNO(static_cast<signed char>(0));
    group->add_frag(a);
    group->add_frag(b);
    fx.nug->add_anno(group);
    EXPECT_FALSE(fx.cct->can_trim_anno(group));
    // A refused trim must leave the circuit untouched, so the decision has to fall before the
    // first frag is removed; both frags are still there afterwards.
    EXPECT_FALSE(fx.cct->trim_anno(group));
    EXPECT_FALSE(fx.cct->trim_implied_anno(group));
    EXPECT_EQ(group->get_num_frags(), 2);
    EXPECT_EQ(fx.cct->get_num_frags(), 2);
}

TEST(TrimImpliedAnno, MarksTheBlocksThenTrims) {
    Marks fx;
    LogicalDesign design;
    // u1 starts with the property at another value and u2 without it. Both must end with the same
    // text, so marking has to overwrite as well as add.
    design.b.prop(design.block("u1")->GetNativeQdmBlock(), "IMPLIED_NOT_CLIPPED", "old");
    MM_FRAG* a = fx.frag_between("A", nullptr, fx.sig("a"), MAY_01);
    auto* anno = new MM_ANNO(a, design.block("u1"));
    anno->add_logblk(design.block("u2"));
    fx.nug->add_anno(anno);
    fx.nug->get_nugget(a)->add_anno(anno);
    ASSERT_TRUE(fx.cct->trim_implied_anno(anno));
    // The blocks belong to the design and not to the circuit, so their properties can still be
    // read once the frag is gone.
    EXPECT_EQ(design.blk_prop("u1", "IMPLIED_NOT_CLIPPED"), "IMPLIED_NOT_CLIPPED");
    EXPECT_EQ(design.blk_prop("u2", "IMPLIED_NOT_CLIPPED"), "IMPLIED_NOT_CLIPPED");
    EXPECT_EQ(fx.cct->get_num_frags(), 0);
}

// One case of the signal table. redundant is the signal's own mark, load adds one reading pin, and
// setup names at most one special condition. The last two fields are read from the design's
// network, which outlives the signal.
struct TRIM_SIG_ROW {
    const char* what;
    MAY may;
    bool redundant;
    bool load;
    const char* setup; // "no_clip", "no_trim", "implied", "phantom" or ""
    bool trimmed;
    const char* clipped;  // the network's CLIPPED afterwards
    const char* stuck_at; // the network's STUCK_AT afterwards
};

void PrintTo(const TRIM_SIG_ROW& row, std::ostream* os) {
    *os << row.what;
}

class TrimSig : public ::testing::TestWithParam<TRIM_SIG_ROW> {};

TEST_P(TrimSig, Table) {
    const TRIM_SIG_ROW& row = GetParam();
    Marks fx;
    LogicalDesign design;
    // Ties the design's network s to the signal of the same name, so that a trim leaves its
    // properties where the test can read them.
    design.bind(fx.nug, "s");
    MM_SIG* s = fx.sig("s");
    set_may(fx, s, row.may);
    MM_SIG_NUGGET* sn = fx.nug->get_nugget(s);
    sn->set_redundant(row.redundant);
    if (row.load)
        fx.connect(fx.in(fx.sim_frag("L", 1, 0), 0), s);
    // Held as a std::string so that the comparisons below compare text and not pointers.
    const std::string setup = row.setup;
    if (setup == "no_clip")
        sn->set_no_clip();
    else if (setup == "no_trim")
        sn->set_no_trim();
    else if (setup == "implied")
        design.b.prop(design.network("s")->GetNativeQdmNetwork(), "IMPLIED_NOT_CLIPPED");
    else if (setup == "phantom")
        fx.connect(fx.in(fx.phantom("P"), 0), s);

    // Asked while s is still in the circuit. A successful trim removes s, so the checks after it
    // go by name and by the network.
    EXPECT_EQ(fx.cct->can_trim_sig(s) != 0, row.trimmed);
    EXPECT_EQ(fx.cct->trim_sig(s), row.trimmed);
    EXPECT_EQ(fx.cct->find_sig_by_name("s") == nullptr, row.trimmed);
    EXPECT_EQ(design.net_prop("s", "CLIPPED"), row.clipped);
    EXPECT_EQ(design.net_prop("s", "STUCK_AT"), row.stuck_at);
}

// An unobserved or floating signal goes even with loads, and its network is marked CLIPPED. An
// observed constant goes only when it has no loads, and its network then records the value,
// STUCK_AT=1 for MAY_1. no_clip, no_trim and a phantom connection each keep a signal that is
// otherwise unobserved, while a network marked as implied not clipped lets the signal go but gets
// no CLIPPED.
INSTANTIATE_TEST_SUITE_P(
    Rows, TrimSig,
    ::testing::Values(
        TRIM_SIG_ROW{"unobserved", MAY_01, true, true, "", true, "CLIPPED", ""},
        TRIM_SIG_ROW{"floating with loads", MAY_Z, false, true, "", true, "CLIPPED", ""},
        TRIM_SIG_ROW{"loadless constant 1", MAY_1, false, false, "", true, "", "STUCK_AT=1"},
        TRIM_SIG_ROW{"loadless constant 0", MAY_0, false, false, "", true, "", "STUCK_AT=0"},
        TRIM_SIG_ROW{"observed constant with loads", MAY_1, false, true, "", false, "", ""},
        TRIM_SIG_ROW{"observed, loadless, any value", MAY_01, false, false, "", false, "", ""},
        TRIM_SIG_ROW{"no_clip", MAY_01, true, true, "no_clip", false, "", ""},
        TRIM_SIG_ROW{"no_trim", MAY_01, true, true, "no_trim", false, "", ""},
        TRIM_SIG_ROW{"unobserved, implied not clipped", MAY_01, true, true, "implied", true, "",
                     ""},
        TRIM_SIG_ROW{"unobserved with a phantom connection", MAY_01, true, false, "phantom", false,
                     "", ""}));

TEST(TrimSig, BufferAnnotationGoesToRemoved) {
    Marks fx;
    MM_SIG* s = fx.sig("s");
    auto* anno = new MM_ANNO(s);
    anno->add_logblk(fake_blk(4));
    fx.nug->add_anno(anno);
    fx.nug->get_nugget(s)->set_anno(anno);
    ASSERT_TRUE(fx.cct->trim_sig(s)); // a fresh signal is unobserved
    // The block of a trimmed signal's annotation goes to REMOVED, not to CLIPPED as for a trimmed
    // frag. REMOVED is left out of the annotation count, which is why that drops to 0.
    MM_ANNO* removed = fx.nug->get_annos()->get_removed_anno();
    EXPECT_EQ(removed->get_root_logblk(), fake_blk(4));
    EXPECT_STREQ(removed->get_type(), "REMOVED");
    EXPECT_EQ(fx.nug->get_annos()->get_num_annos(), 0);
}

TEST(ConstantSig, AddedOnceByName) {
    CctFixture fx;
    MM_SIG* one = fx.cct->add_constant_sig(1, "GLOBAL_LOGIC1");
    MM_SIG* zero = fx.cct->add_constant_sig(0, "GLOBAL_LOGIC0");
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->is_stuck_at_1());
    EXPECT_TRUE(zero->is_stuck_at_0());
    EXPECT_TRUE(one->is_redundant());
    // A name already in use yields null and not the signal that holds it, and the count of 2 shows
    // that nothing was added.
    EXPECT_EQ(fx.cct->add_constant_sig(1, "GLOBAL_LOGIC1"), nullptr);
    EXPECT_EQ(fx.cct->get_num_sigs(), 2);
}

struct MERGE_ROW {
    const char* what;
    MAY from, to;
    const char* setup; // "from_no_clip", "from_driven", "to_driven", "same", "phantom", ""
    bool merged;
};

void PrintTo(const MERGE_ROW& row, std::ostream* os) {
    *os << row.what;
}

class MergeConstantSigs : public ::testing::TestWithParam<MERGE_ROW> {};

TEST_P(MergeConstantSigs, Table) {
    const MERGE_ROW& row = GetParam();
    Marks fx;
    // v1 doubles as the constant: false for MAY_0 gives a signal at 0, true for MAY_1 one at 1.
    // The target is thus a constant signal in each row.
    MM_SIG* to = fx.cct->add_constant_sig(row.to.v1, "to");
    MM_SIG* from = fx.sig("from");
    set_may(fx, from, row.from);
    const std::string setup = row.setup;
    if (setup == "from_no_clip")
        fx.nug->get_nugget(from)->set_no_clip();
    else if (setup == "from_driven")
        fx.frag_between("D", nullptr, from, row.from);
    else if (setup == "to_driven")
        fx.frag_between("D", nullptr, to, row.to);
    else if (setup == "phantom")
        fx.connect(fx.in(fx.phantom("P"), 0), from);
    // For this row from stands on both sides. A merge would remove the very signal that its loads
    // are meant to move to.
    MM_SIG* target = setup == "same" ? from : to;
    MM_FRAG* load = fx.sim_frag("L", 1, 0);
    fx.connect(fx.in(load, 0), from);

    EXPECT_EQ(fx.cct->can_merge_constant_sigs(from, target) != 0, row.merged);
    EXPECT_EQ(fx.cct->merge_constant_sigs(from, target), row.merged);
    EXPECT_EQ(fx.cct->find_sig_by_name("from") == nullptr, row.merged);
    // A merge moves the load pin over, and a refusal leaves it in place. from is compared only
    // after a refusal, when the signal still exists.
    EXPECT_EQ(fx.in(load, 0)->get_sig(), row.merged ? to : from);
}

// The first four rows vary the values: both signals must hold the same constant. The others all
// use 0 on both sides, as the first row does, and differ from it by setup alone, so each shows one
// obstacle that is enough to refuse the merge: no_clip or a phantom connection on from, a driver
// on either signal, or one signal given twice.
INSTANTIATE_TEST_SUITE_P(
    Rows, MergeConstantSigs,
    ::testing::Values(MERGE_ROW{"both 0", MAY_0, MAY_0, "", true},
                      MERGE_ROW{"both 1", MAY_1, MAY_1, "", true},
                      MERGE_ROW{"0 into 1", MAY_0, MAY_1, "", false},
                      MERGE_ROW{"any into 0", MAY_01, MAY_0, "", false},
                      MERGE_ROW{"from no_clip", MAY_0, MAY_0, "from_no_clip", false},
                      MERGE_ROW{"from driven", MAY_0, MAY_0, "from_driven", false},
                      MERGE_ROW{"to driven", MAY_0, MAY_0, "to_driven", false},
                      MERGE_ROW{"into itself", MAY_0, MAY_0, "same", false},
                      MERGE_ROW{"from with a phantom connection", MAY_0, MAY_0, "phantom", false}));

TEST(MergeConstantSigs, CarriesAnnotationTimingAndStuckAt) {
    Marks fx;
    LogicalDesign design;
    design.bind(fx.nug, "from");
    Tmd_Design timing;
    MM_SIG* to = fx.cct->add_constant_sig(0, "to");
    MM_SIG* from = fx.sig("from");
    set_may(fx, from, MAY_0);
    auto* anno = new MM_ANNO(from);
    anno->add_logblk(fake_blk(5));
    fx.nug->add_anno(anno);
    fx.nug->get_nugget(from)->set_anno(anno);
    // from now carries what must not be lost with it: an annotation with a block, a timing
    // reference and a network of its own in the design.
    auto* ref = new MM_TSREF(from);
    timing.attach(timing.newGroup("G"), ref);
    fx.nug->get_nugget(from)->add_tsref(ref);

    ASSERT_TRUE(fx.cct->merge_constant_sigs(from, to));
    // The block goes to the constant annotation, the timing reference moves to the target signal,
    // and the network that was bound to from records the constant it held.
    EXPECT_EQ(fx.nug->get_annos()->get_constant_anno()->get_root_logblk(), fake_blk(5));
    EXPECT_EQ(to->get_num_tsrefs(), 1);
    EXPECT_EQ(design.net_prop("from", "STUCK_AT"), "STUCK_AT=0");
}

// More loads than a 16-bit count holds: every one of them moves.
TEST(MergeConstantSigs, SeventyThousandLoadsAllMove) {
    CctFixture fx;
    MM_SIG* to = fx.cct->add_constant_sig(1, "GLOBAL_LOGIC1");
    MM_SIG* from = fx.cct->add_constant_sig(1, "from");
    // Two frags of 35000 pins make 70000 loads. An unsigned 16-bit count ends at 65535 and would
    // wrap to 4464; one frag alone already exceeds the signed limit of 32767.
    const int per_sink = 35000;
    MM_FRAG* sinks[2];
    for (MM_FRAG*& sink : sinks) {
        sink = fx.frag(sink == sinks[0] ? "s0" : "s1", std::vector<std::string>(per_sink, "I"), {});
        for (int i = 0; i < per_sink; ++i)
            fx.connect(fx.in(sink, i), from);
    }
    ASSERT_EQ(from->get_num_load_pins(), 2 * per_sink);
    ASSERT_TRUE(fx.cct->merge_constant_sigs(from, to));
    EXPECT_EQ(to->get_num_load_pins(), 2 * per_sink);
    // The right count does not show that the pins themselves refer to the new signal, so the last
    // one connected is checked as well.
    EXPECT_EQ(fx.in(sinks[1], per_sink - 1)->get_sig(), to);
}

} // namespace

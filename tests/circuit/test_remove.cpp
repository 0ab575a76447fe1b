// The circuit's general deletes: remove_sig, remove_frag and move_load_pins.
#include <gtest/gtest.h>

#include "basmmanno.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "basmmtsref.h"
#include "basmmwalk.h"
#include "test_nugget.h"
#include "trim_fixture.h"

using ::testing::ExitedWithCode;

namespace {

// Returns a distinct non-null address inside a static array to stand for a logical block. The
// bytes behind it are no such object, so the pointer may be stored and compared but not
// dereferenced, and n must stay within 0 to 7.
Qdh_PrimBlock* blk(int n) {
    static char blocks[8];
    return reinterpret_cast<Qdh_PrimBlock*>(&blocks[n]);
}

// A driver d -> s -> load l, with s bound to the logical network "s".
struct OneNet : SimFixture {
    // The base class is constructed before these members, which is why their initializers can
    // already call sim_frag and sig.
    LogicalDesign design;
    MM_FRAG* d = sim_frag("d", 0, 1);
    MM_FRAG* l = sim_frag("l", 1, 1);
    MM_SIG* s = sig("s");

    OneNet() {
        design.bind(nug, "s");
        connect(out(d), s);
        connect(in(l, 0), s);
    }
};

struct STUCK_ROW {
    const char* what;
    MAY may;
    const char* before; // a STUCK_AT the network already carries: "" none, "int", "text"
    // The property text expected after the removal, such as "STUCK_AT=1", or "" when the network
    // should carry none.
    const char* after;
};

// gtest finds this by argument-dependent lookup and prints the row's label in place of its raw
// bytes.
void PrintTo(const STUCK_ROW& row, std::ostream* os) {
    *os << row.what;
}

class RemoveSigStuckAt : public ::testing::TestWithParam<STUCK_ROW> {};

TEST_P(RemoveSigStuckAt, MarksTheNetworkOfAConstant) {
    const STUCK_ROW& row = GetParam();
    OneNet fx;
    Qdm_PropertyHolder* net = fx.design.network("s")->GetNativeQdmNetwork();
    // Seeding an int in some rows and a text in another checks that an older value is replaced
    // whatever its type. With MAY_01 the seeded 7 has to survive.
    if (std::string(row.before) == "int")
        fx.design.b.prop(net, "STUCK_AT", std::int32_t{7});
    else if (std::string(row.before) == "text")
        fx.design.b.prop(net, "STUCK_AT", "x");
    // The values are set before the removal because the expected mark depends on them: MAY_0 leads
    // to 0 and MAY_1 to 1, while MAY_01 and MAY_Z write nothing.
    set_may(fx, fx.s, row.may);
    // Read the tag now, since s must not be used once remove_sig has run.
    const std::int32_t tag = fx.s->get_tag();

    fx.nug->remove_sig(fx.s);

    EXPECT_EQ(fx.design.net_prop("s", "STUCK_AT"), row.after);
    EXPECT_EQ(fx.cct->find_sig_by_name("s"), nullptr);
    EXPECT_EQ(fx.cct->find_sig_by_tag(tag), nullptr);
    MM_XREF* xref = fx.nug->get_xref_cache()->find_xref("s");
    ASSERT_NE(xref, nullptr); // the record stays, with its network
    EXPECT_EQ(xref->get_sig(), nullptr);
    EXPECT_EQ(xref->get_network(), fx.design.network("s"));
    // Both pins outlive the signal and end up unconnected.
    EXPECT_EQ(fx.out(fx.d)->get_sig(), nullptr);
    EXPECT_EQ(fx.in(fx.l, 0)->get_sig(), nullptr);
    EXPECT_EQ(fx.cct->get_num_sigs(), 0);
    EXPECT_CCT_OK(fx.cct);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RemoveSigStuckAt,
    ::testing::Values(STUCK_ROW{"stuck at 0", MAY_0, "", "STUCK_AT=0"},
                      STUCK_ROW{"stuck at 1", MAY_1, "", "STUCK_AT=1"},
                      STUCK_ROW{"either value", MAY_01, "", ""},
                      STUCK_ROW{"floating", MAY_Z, "", ""},
                      STUCK_ROW{"stuck at 1 over an int", MAY_1, "int", "STUCK_AT=1"},
                      STUCK_ROW{"stuck at 0 over a text", MAY_0, "text", "STUCK_AT=0"},
                      STUCK_ROW{"not constant keeps the old", MAY_01, "int", "STUCK_AT=7"}));

// Nothing binds b to a logical network here, so its constant value has nowhere to be recorded and
// the removal must still succeed. Taking the middle one of three signals also checks that lookups
// of its neighbours survive.
TEST(RemoveSig, WithoutNetworkLeavesNoMarkAndOtherSignalsStayFound) {
    SimFixture fx;
    MM_SIG* a = fx.sig("a");
    MM_SIG* b = fx.sig("b");
    MM_SIG* c = fx.sig("c");
    set_may(fx, b, MAY_1);
    fx.nug->remove_sig(b);
    EXPECT_EQ(fx.cct->find_sig_by_name("a"), a);
    EXPECT_EQ(fx.cct->find_sig_by_name("c"), c);
    EXPECT_EQ(fx.cct->get_num_sigs(), 2);
    // A new signal takes a fresh tag, and the old name may be taken again.
    MM_SIG* again = fx.sig("b");
    // Three signals were created before this one, so the next tag is 4; the tag b gave up is not
    // handed out again.
    EXPECT_EQ(again->get_tag(), 4);
    EXPECT_CCT_OK(fx.cct);
}

TEST(RemoveSig, TrimsTheTimingReferencesOfItsPins) {
    OneNet fx;
    Tmd_Design timing;
    Tmd_BaseObj* group = timing.newGroup("G");
    // Covers one driving and one loading pin, so that references are trimmed on both sides of the
    // signal.
    for (MM_PIN* pin : {fx.out(fx.d), fx.in(fx.l, 0)}) {
        auto* ref = new MM_TSREF(pin);
        timing.attach(group, ref);
        fx.nug->get_nugget(pin)->add_tsref(ref);
    }
    fx.nug->remove_sig(fx.s);
    EXPECT_EQ(fx.out(fx.d)->get_num_tsrefs(), 0);
    EXPECT_EQ(fx.in(fx.l, 0)->get_num_tsrefs(), 0);
}

// The buffer/inverter annotation of a removed signal no longer names it.
TEST(RemoveSig, UnbindsItsBufferAnnotation) {
    SimFixture fx;
    MM_SIG* s = fx.sig("s");
    auto* anno = new MM_ANNO(s);
    fx.nug->add_anno(anno);
    // The link runs both ways: the annotation was built with s, and the nugget of s now holds the
    // annotation. The annotation is still read after the removal, so a pointer left in it would
    // dangle.
    fx.nug->get_nugget(s)->set_anno(anno);
    fx.nug->remove_sig(s);
    EXPECT_EQ(anno->get_bufinv_sig(), nullptr);
}

// A signal on the pulled list that is removed before the drain: the drain must not see it.
TEST(RemoveSig, PulledSignalLeavesTheListFirst) {
    SimFixture fx;
    MM_SIG* s = fx.sig("s");
    MM_FRAG* tri = fx.driver("tri", MAY{false, true, true});
    MM_FRAG* pull = fx.driver("pull", MAY{false, true, false}, 0, 1);
    fx.set_out(tri, MAY{false, true, true});
    fx.set_out(pull, MAY{false, true, false});
    fx.connect(fx.out(tri), s);
    fx.connect(fx.out(pull), s);
    fx.nug->deduce_sig_forward(s, 0);
    // Without this check the test could pass without s having been on the list at all.
    ASSERT_TRUE(fx.is_pulled(s));
    fx.nug->remove_sig(s);
    // The list is reached through the class and not through this fixture's nugget, so an entry
    // left behind would not be tied to the fixture's own data.
    EXPECT_EQ(MM_CCT_NUGGET::get_pulled_sigs()->get_num_live(), 0);
    // No expectation follows: the drain only has to finish without touching the removed signal.
    fx.nug->simulate_pulled();
}

// EXPECT_EXIT runs each block in a child process, so the fixture is built inside the block and the
// exit does not end the test program. The message is matched as a pattern against the child's
// error output.
TEST(RemoveSig, Fatals) {
    EXPECT_EXIT(
        {
            CctFixture fx;
            MM_SIG* s = fx.sig("s");
            fx.nug->get_nugget(s)->set_xref(nullptr);
            fx.nug->remove_sig(s);
        },
        ExitedWithCode(3), "remove_sig has NULL xref.\n");
    // The load pin belongs to a phantom frag and is still connected when the signal is removed,
    // which is fatal.
    EXPECT_EXIT(
        {
            CctFixture fx;
            MM_SIG* s = fx.sig("s");
            fx.connect(fx.in(fx.phantom("P"), 0), s);
            fx.nug->remove_sig(s);
        },
        ExitedWithCode(3), "sig s still has phantom connections.\n");
}

// F is a buffer in a group with G; both hang between a and b.
struct GroupOfTwo : SimFixture {
    MM_SIG* a = sig("a");
    MM_SIG* b = sig("b");
    MM_FRAG* f = sim_frag("F", 1, 1, SimMode::Buf);
    MM_FRAG* g = sim_frag("G", 1, 1, SimMode::Buf);
    // The cast selects the constructor taking a signed char. A bare 0 would convert equally well
    // to a pointer, the kind of argument used for a signal's annotation, and make the call
    // ambiguous.
    MM_ANNO* group = new MM_ANNO(static_cast<signed char>(0));

    GroupOfTwo() {
        for (MM_FRAG* x : {f, g}) {
            connect(in(x, 0), a);
            connect(out(x), b);
            // Membership is recorded on both sides, in the annotation and in the frag's nugget, so
            // removing a frag has two links to deal with.
            group->add_frag(x);
            nug->get_nugget(x)->add_anno(group);
            nug->simulate_frag(x);
        }
        group->add_logblk(blk(0));
        nug->add_anno(group);
        // Set after the loop, so simulate_frag cannot overwrite these values. They disagree on
        // purpose: a buffer fed by 01 would not give a plain 1, so a new simulation of b would
        // show up as changed flags.
        set_may(*this, a, MAY_01);
        set_may(*this, b, MAY_1);
    }
};

TEST(RemoveFrag, KeepsItsSignalsAndLeavesItsAnnotationAndTheBufferList) {
    GroupOfTwo fx;
    ASSERT_EQ(fx.cct->get_num_bufinvs(), 2);
    MM_SIG* named_f = fx.sig("F"); // shares the frag's name record
    const std::int32_t tag = fx.f->get_tag();

    fx.nug->remove_frag(fx.f);

    EXPECT_EQ(fx.cct->find_frag_by_tag(tag), nullptr);
    EXPECT_EQ(fx.cct->find_frag_by_name("F"), nullptr);
    // Frag and signal share one name record, so the removal may clear only the frag's half of it.
    EXPECT_EQ(fx.cct->find_sig_by_name("F"), named_f);
    EXPECT_EQ(fx.cct->get_num_frags(), 1);
    EXPECT_EQ(fx.cct->get_num_bufinvs(), 1);
    EXPECT_EQ(fx.group->get_single_frag(), fx.g);
    EXPECT_EQ(fx.group->get_num_logblks(), 1);
    // The signals stay, with the values they had: nothing is re-simulated.
    EXPECT_EQ(fx.a->get_num_load_pins(), 1);
    EXPECT_EQ(fx.b->get_num_drive_pins(), 1);
    EXPECT_EQ(SimFixture::flags(fx.a), "01");
    EXPECT_EQ(SimFixture::flags(fx.b), "1");
    EXPECT_CCT_OK(fx.cct);

    fx.nug->remove_frag(fx.g);
    EXPECT_EQ(fx.cct->get_num_bufinvs(), 0);
    // The annotation outlives its last member and is left empty.
    EXPECT_EQ(fx.group->get_num_frags(), 0);
    EXPECT_EQ(fx.cct->get_num_frags(), 0);
    EXPECT_CCT_OK(fx.cct);
}

TEST(RemoveFrag, Fatals) {
    EXPECT_EXIT(
        {
            CctFixture fx;
            fx.nug->remove_frag(fx.phantom("P"));
        },
        ExitedWithCode(3), "remove_frag P should not be a phantom.\n");
    // This frag is created straight from a nugget and has no xref, which remove_frag treats as
    // fatal.
    EXPECT_EXIT(
        {
            CctFixture fx;
            MM_FRAG* f = fx.nug->create_frag(new TEST_NUGGET("RULE", {"I0"}, {"O"}));
            fx.nug->remove_frag(f);
        },
        ExitedWithCode(3), "remove_frag frag has NULL xref.\n");
}

TEST(MoveLoadPins, MovesTheFirstPinsInOrder) {
    CctFixture fx;
    MM_SIG* from = fx.sig("from");
    MM_SIG* to = fx.sig("to");
    MM_FRAG* f[4];
    for (int i = 0; i < 4; ++i) {
        f[i] = fx.frag(("f" + std::to_string(i)).c_str(), {"I0"}, {});
        fx.connect(fx.in(f[i], 0), from);
    }
    // The count limits the move: of f0 to f3, the pins of f0 and f1 go and the other two stay on
    // from.
    fx.nug->move_load_pins(from, to, 2);
    EXPECT_EQ(fx.in(f[0], 0)->get_sig(), to);
    EXPECT_EQ(fx.in(f[1], 0)->get_sig(), to);
    EXPECT_EQ(fx.in(f[2], 0)->get_sig(), from);
    // A count above the number of loads left moves what there is: 10 is asked for and two pins go.
    // They land behind the two moved earlier, so the original order is kept.
    fx.nug->move_load_pins(from, to, 10);
    EXPECT_EQ(from->get_num_load_pins(), 0);
    EXPECT_EQ(mm_collect(mm_load_pins(to)), (std::vector<MM_PIN*>{fx.in(f[0], 0), fx.in(f[1], 0),
                                                                  fx.in(f[2], 0), fx.in(f[3], 0)}));
    EXPECT_CCT_OK(fx.cct);
}

} // namespace

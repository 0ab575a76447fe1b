// The physical view of a circuit: frag blocks, group blocks with their ports and
// names, trashcans, and the correlation of blocks and pins with the logical view.
// Each test installs the logical view's tag manager, so each runs in its own process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basmmnug.h"
#include "basmmphys.h"
#include "phys_fixture.h"
#include "test_nugget.h"

using ::testing::ExitedWithCode;

namespace {

constexpr int BUF = Qdh_PrimBlock::PRIM_BUF;
constexpr int AND = Qdh_PrimBlock::PRIM_AND;

// The logical pins of a correlation pin, with "!" before an inverted one.
std::vector<std::string> members(Qdh_MapCorr* corr, Qdm_Pin* phys_pin) {
    std::vector<std::string> out;
    Qdh_MapCorrPin* cp = corr->GetCorrPin(phys_pin);
    if (!cp)
        return out;
    for (const Qdh_MapCorrPin::Member& m : cp->members())
        out.push_back((m.inverted ? "!" : "") + std::string(m.pin->GetBlock()->GetName()) + "." +
                      m.pin->GetName());
    return out;
}

} // namespace

// A chain a -> u1 -> m -> u2 -> z: frag blocks under the root, their pins named
// after the library pins, one physical signal per circuit signal at the root.
TEST(PhysBlocks, FragBlocksAndSignalsAtTheRoot) {
    PhysFixture t;
    Qdm_Block* l1 = t.b.prim(t.top, "l1", BUF, 1);
    Qdm_Block* l2 = t.b.prim(t.top, "l2", BUF, 1);
    t.ready();
    MM_FRAG* u1 = t.frag("u1", {"I0"}, {"O"});
    MM_FRAG* u2 = t.frag("u2", {"I0"}, {"O"});
    t.net("a", {t.in(u1)});
    t.net("m", {t.out(u1), t.in(u2)});
    t.net("z", {t.out(u2)});
    t.nug->write_qdm(t.anno(u1, l1));
    t.nug->write_qdm(t.anno(u2, l2));

    ASSERT_EQ(names_of(t.root->blocks()), (std::vector<std::string>{"u1", "u2"}));
    EXPECT_EQ(names_of(t.root->signals()), (std::vector<std::string>{"a", "m", "z"}));
    Qdm_Block* b1 = t.root->blocks()[0];
    Qdm_Block* b2 = t.root->blocks()[1];
    EXPECT_EQ(names_of(b1->pins()), (std::vector<std::string>{"I0", "O"}));
    EXPECT_EQ(b1->GetPin(1)->GetDirection(), Qdm_Pin::PIN_OUTPUT);
    EXPECT_EQ(b1->GetPin(1)->GetSignal(), b2->GetPin(0)->GetSignal());
    EXPECT_EQ(t.corr->GetCorrBlock(b1)->members(), std::vector<Qdm_Block*>{l1});
    EXPECT_EQ(t.corr->GetCorrBlock(b2)->members(), std::vector<Qdm_Block*>{l2});
}

// A frag pin on no signal still gets its physical pin and its marks; only the signal is missing.
TEST(PhysBlocks, UnconnectedPinKeepsItsPinAndProperties) {
    PhysFixture t;
    t.ready();
    MM_FRAG* u = t.frag("u", {"I0", "I1"}, {"O"});
    t.net("a", {t.in(u, 0)});
    t.invert(t.in(u, 1));
    t.lock(t.in(u, 1), "B3");
    Qdm_Block* blk = t.nug->create_frag_physblk(u, t.root);
    Qdm_Pin* loose = blk->GetPinByIName("I1");
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->GetSignal(), nullptr);
    EXPECT_TRUE(has_prop(loose, "INVERTED"));
    EXPECT_STREQ(loose->GetPropertyByName("PINTARGET")->GetStringValue(), "B3");
    EXPECT_EQ(blk->GetPinByIName("O")->GetSignal(), nullptr);
}

// A library pin that is both an input and an output of the frag: the halves must agree.
struct BidiCase {
    bool in_inverted;
    bool out_inverted;
    bool fatal;
    bool inverted;
};

class PhysBidiPin : public ::testing::TestWithParam<BidiCase> {};

// A frag kind whose one library pin "IO" is its input and its output.
class BIDI_NUGGET : public TEST_NUGGET {
public:
    BIDI_NUGGET() : TEST_NUGGET("BIDI", {"IO"}, {"IO"}) {}
    unsigned short get_num_lnm_pins() override { return 1; }
    Qdm_Pin::PIN_DIRECTION get_lnm_pintype(unsigned short) override { return Qdm_Pin::PIN_BIDIR; }
    unsigned short get_out_pin_lnm_pinidx(unsigned short) override { return 0; }
};

TEST_P(PhysBidiPin, HalvesAgreeOrTheRunStops) {
    const BidiCase& k = GetParam();
    PhysFixture t;
    t.ready();
    MM_FRAG* f = t.nug->create_frag(new BIDI_NUGGET);
    t.c.name_frag(f, "pad");
    t.nug->add_frag(f);
    if (k.in_inverted)
        t.invert(t.in(f));
    if (k.out_inverted)
        t.invert(t.out(f));
    if (k.fatal) {
        EXPECT_EXIT(t.nug->create_frag_physblk(f, t.root), ExitedWithCode(3),
                    "bi-directional pin with conflicting inversion.");
        return;
    }
    Qdm_Block* blk = t.nug->create_frag_physblk(f, t.root);
    ASSERT_EQ(blk->GetNumPins(), 1);
    EXPECT_EQ(has_prop(blk->GetPin(0), "INVERTED"), k.inverted);
    EXPECT_EQ(blk->GetPin(0)->GetNumProperties(), k.inverted ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Halves, PhysBidiPin,
                         ::testing::Values(BidiCase{false, false, false, false},
                                           BidiCase{false, true, true, false},
                                           BidiCase{true, false, true, false},
                                           BidiCase{true, true, false, true}));

// Trashcans: one per type, made on first use with NOT_PHYS; the type is matched
// without regard to case. An empty annotation of another type is not supported.
TEST(PhysTrashcans, FiledByTypeWithoutRegardToCase) {
    PhysFixture t;
    Qdm_Block* k1 = t.b.prim(t.top, "k1", BUF, 1);
    Qdm_Block* k2 = t.b.prim(t.top, "k2", BUF, 1);
    Qdm_Block* k3 = t.b.prim(t.top, "k3", BUF, 1);
    t.ready();
    t.nug->get_annos()->get_clipped_anno()->add_logblk(t.client(k1));
    auto* lower = new MM_ANNO(static_cast<signed char>(0));
    lower->set_type("clipped");
    lower->add_logblk(t.client(k2));
    t.nug->add_anno(lower);
    t.nug->get_annos()->get_removed_anno()->add_logblk(t.client(k3));

    t.nug->write_qdm(t.nug->get_annos()->get_clipped_anno());
    t.nug->write_qdm(lower);
    t.nug->write_qdm(t.nug->get_annos()->get_removed_anno());

    Qdh_MapCorrBlock* clipped = t.corr->GetCorrTrashcan(Qdh_MapCorrBlock::CLIPPED);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->members(), (std::vector<Qdm_Block*>{k1, k2}));
    EXPECT_TRUE(has_prop(clipped->GetParent(), "NOT_PHYS"));
    EXPECT_EQ(t.corr->GetCorrTrashcan(Qdh_MapCorrBlock::CONSTANT), nullptr);
    EXPECT_EQ(t.corr->GetCorrTrashcan(Qdh_MapCorrBlock::REMOVED)->members(),
              std::vector<Qdm_Block*>{k3});
}

TEST(PhysTrashcans, OtherEmptyAnnotationsAreFatal) {
    PhysFixture t;
    t.ready();
    MM_FRAG* u = t.frag("u");
    MM_ANNO* empty_default = t.anno(u);
    empty_default->remove_frag(u);
    EXPECT_EXIT(t.nug->write_qdm(empty_default), ExitedWithCode(3),
                "NOT_PHYS correlation not supported!");
    auto* bufinv = new MM_ANNO(t.sig("s"));
    t.nug->add_anno(bufinv);
    EXPECT_EXIT(t.nug->write_qdm(bufinv), ExitedWithCode(3), "sig_anno correlation not supported!");
    EXPECT_EXIT(set_correlation(t.root, bufinv, t.view, t.phys), ExitedWithCode(3),
                "multiple active correlations on same pair of views not supported.");
}

// A group of two frags g1 -> g2 fed by x and driving y, with an inner signal n:
// the ports and their order, the signal levels and the group's properties.
TEST(PhysGroups, PortsSignalLevelsAndProperties) {
    PhysFixture t;
    t.ready();
    MM_FRAG* src = t.frag("src", {}, {"O"});
    MM_FRAG* g1 = t.frag("g1", {"I0"}, {"O"});
    MM_FRAG* g2 = t.frag("g2", {"I0"}, {"O", "Q"});
    MM_FRAG* g3 = t.frag("g3", {"I0", "I1"}, {"O"});
    t.net("x", {t.out(src), t.in(g1)});
    t.net("n", {t.out(g1), t.in(g2)});
    MM_SIG* keep = t.net("k", {t.out(g2, 1), t.in(g3, 0), t.in(g3, 1)});
    t.no_clip(keep);
    t.net("y", {t.out(g2)});
    t.net("w", {t.out(g3)});
    t.no_clip(t.nug->find_sig_by_name("w"));
    t.nug->write_qdm(t.anno(src));
    t.nug->write_qdm(t.group({g1, g2, g3}, "GROUP_REP"));

    ASSERT_EQ(names_of(t.root->blocks()), (std::vector<std::string>{"src", "physical_group_w_0"}));
    Qdm_Block* grp = t.root->blocks()[1];
    EXPECT_STREQ(grp->GetPropertyByName("TYPE")->GetStringValue(), "GROUP");
    EXPECT_TRUE(has_prop(grp, "TRANSPARENT"));
    ASSERT_TRUE(has_prop(grp, "GROUPTYPE"));
    EXPECT_STREQ(grp->GetPropertyByName("GROUPTYPE")->GetStringAt(0), "REPLICATION");
    // x enters; y has no load, so it is no port; k and w stay inside but may not be
    // clipped: k (driven and loaded inside) is two-way, w an output.
    EXPECT_EQ(names_of(grp->pins()), (std::vector<std::string>{"x", "w", "k"}));
    const Qdm_Pin::PIN_DIRECTION dirs[] = {Qdm_Pin::PIN_INPUT, Qdm_Pin::PIN_OUTPUT,
                                           Qdm_Pin::PIN_BIDIR};
    for (int i = 0; i < 3; ++i) {
        Qdm_Pin* port = grp->GetPin(i);
        EXPECT_EQ(port->GetDirection(), dirs[i]);
        EXPECT_EQ(port->GetSignal()->GetBlock(), t.root);
        EXPECT_EQ(port->GetChildSignal()->GetBlock(), grp);
        EXPECT_STREQ(port->GetChildSignal()->GetName(), port->GetName());
    }
    EXPECT_EQ(names_of(t.root->signals()), (std::vector<std::string>{"x", "w", "k"}));
    EXPECT_EQ(names_of(grp->signals()), (std::vector<std::string>{"x", "w", "k", "n", "y"}));
    EXPECT_EQ(names_of(grp->blocks()), (std::vector<std::string>{"g1", "g2", "g3"}));
    // The frag block inside meets the port's inner signal.
    EXPECT_EQ(grp->blocks()[0]->GetPinByIName("I0")->GetSignal(), grp->GetPin(0)->GetChildSignal());
}

// Group names: a first output port with exactly one driver names the group; the
// counter starts at 0, counts every group and runs on across circuits. GROUPTYPE
// only for the type spelt exactly "GROUP_REP".
TEST(PhysGroups, NamesFollowTheCounterAcrossCircuits) {
    PhysFixture t;
    t.ready();
    auto make_group = [&](PhysFixture& f, const char* tag, int drivers, const char* type) {
        std::string s = tag;
        MM_FRAG* g = f.frag(("g" + s).c_str(), {"I0"}, {"O"});
        MM_FRAG* load = f.frag(("l" + s).c_str(), {"I0"}, {"O"});
        MM_SIG* o = f.net(("o" + s).c_str(), {f.out(g), f.in(load)});
        for (int i = 1; i < drivers; ++i) {
            MM_FRAG* other = f.frag(("d" + s + std::to_string(i)).c_str(), {}, {"O"});
            f.c.connect(f.out(other), o);
        }
        f.nug->write_qdm(f.group({g}, type));
        return f.root->blocks().back();
    };
    Qdm_Block* named = make_group(t, "1", 1, "GROUP");
    Qdm_Block* two_drivers = make_group(t, "2", 2, "group_rep");
    Qdm_Block* bufinv = make_group(t, "3", 1, "BUFINV");
    EXPECT_STREQ(named->GetName(), "physical_group_o1_0");
    EXPECT_STREQ(two_drivers->GetName(), "physical_group_1");
    EXPECT_STREQ(bufinv->GetName(), "physical_group_o3_2");
    for (Qdm_Block* g : {named, two_drivers, bufinv})
        EXPECT_FALSE(has_prop(g, "GROUPTYPE")) << g->GetName();
    // A base name that names something in the circuit skips a counter value.
    t.sig("physical_group_o5");
    EXPECT_STREQ(make_group(t, "5", 1, "GROUP")->GetName(), "physical_group_o5_4");

    // A second circuit in the same process.
    PhysFixture u;
    u.ready(false);
    Qdm_Block* rep = make_group(u, "4", 1, "GROUP_REP");
    EXPECT_STREQ(rep->GetName(), "physical_group_o4_5");
    EXPECT_TRUE(has_prop(rep, "GROUPTYPE"));
}

// ---- pin correlation

// Two frags on one logical AND gate's pins: the first claim of a logical pin wins,
// with its inversion; references without a signal, to an unknown block or to a pin
// the block lacks correlate nothing.
TEST(PhysCorrelation, FirstClaimWins) {
    PhysFixture t;
    Qdm_Block* and2 = t.b.prim(t.top, "and2", AND, 2);
    t.ready();
    MM_FRAG* f1 = t.frag("f1", {"I0", "I1"}, {"O"});
    MM_FRAG* f2 = t.frag("f2", {"I0", "I1"}, {"O"});
    t.net("a", {t.in(f1, 0), t.in(f2, 0)});
    t.net("z", {t.out(f1)});
    t.ref(t.in(f1, 0), PhysFixture::tag(and2), 0, true);
    t.ref(t.in(f1, 0), 9999, 0);                   // no such block
    t.ref(t.in(f1, 0), PhysFixture::tag(and2), 7); // no such pin
    t.ref(t.in(f2, 0), PhysFixture::tag(and2), 0); // claimed already
    t.ref(t.in(f2, 0), PhysFixture::tag(and2), 1);
    t.ref(t.in(f1, 1), PhysFixture::tag(and2), 2); // pin without a signal
    t.ref(t.out(f1), PhysFixture::tag(and2), 2, true);
    t.nug->write_qdm(t.anno(f1, and2));
    t.nug->write_qdm(t.anno(f2));

    Qdm_Block* b1 = t.root->blocks()[0];
    Qdm_Block* b2 = t.root->blocks()[1];
    EXPECT_EQ(members(t.corr, b1->GetPin(0)), std::vector<std::string>{"!and2.I0"});
    EXPECT_EQ(t.corr->GetCorrPin(b1->GetPin(1)), nullptr);
    EXPECT_EQ(members(t.corr, b1->GetPin(2)), std::vector<std::string>{"!and2.O"});
    EXPECT_EQ(members(t.corr, b2->GetPin(0)), std::vector<std::string>{"and2.I1"});
}

// In a group only port signals correlate, on the port pin; frag pins on one port
// share its correlation pin.
TEST(PhysCorrelation, GroupPortsShareOneCorrelationPin) {
    PhysFixture t;
    Qdm_Block* l1 = t.b.prim(t.top, "l1", BUF, 1);
    Qdm_Block* l2 = t.b.prim(t.top, "l2", BUF, 1);
    t.ready();
    MM_FRAG* src = t.frag("src", {}, {"O"});
    MM_FRAG* r1 = t.frag("r1", {"I0"}, {"O"});
    MM_FRAG* r2 = t.frag("r2", {"I0", "I1"}, {"O"});
    MM_FRAG* sink = t.frag("sink", {"I0"}, {"O"});
    t.net("x", {t.out(src), t.in(r1), t.in(r2, 0)});
    t.net("y", {t.out(r1), t.in(r2, 1)});
    t.net("z", {t.out(r2), t.in(sink)});
    t.ref(t.in(r1), PhysFixture::tag(l1), 0);
    t.ref(t.in(r2, 0), PhysFixture::tag(l2), 0, true);
    t.ref(t.out(r1), PhysFixture::tag(l1), 1); // y stays inside
    t.ref(t.out(r2), PhysFixture::tag(l2), 1);
    t.nug->write_qdm(t.anno(src));
    t.nug->write_qdm(t.anno(sink));
    t.nug->write_qdm(t.group({r1, r2}));

    Qdm_Block* grp = t.root->blocks()[2];
    ASSERT_EQ(names_of(grp->pins()), (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(members(t.corr, grp->GetPin(0)), (std::vector<std::string>{"l1.I0", "!l2.I0"}));
    EXPECT_EQ(members(t.corr, grp->GetPin(1)), std::vector<std::string>{"l2.O"});
    for (Qdm_Block* inner : grp->blocks())
        for (Qdm_Pin* p : inner->pins())
            EXPECT_EQ(t.corr->GetCorrPin(p), nullptr) << inner->GetName() << "." << p->GetName();
}

// A frag pin whose signal left the group without a port: fatal, even without references.
TEST(PhysCorrelation, MissingPortIsFatal) {
    PhysFixture t;
    t.ready();
    MM_FRAG* f = t.frag("f", {"I0"}, {"O"});
    MM_FRAG* g = t.frag("g", {"I0"}, {"O"});
    t.net("s", {t.out(f), t.in(g)});
    t.nug->write_qdm(t.anno(f));
    Qdm_Block* grp = t.nug->create_group_physblk(t.group({g}));
    t.nug->create_frag_physblk(g, grp);
    Qdm_Block* other = Qdm_Block::NewBlock("other", t.root, 0, true, true);
    EXPECT_EXIT(t.nug->connect_to_group_mapsig(t.in(g), other), ExitedWithCode(3),
                "couldn't find pin connected to physsig s.");
}

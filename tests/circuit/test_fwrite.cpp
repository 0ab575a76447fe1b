// What the factory writes on frag blocks, physical pins and physical networks: the
// frag's identity and marks, pin locks, constant values, priorities and routing
// properties, and the switches that add checkpoint properties.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmruler.h"
#include "model_fixture.h"
#include "modular_fixture.h"
#include "pc/pc_constraint.h"
#include "pc/pc_loc.h"
#include "phys_fixture.h"
#include "port/port_msg.h"

using ::testing::ExitedWithCode;

namespace {

// Names and values of an object's properties, in order: "NAME" for a presence
// property, "NAME=text" or "NAME=number" for the others.
std::vector<std::string> props_of(const Qdm_PropertyHolder* holder) {
    std::vector<std::string> out;
    Qdm_PropertyItr it = holder->GetPropertyItr();
    while (Qdm_Property* p = it.Next()) {
        std::string item = p->GetName();
        switch (p->GetPropertyType()) {
        case Qdm_Property::QDM_PROPERTY_STRING:
            item += std::string("=") + p->GetStringValue();
            break;
        case Qdm_Property::QDM_PROPERTY_INT32:
            item += "=" + std::to_string(p->GetInt32Value());
            break;
        default:
            break;
        }
        out.push_back(item);
    }
    return out;
}

using Props = std::vector<std::string>;

// A physical block with one pin, and a physical network, to write on.
struct Target {
    explicit Target(PhysFixture& t)
        : blk(Qdm_Block::NewBlock("b", t.root, 0, true, true)),
          pin(Qdm_Pin::NewPin("I0", Qdm_Pin::PIN_INPUT, blk, true, true)),
          net(Qdm_Signal::NewSignal("s", t.root, true, true)->GetNetwork()) {}
    Qdm_Block* blk;
    Qdm_Pin* pin;
    Qdm_Network* net;
};

} // namespace

// ---- frag blocks

TEST(FactoryWrite, FragIdentityAndMarks) {
    PhysFixture t;
    t.ready();
    Target to(t);
    MM_FRAG* f = t.frag("f");
    f->set_pm_type("PMX");
    f->set_was_guided();
    f->set_config("CFG");
    f->set_iob_in();
    f->set_iob_out();
    f->set_locked_pins();
    auto* pack = new PC_CONSTRAINT; // the frag's
    pack->setLoc(new PC_LOC("P12", 1));
    pack->setRloc(PC_RLOC::createRloc("R1C2"));
    pack->setXBlkname("X");
    pack->setMacroname("M");
    f->set_pack_constraint(pack);
    t.c.factory->write_frag_info(f, to.blk);
    t.c.factory->write_frag_constraints(f, to.blk);
    EXPECT_EQ(props_of(to.blk),
              (Props{"TYPE=PMX", "WAS_GUIDED", "FRAG_CONFIG=CFG", "IOTYPE=OUT", "HLOC=P12",
                     "RLOC=R1C2", "QBLKNM=X", "MACRONAME=M", "LOCK_PINS"}));

    // The checkpoint export also names the model when it is not the personality type.
    setenv("VOR_MAP_LNM_CHECKPOINT", "", 1);
    Qdm_Block* again = Qdm_Block::NewBlock("again", t.root, 0, true, true);
    t.c.factory->write_frag_info(f, again);
    EXPECT_EQ(props_of(again)[1], "MODEL=TEST");
}

// A look-up table is written as its model type and function only.
TEST(FactoryWrite, LutGetsTypeAndConfigOnly) {
    PhysFixture t;
    t.ready();
    setenv("VOR_MAP_LNM_CHECKPOINT", "", 1);
    Target to(t);
    MM_FRAG* lut = MM_CCT::create_lut_frag(2, "(<0>*<1>)");
    t.nug->add_frag(lut, "lut");
    lut->set_was_guided();
    t.c.factory->write_frag_info(lut, to.blk);
    EXPECT_EQ(props_of(to.blk),
              (Props{"TYPE=LUT", "WAS_GUIDED", std::string("FRAG_CONFIG=") + lut->get_config()}));
}

// ---- pins

struct LockCase {
    const char* lock;
    Props props;
};

class FactoryWriteLock : public ::testing::TestWithParam<LockCase> {};

// "FAST" anywhere in a lock marks the pin and drops the lock's first four characters.
TEST_P(FactoryWriteLock, FastAndPinTarget) {
    PhysFixture t;
    t.ready();
    Target to(t);
    MM_FRAG* f = t.frag("f");
    t.lock(t.in(f), GetParam().lock);
    t.c.factory->write_pin_constraints(t.in(f), to.pin);
    EXPECT_EQ(props_of(to.pin), GetParam().props);
}

INSTANTIATE_TEST_SUITE_P(Locks, FactoryWriteLock,
                         ::testing::Values(LockCase{"FAST", {"FAST"}},
                                           LockCase{"FASTP12", {"FAST", "PINTARGET=P12"}},
                                           LockCase{"FAST,P12", {"FAST", "PINTARGET=,P12"}},
                                           LockCase{"P12", {"PINTARGET=P12"}},
                                           LockCase{"P1FAST", {"FAST", "PINTARGET=ST"}}));

TEST(FactoryWrite, PinMarksOnlyAtCheckpoints) {
    PhysFixture t;
    t.ready();
    Target to(t);
    MM_FRAG* f = t.frag("f");
    MM_PIN_NUGGET* pn = t.nug->get_nugget(t.in(f));
    pn->set_no_toggle(1);
    pn->set_no_push_bufinv(1);
    pn->set_no_collapse_lut(1);
    t.c.factory->write_pin_info(t.in(f), to.pin);
    EXPECT_EQ(props_of(to.pin), Props{});
    setenv("VOR_MAP_LNM_CHECKPOINT", "", 1);
    t.c.factory->write_pin_info(t.in(f), to.pin);
    EXPECT_EQ(props_of(to.pin), (Props{"NO_TOGGLE", "NO_PUSH_BUFINV", "NO_COLLAPSE"}));
}

// ---- networks

// Constant signals: POWER only without a driver, STUCK_AT on the logical network either way.
TEST(FactoryWrite, ConstantSignals) {
    PhysFixture t;
    Qdm_Signal* l1 = t.b.signal(t.top, "l1");
    Qdm_Signal* l0 = t.b.signal(t.top, "l0");
    t.ready();
    Target undriven(t);
    Target driven(t);
    MM_SIG* one = t.sig("one");
    t.logical(one, l1->GetNetwork());
    MM_SIG* zero = t.net("zero", {t.out(t.frag("drv"))});
    t.logical(zero, l0->GetNetwork());
    auto set_value = [&](MM_SIG* s, Val v) {
        MM_SIG_NUGGET* n = t.nug->get_nugget(s);
        n->set_never_0(v == Val::V1);
        n->set_never_1(v == Val::V0);
        n->set_never_Z(true);
    };
    set_value(one, Val::V1);
    set_value(zero, Val::V0);
    t.c.factory->write_sig_info(one, undriven.net);
    t.c.factory->write_sig_info(zero, driven.net);
    EXPECT_EQ(props_of(undriven.net), Props{"POWER=1"});
    EXPECT_EQ(props_of(driven.net), Props{});
    EXPECT_EQ(props_of(l1->GetNetwork()), Props{"STUCK_AT=1"});
    EXPECT_EQ(props_of(l0->GetNetwork()), Props{"STUCK_AT=0"});

    setenv("VOR_MAP_LNM_CHECKPOINT", "", 1);
    t.c.factory->write_sig_info(zero, driven.net);
    EXPECT_EQ(props_of(driven.net),
              Props{"LOG_NET_TAG=" + std::to_string(Qdh_TagManager::GetTag(l0->GetNetwork()))});
}

struct PriCase {
    std::int32_t pri;
    std::int32_t written;
    const char* warning; // null: none
};

class FactoryWritePri : public ::testing::TestWithParam<PriCase> {};

TEST_P(FactoryWritePri, ClampedWithOneWarning) {
    const PriCase& k = GetParam();
    PhysFixture t;
    Qdm_Signal* ls = t.b.signal(t.top, "ls");
    t.b.prop(ls->GetNetwork(), "PRI", k.pri);
    t.ready();
    Target to(t);
    MM_SIG* s = t.sig("s");
    t.logical(s, ls->GetNetwork());
    Port_MsgCapture cap;
    t.c.factory->write_sig_constraints(s, to.net);
    EXPECT_EQ(props_of(to.net), Props{"PRI=" + std::to_string(k.written)});
    std::vector<std::string> warnings = cap.get_texts(Port_MsgLevel::Warning);
    EXPECT_EQ(warnings,
              k.warning ? std::vector<std::string>{k.warning} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Priorities, FactoryWritePri,
    ::testing::Values(
        PriCase{-5, 0, "Invalid priority -5.000000 on sig s. Priority 0.000000 is used."},
        PriCase{0, 0, nullptr}, PriCase{100, 100, nullptr},
        PriCase{250, 100, "Invalid priority 250.000000 on sig s. Priority 100.000000 is used."}));

// What a network takes from its logical network, and what it keeps without one.
TEST(FactoryWrite, NetworkConstraints) {
    PhysFixture t;
    Qdm_Signal* ls = t.b.signal(t.top, "ls");
    t.b.prop(ls->GetNetwork(), "PRI", "high");
    t.b.prop(ls->GetNetwork(), "USELOWSKEWLINES");
    t.b.prop(ls->GetNetwork(), "ROUTE", "R1");
    t.ready();
    Target with_net(t);
    Target without(t);
    MM_SIG* s = t.sig("s");
    t.logical(s, ls->GetNetwork());
    MM_SIG* free_sig = t.sig("free");
    for (MM_SIG* x : {s, free_sig}) {
        t.nug->get_nugget(x)->set_no_merge();
        t.nug->get_nugget(x)->set_no_clip();
    }
    Port_MsgCapture cap;
    t.c.factory->write_sig_constraints(s, with_net.net);
    t.c.factory->write_sig_constraints(free_sig, without.net);
    EXPECT_EQ(props_of(with_net.net), (Props{"NOMERGE", "USELOWSKEWLINES", "ROUTE=R1"}));
    EXPECT_EQ(props_of(without.net), Props{"NOMERGE"});
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Warning),
              std::vector<std::string>{"PRI on sig s is not an integer - ignoring.\n"});

    setenv("VOR_MAP_CHECKPOINT", "", 1);
    Target again(t);
    t.c.factory->write_sig_constraints(free_sig, again.net);
    EXPECT_EQ(props_of(again.net), (Props{"NOCLIP", "NOMERGE"}));
}

// ---- the modular NOMERGE release

namespace {

// A no-merge signal on a logical network marked as a port net of the active module (T),
// of a physically implemented module (P), or neither (-). Its first frag drives, the
// others load: A and B of the active module, P and R of one PIM, Q of another, C of the
// context, I an input buffer of the context.
struct NOMERGE_ROW {
    char mark;
    const char* frags;
    bool keep_ibuf; // VOR_MAP_KEEP_IBUF_NOMERGE set
    bool nomerge;   // written on the physical network
};

void PrintTo(const NOMERGE_ROW& row, std::ostream* os) {
    *os << row.mark << " " << row.frags << (row.keep_ibuf ? " keep-ibuf" : "");
}

class NomergeRelease : public ::testing::TestWithParam<NOMERGE_ROW> {};

} // namespace

TEST_P(NomergeRelease, OnlyWhereTheModuleRulesAllowMerging) {
    const NOMERGE_ROW& row = GetParam();
    if (row.keep_ibuf)
        setenv("VOR_MAP_KEEP_IBUF_NOMERGE", "", 1);
    ModularFixture t;
    MM_SIG* s = row.mark == 'T' ? t.port_sig("s") : t.net_sig("s");
    if (row.mark == 'P')
        t.b.prop(t.network(s), "QMODULE_PORTNET");
    t.nug->get_nugget(s)->set_no_merge();
    std::vector<std::string> names;
    for (const char* kind = row.frags; *kind; ++kind) {
        Qdm_Block* blk = *kind == 'A'   ? t.a1
                         : *kind == 'B' ? t.a2
                         : *kind == 'P' ? t.p1
                         : *kind == 'R' ? t.p2
                         : *kind == 'Q' ? t.q1
                                        : t.c1;
        std::string name = std::string(1, *kind) + std::to_string(kind - row.frags);
        MM_FRAG* f = t.annotated(name.c_str(), {blk}, *kind == 'I' ? "IBUF" : nullptr);
        t.connect(kind == row.frags ? f->get_out_pin_by_count(0) : f->get_in_pin_by_count(0), s);
    }
    Qdm_Network* phys = t.b.signal(t.top, "phys")->GetNetwork();
    t.factory->write_sig_constraints(s, phys);
    EXPECT_EQ(phys->GetPropertyByName("NOMERGE") != nullptr, row.nomerge);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NomergeRelease,
    ::testing::Values(NOMERGE_ROW{'T', "AB", false, false}, NOMERGE_ROW{'T', "AC", false, true},
                      NOMERGE_ROW{'T', "PR", false, true}, NOMERGE_ROW{'T', "CI", false, false},
                      NOMERGE_ROW{'T', "CI", true, true}, NOMERGE_ROW{'P', "PR", false, false},
                      NOMERGE_ROW{'P', "PQ", false, true}, NOMERGE_ROW{'P', "AP", false, true},
                      NOMERGE_ROW{'P', "QI", false, false}, NOMERGE_ROW{'P', "QI", true, true},
                      NOMERGE_ROW{'-', "AB", false, true}, NOMERGE_ROW{'-', "CI", false, true}));

TEST(FactoryWrite, IbufLoad) {
    ModelFixture m;
    MM_FRAG* ibuf = m.cell("ib", make_model("ibuf", {"I"}, {"O"}));
    MM_FRAG* other = m.cell("ob", make_model("OTHER", {"I"}, {"O"}));
    MM_SIG* to_ibuf = m.sig("to_ibuf");
    m.connect(m.in(other, 0), to_ibuf);
    m.connect(m.in(ibuf, 0), to_ibuf);
    MM_SIG* to_other = m.sig("to_other");
    m.connect(m.out(ibuf), to_other);
    EXPECT_TRUE(has_ibuf_load(to_ibuf));
    EXPECT_FALSE(has_ibuf_load(to_other));
}

// ---- copied properties

// A rule frag of model CPM with personality type CPX, made from leaf, a child of mid:
// each copy entry picks the outermost or innermost carrier, CPM's list before CPX's.
TEST(FactoryWrite, CopiedProperties) {
    PhysFixture t;
    Qdm_Block* mid = t.b.block(t.top, "mid");
    Qdm_Block* leaf = t.b.prim(mid, "leaf", Qdh_PrimBlock::PRIM_BUF, 1);
    for (const char* name : {"A", "B", "C", "D", "N"}) {
        t.b.prop(mid, name, (std::string("mid_") + name).c_str());
        t.b.prop(leaf, name, (std::string("leaf_") + name).c_str());
    }
    t.b.prop(leaf, "E", "leaf_E");
    t.ready();
    MM_MODEL* cpm = make_model("CPM", {"I0"}, {"O"});
    for (const char* entry : {"A,HIGHEST", "B,  HIGHEST", "C,LOWEST", "D", "N,highest", "Z"})
        cpm->add_copy_propname(entry);
    make_model("CPX", {"I0"}, {"O"})->add_copy_propname("E");
    MM_FRAG* f = t.nug->create_frag(new MM_RULE_NUGGET(cpm));
    t.c.name_frag(f, "f");
    t.nug->add_frag(f);
    f->set_pm_type("CPX");
    t.nug->get_nugget(f)->set_orig_blk(t.client(leaf));
    Target to(t);
    t.c.factory->write_frag_info(f, to.blk);
    EXPECT_EQ(props_of(to.blk), (Props{"TYPE=CPX", "A=mid_A", "B=mid_B", "C=leaf_C", "D=leaf_D",
                                       "N=leaf_N", "E=leaf_E"}));
}

// Without its own block the frag copies from its annotation's only block; a frag
// whose model is unknown cannot copy.
TEST(FactoryWrite, CopySourceAndMissingModel) {
    PhysFixture t;
    Qdm_Block* leaf = t.b.prim(t.top, "leaf", Qdh_PrimBlock::PRIM_BUF, 1);
    t.ready();
    Target to(t);
    MM_FRAG* f = t.frag("f");
    t.nug->get_nugget(f)->add_anno(t.anno(f));
    t.c.factory->write_frag_info(f, to.blk); // no logical block: nothing to copy
    t.nug->get_nugget(f)->get_anno()->add_logblk(t.client(leaf));
    EXPECT_EXIT(t.c.factory->write_frag_info(f, to.blk), ExitedWithCode(3),
                "can't find model for frag f.");
}

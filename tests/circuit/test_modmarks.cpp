// The signal of a logical network, and the marks on the port nets of modules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "basmmmapcct.h"
#include "basmmnug.h"
#include "basmmsignug.h"
#include "cct_fixture.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"

namespace {

// Three module top blocks (active, inactive, PIM), each with a port net outside, and the
// active one with a pin connected only inside.
struct ModFixture : CctFixture {
    // The members are initialised in the order declared, and each one uses those above it: the
    // view needs the builder, the blocks need the view and top, and the inner signal needs its
    // pin. Reordering them would use members that are not built yet.
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("d"), "EXPANDED");
    Qdm_Block* top = b.top(view, "top", -1, 1);
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdh_PrimDesign* lnd = new Qdh_PrimDesign(&ctx, view->GetDesign());
    Qdm_Block* active = module("act", Qdh_Module::ACTIVE, 10);
    Qdm_Block* inactive = module("inact", Qdh_Module::INACTIVE, 11);
    Qdm_Block* pim = module("pim", Qdh_Module::PIM, 12);
    // This is the active block's second pin, so pin 0 is still P and net_of keeps returning the
    // net outside.
    Qdm_Pin* inner_pin = b.pin(active, "IN_ONLY", Qdm_Pin::PIN_INPUT);
    Qdm_Signal* inner = b.signal(active, "inner_net", {inner_pin});
    // Declared last, so messages from building the members above are not recorded.
    Port_MsgCapture capture;

    ModFixture() {
        b.modular(view, 1);
        nug->set_lnd(lnd);
        nug->set_mapexp_view(lnd->SpecializeView(view));
    }
    // Gives the block one pin P on a net called after the block, such as act_net, and then
    // registers it as a module of the given kind. It runs during member initialisation, so it may
    // use only the members declared before its callers.
    Qdm_Block* module(const char* name, Qdh_Module::KIND kind, std::int32_t tag) {
        Qdm_Block* blk = b.block(top, name, -1, tag);
        Qdm_Pin* pin = b.pin(blk, "P", Qdm_Pin::PIN_INPUT);
        b.signal(top, (std::string(name) + "_net").c_str(), {pin});
        b.module(view, blk, kind, name);
        return blk;
    }
    Qdh_PrimBlock* prim(Qdm_Block* blk) { return QdmResolve(&ctx, blk); }
    Qdm_Network* net_of(Qdm_Block* blk) { return blk->GetPin(0)->GetSignal()->GetNetwork(); }
    // The switches are read first because they decide what the two calls for each block may mark
    // or protect.
    void mark_all() {
        module_noclip_options();
        for (Qdm_Block* blk : {active, inactive, pim}) {
            mark_module_port_nets(nug, prim(blk));
            add_module_noclips(nug, prim(blk));
        }
    }
    // The lookup is by name and creates nothing, so null means that no signal was made for the
    // network.
    MM_SIG* sig_of(Qdm_Network* net) { return nug->find_sig_by_name(net->GetName()); }
    // Needs all three marks together. It is false for a missing signal as well as for an
    // unprotected one, so tests that must tell these apart also ask sig_of.
    bool protected_sig(Qdm_Network* net) {
        MM_SIG* s = sig_of(net);
        return s && nug->get_nugget(s)->no_clip() && nug->get_nugget(s)->no_merge() &&
               nug->get_nugget(s)->no_constant_propagate();
    }
};

// Counts by walking the properties, since a lookup by name would not reveal a second property of
// the same name.
std::int32_t count_props(Qdm_Network* net, const char* name) {
    std::int32_t n = 0;
    Qdm_PropertyItr it = net->GetPropertyItr();
    while (Qdm_Property* p = it.Next())
        n += std::string(p->GetName()) == name;
    return n;
}

} // namespace

// Each kind has its own mark: the active module's nets get its tag, 10, the PIM's net
// QMODULE_PORTNET and the inactive module's net INACTIVE_PORT_NET. All of them get a protected
// signal.
TEST(ModuleMarks, PortNetsAreMarkedAndProtected) {
    ModFixture t;
    t.mark_all();
    t.mark_all(); // replaced, never duplicated
    Qdm_Network* act = t.net_of(t.active);
    EXPECT_EQ(act->GetPropertyByName("QMODULE_TAG")->GetInt32Value(), 10);
    EXPECT_EQ(count_props(act, "QMODULE_TAG"), 1);
    // The net inside the active module is reached through IN_ONLY, which has no signal outside,
    // and is tagged like the outer one.
    EXPECT_EQ(t.inner->GetNetwork()->GetPropertyByName("QMODULE_TAG")->GetInt32Value(), 10);
    EXPECT_TRUE(t.protected_sig(act));
    EXPECT_TRUE(t.protected_sig(t.inner->GetNetwork()));
    Qdm_Network* pim = t.net_of(t.pim);
    EXPECT_EQ(count_props(pim, "QMODULE_PORTNET"), 1);
    EXPECT_TRUE(t.protected_sig(pim));
    EXPECT_EQ(t.sig_of(pim)->get_num_load_pins(), 0); // a signal without pins
    Qdm_Network* inact = t.net_of(t.inactive);
    EXPECT_EQ(count_props(inact, "INACTIVE_PORT_NET"), 1);
    EXPECT_EQ(inact->GetPropertyByName("QMODULE_TAG"), nullptr);
    EXPECT_TRUE(t.protected_sig(inact));
}

TEST(ModuleMarks, SwitchesTurnTheNoclipsOff) {
    ModFixture t;
    // An empty value is enough: it is the presence of the variable that counts.
    setenv("VOR_MAP_NO_PIM_NOCLIPS", "", 1);
    setenv("VOR_MAP_NO_ACTIVE_NOCLIPS", "", 1);
    t.mark_all();
    // The variable is removed before the second pass to show that a switch, once seen, stays in
    // force for the rest of the process.
    unsetenv("VOR_MAP_NO_PIM_NOCLIPS");
    t.mark_all(); // off for good
    EXPECT_EQ(t.net_of(t.pim)->GetPropertyByName("QMODULE_PORTNET"), nullptr);
    EXPECT_EQ(t.sig_of(t.net_of(t.pim)), nullptr);
    EXPECT_EQ(t.sig_of(t.net_of(t.active)), nullptr);
    // The switch stops the protection only; the active module's tag is written all the same.
    EXPECT_EQ(t.net_of(t.active)->GetPropertyByName("QMODULE_TAG")->GetInt32Value(), 10);
    EXPECT_TRUE(t.protected_sig(t.net_of(t.inactive)));
}

namespace {

// Each switch, alone, and the module kind whose port nets it leaves alone.
struct NOCLIP_ROW {
    const char* env;
    char off; // A active, I inactive, P PIM
};

// GoogleTest finds this through the row's namespace and prints the variable's name in place of the
// raw bytes of the struct.
void PrintTo(const NOCLIP_ROW& row, std::ostream* os) {
    *os << row.env;
}

class NoclipSwitch : public ::testing::TestWithParam<NOCLIP_ROW> {};

} // namespace

TEST_P(NoclipSwitch, LeavesOnlyItsOwnKindUnprotectedAndUnmarked) {
    ModFixture t;
    // Must come before mark_all, which reads the switches.
    setenv(GetParam().env, "", 1);
    t.mark_all();
    const struct {
        char kind;
        Qdm_Block* blk;
        const char* mark; // null: the kind's mark is written whatever the switch
    } kinds[] = {{'A', t.active, nullptr},
                 {'I', t.inactive, "INACTIVE_PORT_NET"},
                 {'P', t.pim, "QMODULE_PORTNET"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        Qdm_Network* net = t.net_of(kind.blk);
        // In the row with 'A', for instance, off is true for the active block alone: it must have
        // no signal at all, while the other two must be protected and carry their marks.
        bool off = kind.kind == GetParam().off;
        EXPECT_EQ(t.sig_of(net) == nullptr, off);
        EXPECT_EQ(t.protected_sig(net), !off);
        if (kind.mark) {
            EXPECT_EQ(net->GetPropertyByName(kind.mark) == nullptr, off);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Env, NoclipSwitch,
                         ::testing::Values(NOCLIP_ROW{"VOR_MAP_NO_ACTIVE_NOCLIPS", 'A'},
                                           NOCLIP_ROW{"VOR_MAP_NO_INACTIVE_NOCLIPS", 'I'},
                                           NOCLIP_ROW{"VOR_MAP_NO_PIM_NOCLIPS", 'P'}));

TEST(NetworkSignals, OneSignalPerNetworkAndOneStatusPerCollision) {
    ModFixture t;
    // Both networks are called dup, so their signals can be told apart only by the network and not
    // by the name.
    Qdm_Network* first = t.b.signal(t.top, "dup")->GetNetwork();
    Qdm_Network* second = t.b.signal(t.top, "dup")->GetNetwork();
    t.b.prop(second, "NOCLIP", std::int32_t{0}); // any value counts
    t.b.prop(first, "NOMERGE");
    MM_SIG* a = t.nug->find_create_sig_by_lndnet(QdmResolve(&t.ctx, first));
    // The name is already taken by the first network's signal, so this call reports the collision.
    // The two calls after it find the signal made here and add no further status.
    MM_SIG* b1 = t.nug->find_create_sig_by_lndnet(QdmResolve(&t.ctx, second));
    MM_SIG* b2 = t.nug->find_create_sig_by_lndnet(QdmResolve(&t.ctx, second));
    MM_SIG* b3 = t.nug->find_create_sig_by_lndnet(QdmResolve(&t.ctx, second));
    EXPECT_NE(a, b1);
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(b1, b3);
    EXPECT_EQ(t.nug->find_create_sig_by_lndnet(QdmResolve(&t.ctx, first)), a);
    EXPECT_EQ(t.capture.get_texts(Port_MsgLevel::Status),
              std::vector<std::string>{"name collision for two lndnets\n"});
    EXPECT_STREQ(a->get_name(), "dup");
    // Each signal takes the properties of its own network: NOMERGE from the first and NOCLIP from
    // the second, with no mixing through the shared name.
    EXPECT_TRUE(t.nug->get_nugget(a)->no_merge());
    EXPECT_FALSE(t.nug->get_nugget(a)->no_clip());
    EXPECT_TRUE(t.nug->get_nugget(b1)->no_clip());
    EXPECT_EQ(a->get_lndnet()->GetNativeQdmNetwork(), first);
    EXPECT_EQ(b1->get_lndnet()->GetNativeQdmNetwork(), second);
}

// ---- the factory's readers

TEST(FactoryReaders, PinAndSignalInformation) {
    ModFixture t;
    Qdm_Block* blk = t.b.block(t.top, "u");
    Qdm_Pin* qpin = t.b.pin(blk, "I0", Qdm_Pin::PIN_INPUT);
    t.b.prop(qpin, "NO_TOGGLE");
    t.b.prop(qpin, "NO_COLLAPSE_LUT");
    t.b.prop(qpin, "NO_COLLAPSE");                // the writer's name: not read
    t.b.prop(qpin, "PINTARGET", std::int32_t{3}); // not a string: no lock
    MM_FRAG* f = t.frag("F");
    MM_PIN* pin = t.in(f, 0);
    // The two readers are separate and both run before the checks, so the expectations cover their
    // combined effect on the pin.
    t.factory->read_pin_info(t.nug, pin, QdmResolve(&t.ctx, qpin));
    t.factory->read_pin_constraints(t.nug, pin, QdmResolve(&t.ctx, qpin));
    EXPECT_TRUE(pin->no_toggle());
    EXPECT_TRUE(pin->no_collapse_lut());
    EXPECT_FALSE(pin->no_push_bufinv());
    EXPECT_EQ(pin->get_pinlock(), nullptr);

    Qdm_Network* net = t.b.signal(t.top, "pw")->GetNetwork();
    t.b.prop(net, "POWER", std::int32_t{0});
    MM_SIG* s = t.sig("pw");
    t.factory->read_sig_info(t.nug, s, QdmResolve(&t.ctx, net));
    // A POWER of 0 makes this a constant 0 signal: it can be 0, but never 1 or Z.
    EXPECT_FALSE(t.nug->get_nugget(s)->is_never_0());
    EXPECT_TRUE(t.nug->get_nugget(s)->is_never_1());
    EXPECT_TRUE(t.nug->get_nugget(s)->is_never_Z());
}

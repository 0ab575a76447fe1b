// Module properties of the physical view: the cell type and module of each physical
// block, the modules that touch each physical network, and the warnings for module
// ports on constant signals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "basmmlnm.h"
#include "modular_fixture.h"
#include "qdh/qdh_mapcorr.h"

using ::testing::ExitedWithCode;

namespace {

// The FRAGCOVERED view beside the logical one, with its correlation.
struct PhysFixture : ModularFixture {
    // The physical view sits in the same design as the logical one. It is declared before the
    // correlation, which is built from both views.
    Qdm_View* pview = b.view(view->GetDesign(), "FRAGCOVERED");
    Qdm_Block* ptop = b.top(pview, "top");
    Qdh_MapCorr corr{view, pview};
    std::map<std::string, Qdm_Block*> blocks;

    // Tests that expect a fatal exit pass false for silent, since EXPECT_EXIT matches what reaches
    // the error stream.
    explicit PhysFixture(bool with_active = true, int state = 1, bool silent = true)
        : ModularFixture(with_active, state, silent) {}

    // A physical block of the top block, correlated with the logical blocks given.
    Qdm_Block* phys(const char* name, std::vector<Qdm_Block*> members = {},
                    const char* type = nullptr, Qdm_Block* parent = nullptr) {
        Qdm_Block* blk = b.block(parent ? parent : ptop, name);
        if (type)
            b.prop(blk, "TYPE", type);
        // Without members no correlation entry is made at all, which differs from an entry with no
        // children and is what the pseudo and child blocks rely on.
        if (!members.empty()) {
            Qdh_MapCorrBlock* corr_block = corr.CreateCorrBlock(blk);
            for (Qdm_Block* member : members)
                corr_block->AddChild(member);
        }
        blocks[name] = blk;
        return blk;
    }
    // The module state is read before the properties are written, as they depend on whether the
    // design is modular and has an active module.
    void write_celltypes() {
        read_module_state(view);
        add_qmodule_celltype_props(lnd, &corr);
    }
    // Joins the cell type and the module name with a blank, as in "MODULE act". A property that is
    // missing adds nothing, so a block with neither gives an empty string. The name must be one
    // given to phys.
    std::string props(const char* name) {
        std::string text;
        for (const char* prop : {"QMODULE_CELLTYPE", "MODULE"})
            if (const Qdm_Property* p = blocks.at(name)->GetPropertyByName(prop))
                text += std::string(text.empty() ? "" : " ") + p->GetStringValue();
        return text;
    }
};

} // namespace

TEST(ModuleCellTypes, EachPhysicalBlockByItsLogicalMembers) {
    PhysFixture t;
    // This block and the next have no logical members, just like pseudo, but their types exempt
    // them from the PSEUDO mark.
    t.phys("trash", {}, "clipped");
    t.phys("timing", {}, "TS_TIMEGRP");
    t.phys("pseudo");
    t.phys("context", {t.c1});
    t.phys("module", {t.a1});
    // Two members are fine as long as they belong to the same module.
    t.phys("pim", {t.p1, t.p2});
    // The group's own member is in the active module, yet the group itself gets no properties. Its
    // children, which have no correlation of their own, get "MODULE act" through it.
    Qdm_Block* group = t.phys("group", {t.a2});
    t.phys("g1", {}, nullptr, group);
    t.phys("g2", {}, nullptr, group);
    t.write_celltypes();
    const std::map<std::string, std::string> expected = {
        {"trash", ""},          {"timing", ""},           {"pseudo", "PSEUDO"},
        {"context", "CONTEXT"}, {"module", "MODULE act"}, {"pim", "PIM pim"},
        {"group", ""},          {"g1", "MODULE act"},     {"g2", "MODULE act"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(t.props(name.c_str()), text) << name;
    EXPECT_TRUE(t.texts(Port_MsgLevel::Error).empty());
}

TEST(ModuleCellTypes, WrittenOnlyForAModularDesignAndTheEmptyActiveModule) {
    // The only physical block is a PIM one. The first row has an active module that no physical
    // block stands for, hence the error; the second has none, so nothing is amiss; in the third
    // nothing is written at all.
    const struct {
        bool with_active;
        int state;
        const char* written;
        bool error;
    } rows[] = {{true, 1, "PIM pim", true}, {false, 3, "PIM pim", false}, {false, 1, "", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        PhysFixture t(row.with_active, row.state);
        t.phys("pim", {t.p1});
        t.write_celltypes();
        EXPECT_EQ(t.props("pim"), row.written);
        std::vector<std::string> errors;
        if (row.error)
            errors.push_back("Active module is empty or has been trimmed away.\n");
        // The full list is compared, so the rows without an error also prove that none was given.
        EXPECT_EQ(t.texts(Port_MsgLevel::Error), errors);
    }
}

TEST(ModuleCellTypes, ParanoidMembersMustShareTheirModule) {
    // The fixture is built inside the statement so that the switch is set before any of the work
    // and neither outlives the child. One member is from the active module and the other from the
    // context, so they disagree.
    EXPECT_EXIT(
        {
            setenv("VOR_MAP_MODULE_PARANOID", "", 1);
            PhysFixture t(true, 1, false);
            t.phys("module", {t.a1, t.c1});
            t.write_celltypes();
        },
        ExitedWithCode(3), "physblk is not uniquely MODULE, CONTEXT, or PIM\\.");
}

// In the first row the driver gives pim and the loads give act, pim again, nothing for the context
// block, pim2 and act again. Keeping first appearances leaves pim, act, pim2. Without an active
// module act drops out.
TEST(ModuleList, ModulesOfTheSignalsFragsEachOnceInPinOrder) {
    const struct {
        bool with_active;
        int state;
        std::vector<std::string> list;
    } rows[] = {
        {true, 1, {"pim", "act", "pim2"}},
        {false, 3, {"pim", "pim2"}},
        {false, 1, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        PhysFixture t(row.with_active, row.state);
        read_module_state(t.view);
        MM_SIG* s = t.sig("s");
        t.connect(t.out(t.annotated("d", {t.p1})), s);
        // The counter gives each load fragment its own name, l0 to l4.
        int n = 0;
        for (Qdm_Block* blk : {t.a1, t.p2, t.c1, t.q1, t.a2})
            t.connect(t.in(t.annotated(("l" + std::to_string(n++)).c_str(), {blk}), 0), s);
        Qdm_Signal* physsig = t.b.signal(t.ptop, "s");
        // The list is written to the network of this physical signal, so the link must be made
        // before the property is added.
        s->set_physsig(physsig);
        add_physnet_module_name_prop(s, t.lnd);
        // The second call must leave the list as it is, not append the same modules again.
        add_physnet_module_name_prop(s, t.lnd);
        std::vector<std::string> list;
        // A missing property leaves the list empty, which is what the third row expects.
        if (const Qdm_Property* p = physsig->GetNetwork()->GetPropertyByName("MODULE_LIST"))
            for (std::int32_t i = 0; i < p->GetNumStrings(); ++i)
                list.push_back(p->GetStringAt(i));
        EXPECT_EQ(list, row.list);
    }
}

TEST(ModuleList, AListOfAnotherKindIsFatal) {
    // The existing value names the right module but is a plain string. Its kind alone makes the
    // call fatal.
    EXPECT_EXIT(
        {
            PhysFixture t(true, 1, false);
            read_module_state(t.view);
            MM_SIG* s = t.sig("s");
            t.connect(t.in(t.annotated("l", {t.a1}), 0), s);
            Qdm_Signal* physsig = t.b.signal(t.ptop, "s");
            t.b.prop(physsig->GetNetwork(), "MODULE_LIST", "act");
            s->set_physsig(physsig);
            add_physnet_module_name_prop(s, t.lnd);
        },
        ExitedWithCode(3), "MODULE_LIST is not a property string list\\.");
}

TEST(ConstantPorts, WarnedForTheActiveModuleAndPimsOnly) {
    PhysFixture t;
    // The context becomes an inactive module, so its port CI can show that this kind is not warned
    // about even on the constant k0.
    t.b.module(t.view, t.context, Qdh_Module::INACTIVE, "ctx");
    Qdm_Pin* act_in = t.b.pin(t.act, "I", Qdm_Pin::PIN_INPUT);
    Qdm_Pin* act_out = t.b.pin(t.act, "O", Qdm_Pin::PIN_OUTPUT);
    Qdm_Pin* act_trimmed = t.b.pin(t.act, "T", Qdm_Pin::PIN_INPUT);
    // This port's signal is given no value, so it is not constant and must draw no warning.
    Qdm_Pin* act_live = t.b.pin(t.act, "L", Qdm_Pin::PIN_BIDIR);
    Qdm_Pin* pim_in = t.b.pin(t.pim, "PI", Qdm_Pin::PIN_INPUT);
    Qdm_Pin* ctx_in = t.b.pin(t.context, "CI", Qdm_Pin::PIN_INPUT);
    t.b.pin(t.act, "U", Qdm_Pin::PIN_INPUT); // unconnected
    // One constant signal reaches ports of three modules, which must give two warnings: one for
    // act, one for pim and none for ctx.
    t.set_value(t.net_sig("k0", {act_in, pim_in, ctx_in}), Val::V0);
    t.set_value(t.net_sig("k1", {act_out}), Val::V1);
    // Made with the builder alone, so the network has no signal in the circuit and the port must
    // be passed over.
    t.b.signal(t.top, "trimmed", {act_trimmed}); // its signal is gone
    t.net_sig("live", {act_live});
    constant_portnet_warning(t.cct, t.lnd);
    // The wording depends on the direction: the text for an output adds that logic outside the
    // module is not reduced either.
    const std::string in = " This constant signal is part of the module interface and will NOT be "
                           "used to reduce logic inside the module. Please verify that this is the "
                           "desired behaviour.\n";
    const std::string out = " This constant signal is part of the module interface and will NOT "
                            "be used to reduce logic inside, or outside, the module. Please verify "
                            "that this is the desired behaviour.\n";
    // Warnings come module by module, not signal by signal: the two about k0 are separated by the
    // one about k1, because both ports of act are handled before pim.
    EXPECT_EQ(t.texts(Port_MsgLevel::Warning),
              (std::vector<std::string>{
                  "Input port I of module act is connected to GND signal k0." + in,
                  "Output port O of module act is connected to VCC signal k1." + out,
                  "Input port PI of module pim is connected to GND signal k0." + in}));
}

// On which side of a module boundary frags and signals lie: the frag predicates over
// their annotations' logical blocks, the signal scans over their pins' frags, and the
// port type of an active-module port net that follows from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "basmmlnm.h"
#include "basmmmodular.h"
#include "basmmnug.h"
#include "modular_fixture.h"

using ::testing::ExitedWithCode;

namespace {

// One-letter codes stand for blocks and frags, so a table row can spell a whole arrangement as a
// short string. The fixture's constructors are inherited because the fatal cases build it with
// explicit arguments.
struct ModularCodes : ModularFixture {
    using ModularFixture::ModularFixture;

    // Logical blocks by letter: a a1, b a2, p p1, r p2, q q1, c c1.
    Qdm_Block* block(char code) {
        switch (code) {
        case 'a':
            return a1;
        case 'b':
            return a2;
        case 'p':
            return p1;
        case 'r':
            return p2;
        case 'q':
            return q1;
        default:
            return c1;
        }
    }
    // "-" is a frag without annotation; other letters name the annotation's blocks.
    MM_FRAG* frag_on(const std::string& blocks) {
        // The counter is shared with frag_of, and the prefixes differ too, so a test can ask for
        // any number of frags without reusing a name.
        std::string name = "f" + std::to_string(n++);
        // "-" and the empty string are different cases: no annotation at all counts as context,
        // while an annotation without logical blocks is pseudo.
        if (blocks == "-")
            return frag(name.c_str());
        // Starting from an empty annotation and adding blocks one by one lets a single frag hold
        // blocks from different sides of the boundary, in the order of the letters.
        MM_FRAG* f = annotated(name.c_str(), {});
        for (char code : blocks)
            f->get_anno()->add_logblk(QdmResolve(&ctx, block(code)));
        return f;
    }
    // Frags by letter: A active, T active TBUF, O context OBUFT, P in pim, Q in pim2,
    // C context, S pseudo, N without annotation, D a pad without annotation.
    MM_FRAG* frag_of(char code) {
        std::string name = "g" + std::to_string(n++);
        switch (code) {
        case 'A':
            return annotated(name.c_str(), {a1});
        case 'T':
            return annotated(name.c_str(), {a1}, "TBUF");
        case 'O':
            return annotated(name.c_str(), {c1}, "OBUFT");
        case 'P':
            return annotated(name.c_str(), {p1});
        case 'Q':
            return annotated(name.c_str(), {q1});
        case 'C':
            return annotated(name.c_str(), {c1});
        case 'S':
            return annotated(name.c_str(), {});
        case 'N':
            return frag(name.c_str());
        default: {
            // Any letter not listed above lands here. The pm type is what makes this frag a pad
            // load in the signal scans; otherwise it is built like 'N'.
            MM_FRAG* pad = frag(name.c_str());
            pad->set_pm_type("opad");
            return pad;
        }
        }
    }
    int n = 0;
};

// A null block becomes "", so the tables can write "no block" as a plain string.
std::string name_or_empty(const Qdm_Block* blk) {
    return blk ? blk->GetName() : "";
}

struct FRAG_ROW {
    const char* blocks;
    signed char module, context, pseudo;
    const char* pimblk;
    const char* modblk;
};

} // namespace

TEST(ModularFrags, ClassifiedByTheirLogicalBlocks) {
    // "pq" is the row to study: its blocks lie in two PIMs, so get_pimblk finds no single answer,
    // yet get_modblk still gives "pim", the block of the first letter. "cp" gets no block from
    // either call, and is_module answers 0 for it without stopping.
    const FRAG_ROW rows[] = {
        {"-", 0, 1, 0, "", ""},        {"", 0, 0, 1, "", ""},      {"a", 1, 0, 0, "", "act"},
        {"b", 1, 0, 0, "", "act"},     {"ab", 1, 0, 0, "", "act"}, {"p", 0, 0, 0, "pim", "pim"},
        {"pr", 0, 0, 0, "pim", "pim"}, {"pq", 0, 0, 0, "", "pim"}, {"c", 0, 1, 0, "", ""},
        {"cp", 0, 0, 0, "", ""},
    };
    for (const FRAG_ROW& row : rows) {
        SCOPED_TRACE(row.blocks);
        ModularCodes t;
        MM_FRAG* f = t.frag_on(row.blocks);
        EXPECT_EQ(f->is_module(), row.module);
        if (std::string(row.blocks) != "cp") { // context and PIM: is_context is fatal
            EXPECT_EQ(f->is_context(), row.context);
        }
        EXPECT_EQ(f->is_pseudo(), row.pseudo);
        EXPECT_EQ(name_or_empty(f->get_pimblk()), row.pimblk);
        EXPECT_EQ(name_or_empty(get_modblk(f)), row.modblk);
    }
}

// Which question is asked matters. Active plus context stops the run from either predicate, but
// PIM plus context stops only is_context; the "cp" row above shows is_module returning normally
// for that mix.
TEST(ModularFrags, MixedSidesAreFatal) {
    const struct {
        const char* blocks;
        bool ask_module;
    } rows[] = {{"ac", true}, {"ac", false}, {"pc", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.blocks);
        // The fixture is built inside the statement, so the circuit and the fatal exit belong to
        // the child process and the loop goes on to the next row.
        EXPECT_EXIT(
            {
                ModularCodes t(true, 1, false);
                MM_FRAG* f = t.frag_on(row.blocks);
                row.ask_module ? f->is_module() : f->is_context();
            },
            ExitedWithCode(3), "frag is both module and context");
    }
}

// Setting the variable inside the exit statement confines it to the child process. Set in the
// parent, it would also change the "pq" row of ClassifiedByTheirLogicalBlocks, which expects an
// answer instead of an exit.
TEST(ModularFrags, ParanoidModuleBlockMustBeUnique) {
    EXPECT_EXIT(
        {
            setenv("VOR_MAP_MODULE_PARANOID", "", 1);
            ModularCodes t(true, 1, false);
            get_modblk(t.frag_on("pq"));
        },
        ExitedWithCode(3), "frag is not uniquely MODULE, CONTEXT, or PIM\\.");
}

TEST(ModularFrags, TristateByModelTypeAndGroupMembership) {
    ModularCodes t;
    for (const char* model : {"TBUF", "TBUF_W1", "OBUFT"})
        EXPECT_TRUE(is_tristate(t.annotated(model, {}, model))) << model;
    EXPECT_FALSE(is_tristate(t.annotated("IBUF", {}, "IBUF")));
    EXPECT_FALSE(is_tristate(t.frag("plain")));

    // Interior means being a frag of this annotation. The group is handed to the nugget through
    // add_anno, and the test does not delete it afterwards.
    MM_FRAG* inside = t.frag("in");
    auto* group = new MM_ANNO(static_cast<signed char>(0));
    group->add_frag(inside);
    t.nug->add_anno(group);
    EXPECT_TRUE(group->is_interior(inside));
    EXPECT_FALSE(group->is_interior(t.frag("out")));
}

namespace {

// Each letter in drivers and loads is a code for frag_of and makes a frag of its own, so "A"
// driving "A" is two frags and not a loop through one.
struct SIG_ROW {
    const char* drivers;
    const char* loads;
    // pad load, context/pseudo, only active, unique PIM, module tbuf, module driver,
    // module load, context tbuf, non-module load
    const char* answers;
    const char* porttype; // "" for none
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as SIG_ROW; without it a failing row would print as raw bytes.
void PrintTo(const SIG_ROW& row, std::ostream* os) {
    *os << "drivers \"" << row.drivers << "\" loads \"" << row.loads << "\"";
}

class SignalTable : public ::testing::TestWithParam<SIG_ROW> {};

} // namespace

// Builds the net from the letters, asks all nine scans, then lets add_qmodule_porttype_prop derive
// the port type from the same pins.
TEST_P(SignalTable, ScansThePinsFrags) {
    const SIG_ROW& row = GetParam();
    ModularCodes t;
    // The signal has to be a port net, since a plain net gets neither a property nor a warning and
    // the second half of the test would prove nothing.
    MM_SIG* s = t.port_sig("n");
    for (const char* c = row.drivers; *c; ++c)
        t.connect(t.out(t.frag_of(*c)), s);
    for (const char* c = row.loads; *c; ++c)
        t.connect(t.in(t.frag_of(*c), 0), s);
    std::string answers;
    // The order here must match the list above SIG_ROW::answers, because the digits are compared
    // by position only.
    for (bool on : {s->has_pad_load() != 0, s->has_context_pseudo() != 0, s->only_active() != 0,
                    s->only_unique_pim() != 0, has_module_tbuf(s), has_module_driver(s),
                    has_module_load(s), has_context_tbuf(s), has_non_module_load(s)})
        answers += on ? '1' : '0';
    EXPECT_EQ(answers, row.answers);

    Qdm_Network* phys = t.b.signal(t.top, "phys")->GetNetwork();
    add_qmodule_porttype_prop(s, phys);
    const Qdm_Property* type = phys->GetPropertyByName("QMODULE_PORTTYPE");
    EXPECT_EQ(type ? type->GetStringValue() : "", std::string(row.porttype));
    // A port net without a port type must give exactly one warning, and one with a type must give
    // none.
    std::vector<std::string> warnings;
    if (!type)
        warnings.push_back("bad port net PORTTYPE, sig n\n");
    EXPECT_EQ(t.texts(Port_MsgLevel::Warning), warnings);
}

// Reading "T" to "C", 010110001: context present, one PIM answer, a module tbuf, a non-module
// load, hence PORT_TRI. The tbuf does not count as a module driver. With an active load instead,
// the same driver gives PORT_BI. A net without pins passes both "only" scans, having nothing to
// contradict them. In these rows the unique-PIM scan holds when all frags give the same PIM
// answer, none included, so "S" to "P" fails it.
INSTANTIATE_TEST_SUITE_P(
    Frags, SignalTable,
    ::testing::Values(SIG_ROW{"", "", "001100000", ""}, SIG_ROW{"A", "A", "001101100", "PORT_OUT"},
                      SIG_ROW{"T", "A", "001110100", "PORT_BI"},
                      SIG_ROW{"T", "C", "010110001", "PORT_TRI"},
                      SIG_ROW{"C", "A", "010100100", "PORT_IN"}, SIG_ROW{"O", "D", "110100011", ""},
                      SIG_ROW{"P", "P", "000100001", ""}, SIG_ROW{"P", "Q", "000000001", ""},
                      SIG_ROW{"S", "P", "010000001", ""}, SIG_ROW{"N", "Q", "010000001", ""}));

// The plain net has a module driver but is no port net, so it is passed over silently. The
// constant is a port net without pins, which would warn as the first table row does if it had no
// value.
TEST(ModulePortType, OnlyPortNetsAndNoWarningForAConstant) {
    ModularCodes t;
    Qdm_Network* phys = t.b.signal(t.top, "phys")->GetNetwork();
    MM_SIG* plain = t.net_sig("plain");
    t.connect(t.out(t.frag_of('A')), plain);
    add_qmodule_porttype_prop(plain, phys);
    MM_SIG* gnd = t.port_sig("gnd");
    t.set_value(gnd, Val::V0);
    add_qmodule_porttype_prop(gnd, phys);
    // Both calls wrote to the same physical network, so one check covers the two signals.
    EXPECT_EQ(phys->GetPropertyByName("QMODULE_PORTTYPE"), nullptr);
    EXPECT_TRUE(t.texts(Port_MsgLevel::Warning).empty());

    // The mark is copied only from a signal whose own network carries it. The unmarked signal goes
    // first because both share one target; the other way round, the null check would find the
    // property already there.
    t.b.prop(t.network(plain), "INACTIVE_PORT_NET");
    add_inactive_port_net_prop(gnd, phys);
    EXPECT_EQ(phys->GetPropertyByName("INACTIVE_PORT_NET"), nullptr);
    add_inactive_port_net_prop(plain, phys);
    EXPECT_EQ(phys->GetPropertyByName("INACTIVE_PORT_NET")->GetPropertyType(),
              Qdm_Property::QDM_PROPERTY_BOOL);
}

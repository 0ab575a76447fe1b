// The mapped-design checker: a mapped file passes, and each one-change fault made
// from it is reported by the name of the block and pin it touches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>

#include "flow_cells.h"
#include "flow_check.h"
#include "qdm/qdm.h"
#include "qdm/qdm_io.h"
#include "qdm/qdm_record.h"
#include "qdm_test_util.h"

namespace {

using ::testing::HasSubstr;

// The fixture is a design of five input pads, four gates (one with an inverted
// input), a flip-flop with an inverted clock enable, one with an inverted clear,
// and three output pads, mapped through every stage with cover 4: the look-up
// tables g2 "O=(I0+(I1*~I2))", g3 "O=(I0@I1)" and g4 "O=(I0*~I1)" remain, ff1's
// CE and ff2's CLR carry INVERTED.
//
// loops.qdb is a design of loops the hardware cuts, mapped by examples/flow/flow.tcl:
// the bidirectional pad io_pad, whose tristate driver io_obuft reads gx = io XOR a,
// io being the pad's input buffer's output; the bus of tb1 (input gb = bus AND NOT a,
// enabled by e) and tb2 (input b, enabled by a) with a pull-up, which the two drive
// at once now and then; the ROM rom, whose address A0 reads gr = r OR b, r being
// its own output; and the open-drain bus od of od1 (input a) and od2 (input b),
// both always enabled, with its pull-up. The table gx "O=(I0@I1)" remains.
std::string fixture(const char* file = "faults.qdb") {
    return std::string(KOR_SOURCE_DIR) + "/tests/flow/data/" + file;
}

Qdm_Block* physical_block(Qdm_Qdm& root, const char* name) {
    const Qdm_View* view = root.designs().front()->GetViewByName("FRAGCOVERED");
    for (Qdm_Block* block : view->GetBlock()->blocks())
        if (std::string(block->GetName()) == name)
            return block;
    ADD_FAILURE() << "no physical block " << name;
    return nullptr;
}

Qdm_Block* logical_block(Qdm_Qdm& root, const char* name) {
    const Qdm_View* view = root.designs().front()->GetViewByName("MAPEXPANDED");
    for (Qdm_Block* block : view->GetBlock()->blocks())
        if (std::string(block->GetName()) == name)
            return block;
    ADD_FAILURE() << "no logical block " << name;
    return nullptr;
}

void replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

std::string corr_entry(const Qdm_Block* physical, const Qdm_Block* logical) {
    return "{ \"block\": " + std::to_string(physical->io_id) + ", \"members\": [" +
           std::to_string(logical->io_id) + "] }";
}

struct Fault {
    const char* name;
    // Changes the database; may then change its text, whose ids are the database's io_ids.
    std::function<void(Qdm_Qdm&)> change;
    std::function<void(Qdm_Qdm&, std::string&)> edit;
    const char* expected;
    const char* file = "faults.qdb";
};

void PrintTo(const Fault& fault, std::ostream* os) {
    *os << fault.name;
}

void on_pin(Qdm_Qdm& root, const char* block, const char* pin,
            const std::function<void(Qdm_Pin*)>& f) {
    f(physical_block(root, block)->GetPinByIName(pin));
}

// Splits the logical gate g4 = AND(q2, !c) the way decomposition does, into one gate
// below it, but one that reads c without the inversion.
void split_g4_wrongly(Qdm_Qdm& root) {
    Qdm_Block* g4 = logical_block(root, "g4");
    Qdm_Block* part = Qdm_Block::NewBlock("part", g4, 3, true, true);
    part->SetPrimType(2);
    for (Qdm_Pin* outer : g4->pins()) {
        Qdm_Signal* inner =
            Qdm_Signal::NewSignal(outer->GetName(), g4, outer->GetSignal()->GetNetwork());
        outer->AddChildSignalInternal(inner, true, true);
        Qdm_Pin* pin = Qdm_Pin::NewPin(outer->GetName(), outer->GetDirection(), part, true, true);
        pin->SetPrimType(outer->GetPrimType());
        pin->AddSignalInternal(inner, true, true);
    }
}

// Makes the logical gate g2 read its own output: a loop of gates alone.
void loop_g2(Qdm_Qdm& root) {
    Qdm_Block* g2 = logical_block(root, "g2");
    g2->GetPinByIName("I0")->AddSignalInternal(g2->GetPinByIName("O")->GetSignal(), true, true);
}

const Fault faults[] = {
    {"LutFunctionBitFlipped",
     [](Qdm_Qdm& root) {
         Qdm_Property::NewPropertyString("FRAG_CONFIG", "O=((I0*~I1)@(I0*I1))",
                                         physical_block(root, "g4"), true, true);
     },
     nullptr, "correlated pin g4 O (physical g4 OUT)"},
    {"LutInputsSwapped",
     [](Qdm_Qdm& root) {
         Qdm_Block* g4 = physical_block(root, "g4");
         Qdm_Signal* i0 = g4->GetPinByIName("I0")->GetSignal();
         Qdm_Signal* i1 = g4->GetPinByIName("I1")->GetSignal();
         g4->GetPinByIName("I0")->AddSignalInternal(i1, true, true);
         g4->GetPinByIName("I1")->AddSignalInternal(i0, true, true);
     },
     nullptr, "correlated pin g4 I0"},
    {"PinInversionDropped",
     [](Qdm_Qdm& root) {
         on_pin(root, "ff1", "CE",
                [](Qdm_Pin* ce) { ce->RemoveProperty(ce->GetPropertyByName("INVERTED")); });
     },
     nullptr, "cut point ff1 CE"},
    {"FlopInputMoved",
     [](Qdm_Qdm& root) {
         Qdm_Signal* q1 = physical_block(root, "ff1")->GetPinByIName("Q")->GetSignal();
         on_pin(root, "ff2", "D", [&](Qdm_Pin* d) { d->AddSignalInternal(q1, true, true); });
     },
     nullptr, "cut point ff2 D"},
    {"CorrelationOnWrongBlock", nullptr,
     [](Qdm_Qdm& root, std::string& text) {
         const Qdm_Block* p1 = physical_block(root, "ff1");
         const Qdm_Block* p2 = physical_block(root, "ff2");
         const Qdm_Block* l1 = logical_block(root, "ff1");
         const Qdm_Block* l2 = logical_block(root, "ff2");
         replace(text, corr_entry(p1, l1), corr_entry(p1, l2));
         replace(text, corr_entry(p2, l2), corr_entry(p2, l1));
     },
     "flip-flop ff1: initial state 0, physical ff2 (FDC_I1) 1"},
    {"OutputPadUndriven",
     [](Qdm_Qdm& root) {
         Qdm_Block* g4 = physical_block(root, "g4");
         g4->GetPinByIName("OUT")->AddSignalInternal(
             Qdm_Signal::NewSignal("elsewhere", g4->GetParentBlock(), true, true), true, true);
     },
     nullptr, "port y_pad: logical 0, physical Z"},
    {"DecomposedGateDiffersFromItsParts", split_g4_wrongly, nullptr,
     "decomposed gate g4 O: whole 0, parts 1"},
    {"FlopMappedToLatch",
     [](Qdm_Qdm& root) {
         Qdm_Property::NewPropertyString("TYPE", "LDE_I0", physical_block(root, "ff1"), true, true);
     },
     nullptr, "flip-flop ff1: physical ff1 (LDE_I0) is not a flip-flop"},
    {"PhysicalInputFloats",
     [](Qdm_Qdm& root) {
         Qdm_Block* top = physical_block(root, "ff2")->GetParentBlock();
         on_pin(root, "ff2", "D", [&](Qdm_Pin* d) {
             d->AddSignalInternal(Qdm_Signal::NewSignal("open", top, true, true), true, true);
         });
     },
     nullptr, "cut point ff2 D: logical 0, physical Z at vector 0"},
    {"FlopWithoutCounterpart", nullptr,
     [](Qdm_Qdm& root, std::string& text) {
         const Qdm_Block* p1 = physical_block(root, "ff1");
         replace(text, corr_entry(p1, logical_block(root, "ff1")),
                 "{ \"block\": " + std::to_string(p1->io_id) + ", \"members\": [] }");
     },
     "flip-flop ff1 has no physical counterpart and is in no trashcan"},
    // Each loop is cut and still checked.
    {"GateOnPadLoopChanged",
     [](Qdm_Qdm& root) {
         Qdm_Property::NewPropertyString("FRAG_CONFIG", "O=(I0@~I1)", physical_block(root, "gx"),
                                         true, true);
     },
     nullptr, "correlated pin gx O (physical gx OUT)", "loops.qdb"},
    {"BusLoopReadsOtherNet",
     [](Qdm_Qdm& root) {
         Qdm_Signal* b = physical_block(root, "tb2")->GetPinByIName("I")->GetSignal();
         on_pin(root, "gb", "I0", [&](Qdm_Pin* in) { in->AddSignalInternal(b, true, true); });
     },
     nullptr, "correlated pin gb I0 (physical gb I0)", "loops.qdb"},
    {"RomLoopReadsOtherNet",
     [](Qdm_Qdm& root) {
         Qdm_Signal* b = physical_block(root, "tb2")->GetPinByIName("I")->GetSignal();
         on_pin(root, "rom", "A0", [&](Qdm_Pin* a0) { a0->AddSignalInternal(b, true, true); });
     },
     nullptr, "correlated pin rom A0 (physical rom A0)", "loops.qdb"},
    // The open-drain drivers made plain ones: where one drives 0 and the other 1 the
    // bus is shorted, which the design's wired AND never is.
    {"OpenDrainDriversMerged",
     [](Qdm_Qdm& root) {
         for (const char* name : {"od1", "od2"})
             Qdm_Property::NewPropertyString("TYPE", "TBUF", physical_block(root, name), true,
                                             true);
     },
     nullptr, "short on physical net od: its drivers disagree at vector", "loops.qdb"},
};

class FlowCheck : public QdmFiles {
protected:
    // The fixture with one change, saved in the scratch folder.
    std::string changed(const std::function<void(Qdm_Qdm&)>& change,
                        const std::function<void(Qdm_Qdm&, std::string&)>& edit = nullptr,
                        const char* original = "faults.qdb", const char* name = "changed.qdb") {
        Qdm db(fixture(original).c_str(), "test", "1", false);
        std::string error, text;
        std::unique_ptr<Qdm_Qdm> root = qdm_read_file(&db, fixture(original).c_str(), &error);
        EXPECT_TRUE(root) << error;
        if (!root)
            return fixture(original);
        if (change)
            change(*root);
        EXPECT_TRUE(qdm_write_text(root.get(), &text, &error)) << error;
        if (edit)
            edit(*root, text);
        const std::string file = path(name);
        kor_test::write_all(file, text);
        return file;
    }
};

TEST_F(FlowCheck, MappedFixtureIsEquivalent) {
    FlowCheckResult result = check_mapped_design(fixture(), 5, 300);
    EXPECT_TRUE(result.ok) << ::testing::PrintToString(result.problems);
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.seed, 5u);
    EXPECT_EQ(result.vectors, 320);
    EXPECT_EQ(result.input_error, "");
}

// g4 computes q2 AND NOT c whatever its unconnected (unknown) input I2 reads, in a form
// whose three-valued reading gives X: a table gives what its entries give, as the cell does.
TEST_F(FlowCheck, TableInputWithoutInfluenceGivesNoUnknown) {
    FlowCheckResult result = check_mapped_design(changed([](Qdm_Qdm& root) {
        Qdm_Block* g4 = physical_block(root, "g4");
        Qdm_Pin::NewPin("I2", Qdm_Pin::PIN_INPUT, g4, true, true);
        Qdm_Property::NewPropertyString("FRAG_CONFIG", "O=(((I0*~I1)*I2)+((I0*~I1)*~I2))", g4, true,
                                        true);
    }));
    EXPECT_TRUE(result.ok) << ::testing::PrintToString(result.problems);
}

class FlowCheckFault : public FlowCheck, public ::testing::WithParamInterface<Fault> {};

TEST_P(FlowCheckFault, IsReportedByName) {
    const Fault& fault = GetParam();
    FlowCheckResult result = check_mapped_design(changed(fault.change, fault.edit, fault.file));
    EXPECT_EQ(result.input_error, "");
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.problems, ::testing::Contains(HasSubstr(fault.expected)));
}

INSTANTIATE_TEST_SUITE_P(Faults, FlowCheckFault, ::testing::ValuesIn(faults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlowCheck, CellKindWithoutModelFailsByName) {
    FlowCheckResult result = check_mapped_design(changed([](Qdm_Qdm& root) {
        Qdm_Property::NewPropertyString("TYPE", "MYSTERY", physical_block(root, "g3"), true, true);
    }));
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.problems,
                ::testing::Contains("cannot simulate physical block g3 of TYPE \"MYSTERY\""));
}

// Loops through a bidirectional pad's net, a bus and a ROM's output, in both views;
// the bus's drivers disagree now and then in both.
TEST_F(FlowCheck, LoopsTheHardwareCutsGetAVerdict) {
    FlowCheckResult result = check_mapped_design(fixture("loops.qdb"));
    EXPECT_TRUE(result.ok) << ::testing::PrintToString(result.problems);
    EXPECT_FALSE(result.no_verdict);
}

// g2 made to read its own output: a loop of gates alone, which no cut breaks, gives
// one line and no verdict; nothing is compared.
TEST_F(FlowCheck, LoopNoCutBreaksGivesNoVerdict) {
    FlowCheckResult result = check_mapped_design(changed(loop_g2));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.no_verdict);
    EXPECT_EQ(result.problems,
              std::vector<std::string>{"combinational loop in MAPEXPANDED through g2: no "
                                       "bidirectional pad's net, bus or ROM output on it to cut"});
}

// A loop only the mapped view has is a fault of the mapping.
TEST_F(FlowCheck, CombinationalLoopIsReported) {
    FlowCheckResult result = check_mapped_design(changed([](Qdm_Qdm& root) {
        Qdm_Block* g3 = physical_block(root, "g3");
        g3->GetPinByIName("I0")->AddSignalInternal(g3->GetPinByIName("OUT")->GetSignal(), true,
                                                   true);
    }));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.no_verdict);
    EXPECT_THAT(result.problems,
                ::testing::Contains("combinational loop in FRAGCOVERED through g3"));
}

TEST_F(FlowCheck, UnusableInputIsAnInputError) {
    const std::string unmapped = std::string(KOR_SOURCE_DIR) + "/examples/counter/counter.qdb";
    for (const std::string& file : {path("missing.qdb"), unmapped}) {
        FlowCheckResult result = check_mapped_design(file);
        EXPECT_FALSE(result.ok);
        EXPECT_THAT(result.input_error, HasSubstr(file));
    }
    EXPECT_THAT(check_mapped_design(fixture(), 1, 0).input_error,
                HasSubstr("vector count must be 1 to"));
}

// flowcheck's exit status and lines: 0 and the verdict, 1 and one line per problem
// before it, 2 for a usage error or an unusable file, 3 and one line for a loop that
// gives no verdict; the help and the version on standard output.
TEST_F(FlowCheck, CommandLine) {
    const std::string bad = changed([](Qdm_Qdm& root) {
        on_pin(root, "ff1", "CE",
               [](Qdm_Pin* ce) { ce->RemoveProperty(ce->GetPropertyByName("INVERTED")); });
    });
    const std::string looped = changed(loop_g2, nullptr, "faults.qdb", "looped.qdb");
    struct Run {
        std::string args;
        int status;
        std::string out; // what standard output holds
        std::string err; // and standard error
    };
    const Run runs[] = {
        {"--seed 9 --vectors 64 " + fixture(), 0,
         "flowcheck: " + fixture() + ": 64 vectors, seed 9: equivalent\n", ""},
        {bad, 1, "cut point ff1 CE", ""},
        {bad, 1, ": 256 vectors, seed 1: not equivalent, 1 problem\n", ""},
        {looped, 3,
         "flowcheck: " + looped +
             ": combinational loop in MAPEXPANDED through g2: no "
             "bidirectional pad's net, bus or ROM output on it to cut\nflowcheck: " +
             looped + ": 256 vectors, seed 1: no verdict\n",
         ""},
        {"--help", 0, "usage: flowcheck [--seed N] [--vectors N] FILE.qdb\n", ""},
        {"-h", 0, "Exit status: 0 equivalent;", ""},
        {"--version", 0, "flowcheck 1.0\n", ""},
        {"", 2, "", "flowcheck: no file given\nusage:"},
        {"--seed x " + fixture(), 2, "", "flowcheck: --seed takes a whole number"},
        {"--vectors 0 " + fixture(), 2, "", "--vectors takes 1 to"},
        {fixture() + " again.qdb", 2, "", "unexpected argument again.qdb"},
        {path("missing.qdb"), 2, "", "flowcheck: " + path("missing.qdb")},
    };
    for (const Run& run : runs) {
        const std::string out = path("out.txt"), err = path("err.txt");
        const int raw = std::system((std::string(KOR_BINARY_DIR) + "/bin/flowcheck " + run.args +
                                     " > " + out + " 2> " + err)
                                        .c_str());
        EXPECT_EQ(WEXITSTATUS(raw), run.status) << run.args;
        for (const auto& [file, text] : {std::pair{out, run.out}, std::pair{err, run.err}}) {
            const std::string got = kor_test::read_all(file);
            if (text.empty())
                EXPECT_EQ(got, "") << run.args;
            else
                EXPECT_THAT(got, HasSubstr(text)) << run.args;
        }
    }
}

// A net's value from its drivers; the lanes where they are shorted (known values
// that differ), and those where they may disagree (unknown ones counted as either).
TEST(FlowSim, NetsResolveTheirDrivers) {
    using namespace flowcheck;
    struct Driver {
        Value value;
        Drive drive;
    };
    struct Case {
        const char* name;
        std::vector<Driver> drivers;
        Value resolved;
        bool shorted;
        bool may_conflict;
    };
    const Drive strong = Drive::strong, weak = Drive::weak, weak1 = Drive::weak1,
                outside = Drive::external;
    const Case cases[] = {
        {"undriven", {}, VZ, false, false},
        {"strong over weak", {{V0, strong}, {V1, weak}}, V0, false, false},
        {"strong ones differ", {{V0, strong}, {V1, strong}}, VX, true, true},
        {"unknown beside known", {{VX, strong}, {V1, strong}}, VX, false, true},
        {"one unknown", {{VX, strong}}, VX, false, false},
        // An open-drain buffer drives a strong 0 or a weak 1: never a strong 1.
        {"open drain unknown, strong 0", {{VX, weak1}, {V0, strong}}, V0, false, false},
        {"open drain unknown, pull-up", {{VX, weak1}, {V1, weak}}, VX, false, false},
        {"open drains, pull-up", {{V1, weak1}, {V0, weak1}, {V1, weak}}, V0, false, false},
        {"floating and pull-down", {{VZ, strong}, {V0, weak}}, V0, false, false},
        {"outside where inside floats", {{VZ, strong}, {V1, outside}}, V1, false, false},
        {"inside over outside", {{V0, strong}, {V1, outside}}, V0, false, false},
        {"pulls differ", {{V1, weak}, {V0, weak}}, VX, true, true},
    };
    for (const Case& c : cases) {
        BitSim sim;
        const std::int32_t net = sim.add_net();
        for (const Driver& d : c.drivers) {
            Rule rule;
            rule.actions = {{false, false, 0, d.value}};
            sim.add_rules("driver", {}, {{net, false, d.drive}}, {rule});
        }
        ASSERT_TRUE(sim.schedule().empty());
        sim.run(1, 0);
        EXPECT_STREQ(value_text(lane_value(sim.net_value(net), 0)), value_text(c.resolved))
            << c.name;
        EXPECT_EQ(sim.shorted(net), c.shorted ? ~Word(0) : 0) << c.name;
        EXPECT_EQ(sim.may_conflict(net), c.may_conflict ? ~Word(0) : 0) << c.name;
    }
}

// A loop cut at a net settles from unknown: p = q' AND 1 and q = p' OR 1 (a prime for
// the value the cut net held) take two passes; r = r' stays unknown.
TEST(FlowSim, CutLoopsSettleFromUnknown) {
    using namespace flowcheck;
    BitSim sim;
    const std::int32_t p = sim.add_net(), q = sim.add_net(), r = sim.add_net();
    Expr gate;
    gate.num_inputs = 2;
    const PinRef one{-1, false, V1};
    gate.code = {Expr::in(0), Expr::in(1), Expr::and_};
    sim.add_expr("p", {{q, false, VX}, one}, gate, {p});
    gate.code = {Expr::in(0), Expr::in(1), Expr::or_};
    sim.add_expr("q", {{p, false, VX}, one}, gate, {q});
    Expr buffer;
    buffer.num_inputs = 1;
    buffer.code = {Expr::in(0)};
    sim.add_expr("r", {{r, false, VX}}, buffer, {r});
    EXPECT_FALSE(sim.schedule().empty());
    EXPECT_EQ(sim.looped_nets(), (std::vector<std::int32_t>{p, q, r}));
    sim.move_readers({{q, sim.hold(q)}, {r, sim.hold(r)}});
    ASSERT_TRUE(sim.schedule().empty());
    sim.run(1, 0);
    EXPECT_STREQ(value_text(lane_value(sim.net_value(p), 0)), "1");
    EXPECT_STREQ(value_text(lane_value(sim.net_value(q), 0)), "1");
    EXPECT_STREQ(value_text(lane_value(sim.net_value(r), 0)), "X");
}

// Precedence and errors of the function reader.
TEST(FlowFunction, ReadsConfigurationsAndEquations) {
    using flowcheck::Expr;
    struct Case {
        const char* text;
        std::vector<std::uint32_t> code;
    };
    const Case cases[] = {
        {"I0+I1*I2", {Expr::in(0), Expr::in(1), Expr::in(2), Expr::and_, Expr::or_}},
        {"(I0*~I1)+(~I0*I1)",
         {Expr::in(0), Expr::in(1), Expr::inv, Expr::and_, Expr::in(0), Expr::inv, Expr::in(1),
          Expr::and_, Expr::or_}},
        {"~(I0@I1)*1", {Expr::in(0), Expr::in(1), Expr::xor_, Expr::inv, Expr::one, Expr::and_}},
        {"((<0>*!<1>)+<2>)",
         {Expr::in(0), Expr::in(1), Expr::inv, Expr::and_, Expr::in(2), Expr::or_}},
        {"I0@I1+I2@0",
         {Expr::in(0), Expr::in(1), Expr::xor_, Expr::in(2), Expr::zero, Expr::xor_, Expr::or_}},
    };
    for (const Case& c : cases) {
        Expr expr;
        std::string error;
        ASSERT_TRUE(flowcheck::parse_function(c.text, 3, &expr, &error)) << c.text << ": " << error;
        EXPECT_EQ(expr.code, c.code) << c.text;
    }
    for (const char* bad : {"I3", "(I0*I1", "I0*I1)", "I0*", "I0 I1", "I0#I1", "<1", ""}) {
        Expr expr;
        std::string error;
        EXPECT_FALSE(flowcheck::parse_function(bad, 3, &expr, &error)) << bad;
        EXPECT_THAT(error, HasSubstr("\"" + std::string(bad) + "\"")) << bad;
    }
}

} // namespace

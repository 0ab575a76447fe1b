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
std::string fixture() {
    return std::string(KOR_SOURCE_DIR) + "/tests/flow/data/faults.qdb";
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
};

class FlowCheck : public QdmFiles {
protected:
    // The fixture with one change, saved in the scratch folder.
    std::string changed(const std::function<void(Qdm_Qdm&)>& change,
                        const std::function<void(Qdm_Qdm&, std::string&)>& edit = nullptr) {
        Qdm db(fixture().c_str(), "test", "1", false);
        std::string error, text;
        std::unique_ptr<Qdm_Qdm> root = qdm_read_file(&db, fixture().c_str(), &error);
        EXPECT_TRUE(root) << error;
        if (!root)
            return fixture();
        if (change)
            change(*root);
        EXPECT_TRUE(qdm_write_text(root.get(), &text, &error)) << error;
        if (edit)
            edit(*root, text);
        const std::string file = path("changed.qdb");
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
    FlowCheckResult result = check_mapped_design(changed(fault.change, fault.edit));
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

TEST_F(FlowCheck, CombinationalLoopIsReported) {
    FlowCheckResult result = check_mapped_design(changed([](Qdm_Qdm& root) {
        Qdm_Block* g3 = physical_block(root, "g3");
        g3->GetPinByIName("I0")->AddSignalInternal(g3->GetPinByIName("OUT")->GetSignal(), true,
                                                   true);
    }));
    EXPECT_FALSE(result.ok);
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
// before it, 2 for a usage error or an unusable file.
TEST_F(FlowCheck, CommandLine) {
    const std::string bad = changed([](Qdm_Qdm& root) {
        on_pin(root, "ff1", "CE",
               [](Qdm_Pin* ce) { ce->RemoveProperty(ce->GetPropertyByName("INVERTED")); });
    });
    struct Run {
        std::string args;
        int status;
        std::string output;
    };
    const Run runs[] = {
        {"--seed 9 --vectors 64 " + fixture(), 0,
         "flowcheck: " + fixture() + ": 64 vectors, seed 9: equivalent\n"},
        {bad, 1, "cut point ff1 CE"},
        {bad, 1, ": 256 vectors, seed 1: not equivalent, 1 problem\n"},
        {"", 2, "flowcheck: no file given\nusage:"},
        {"--seed x " + fixture(), 2, "flowcheck: --seed takes a whole number"},
        {"--vectors 0 " + fixture(), 2, "--vectors takes 1 to"},
        {fixture() + " again.qdb", 2, "unexpected argument again.qdb"},
        {path("missing.qdb"), 2, "flowcheck: " + path("missing.qdb")},
    };
    for (const Run& run : runs) {
        const std::string out = path("out.txt");
        const int raw = std::system(
            (std::string(KOR_BINARY_DIR) + "/bin/flowcheck " + run.args + " > " + out + " 2>&1")
                .c_str());
        EXPECT_EQ(WEXITSTATUS(raw), run.status) << run.args;
        EXPECT_THAT(kor_test::read_all(out), HasSubstr(run.output)) << run.args;
    }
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

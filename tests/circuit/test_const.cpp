// Pack constraints made from the properties of logical blocks, and the readers
// that turn logical properties into flags of frags, pins and signals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmsignug.h"
#include "model_fixture.h"
#include "pc/pc_areagroup.h"
#include "pc/pc_constmgr.h"
#include "pc/pc_constraint.h"
#include "pc/pc_loc.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"

using ::testing::ExitedWithCode;

namespace {

using PROPS = std::vector<std::pair<const char*, const char*>>;

// A block "u" (a primitive of the given type, or a hierarchical block for -1) inside
// a parent "mid" inside the top block.
struct ConstFixture : ModelFixture {
    // Declared ahead of the view, blocks and context, all of which are initialised from it in
    // turn.
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("d"), "EXPANDED");
    Qdm_Block* top = b.top(view, "top");
    Qdm_Block* mid = b.block(top, "mid");
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    // Records the messages from here on, so that tests can compare them as text.
    Port_MsgCapture capture;

    Qdh_PrimBlock* block(int prim, const PROPS& own, const PROPS& parent = {},
                         const char* name = "u") {
        // A negative prim asks for a hierarchical block; other values name the primitive type.
        Qdm_Block* blk = prim < 0 ? b.block(mid, name) : b.prim(mid, name, prim, 2);
        // A null value still adds the property, only without a string. The rows use this for
        // markers such as IOCOMP and for a LOC of the wrong kind.
        for (const auto& [prop, value] : own)
            value ? b.prop(blk, prop, value) : b.prop(blk, prop);
        // These go on mid, which every block of the fixture shares, so they are also inherited by
        // blocks made earlier or later in the same test.
        for (const auto& [prop, value] : parent)
            value ? b.prop(mid, prop, value) : b.prop(mid, prop);
        return QdmResolve(&ctx, blk);
    }
    // The warnings and errors so far, each marked W or E.
    std::vector<std::string> messages() const {
        // Messages of other levels are left out, so an empty list means no warning and no error,
        // not silence.
        std::vector<std::string> out;
        for (const Port_MsgRecord& r : capture.get_records())
            if (r.level == Port_MsgLevel::Warning || r.level == Port_MsgLevel::Error)
                out.push_back((r.level == Port_MsgLevel::Warning ? "W " : "E ") + r.text);
        return out;
    }
};

std::string text(const char* s) {
    // Lets a missing string be printed; building a std::string from a null pointer is undefined.
    return s ? s : "-";
}

// A constraint in one line: block name, excluded name, macro, relative location,
// location (with "/h" when hierarchical) and area group.
std::string describe(const PC_CONSTRAINT* c) {
    // No constraint at all reads "none", which differs from an empty constraint, whose six fields
    // are all "-".
    if (!c)
        return "none";
    // The suffix separates a location that applies to the block itself from one marked
    // hierarchical: P1 against P1/h.
    std::string loc = c->getLoc() ? std::string(c->getLoc()->getString()) +
                                        (c->getLoc()->isHierarchical() ? "/h" : "")
                                  : "-";
    return text(c->getBlkname()) + " " + text(c->getXBlkname()) + " " + text(c->getMacroname()) +
           " " + text(c->getRloc() ? c->getRloc()->getString() : nullptr) + " " + loc + " " +
           text(c->getAreaGroup() ? c->getAreaGroup()->getName() : nullptr);
}

// AND and BUF stand for the simple gates, which refuse most properties, and FF for the blocks that
// accept them.
const int GATE_AND = Qdh_PrimBlock::PRIM_AND;
const int GATE_BUF = Qdh_PrimBlock::PRIM_BUF;
const int FLOP = Qdh_PrimBlock::PRIM_FF;

struct MAKE_ROW {
    const char* what;
    int prim;
    PROPS own, parent;
    signed char allow_gates;
    // Passed to PC_RLOC for the duration of the row. With 3, a relative location such as R1C1
    // needs an extension, as in R1C1.S.
    int ext_type;
    const char* expected; // as describe() gives it
    std::vector<std::string> messages;
};

// GoogleTest finds this overload by argument type and prints the row's description instead of its
// raw bytes.
void PrintTo(const MAKE_ROW& row, std::ostream* os) {
    *os << row.what;
}

class MakeConst : public ::testing::TestWithParam<MAKE_ROW> {};

TEST_P(MakeConst, TakesThePropertiesByPrecedence) {
    const MAKE_ROW& row = GetParam();
    ConstFixture t;
    // The setting is static and outlives the fixture, so it is put back to 0 at the end. The
    // checks in between are EXPECTs, which do not return early and skip that reset.
    PC_RLOC::set_ext_type(row.ext_type);
    Qdh_PrimBlock* blk = t.block(row.prim, row.own, row.parent);
    PC_CONSTRAINT* c = t.factory->make_const_from_props(blk, row.allow_gates);
    EXPECT_EQ(describe(c), row.expected);
    EXPECT_EQ(t.messages(), row.messages);
    // The rows that expect "none" have a null pointer here, and deleting null does nothing.
    delete c;
    PC_RLOC::set_ext_type(0);
}

// The leading W is the mark that messages() adds; the rest is the text of the warning.
const char GATE_LOC[] = "W Property LOC on u not supported for simple gates - ignoring.\n";

// BLKNM beats COMP even from a higher block, and between equals the nearest holder wins. RLOC
// beats RELLOC in either order; both count only on the block itself and need a macro name. An
// inherited LOC is hierarchical, and so is an own LOC under an inherited area group, which gives
// "- - - - P1/h G". A simple gate keeps a lone area group but is refused its other properties,
// with a warning only for those on the gate itself, unless gates are allowed or an IOCOMP lies
// above.
INSTANTIATE_TEST_SUITE_P(
    Rows, MakeConst,
    ::testing::Values(
        MAKE_ROW{"nothing", FLOP, {{"TYPE", "FD"}}, {}, 0, 0, "none", {}},
        MAKE_ROW{"a BLKNM above beats a COMP on the block",
                 FLOP,
                 {{"COMP", "A"}},
                 {{"BLKNM", "B"}},
                 0,
                 0,
                 "B - - - - -",
                 {}},
        MAKE_ROW{"the nearest BLKNM wins",
                 FLOP,
                 {{"BLKNM", "A"}},
                 {{"BLKNM", "B"}},
                 0,
                 0,
                 "A - - - - -",
                 {}},
        MAKE_ROW{"the nearest COMP wins",
                 FLOP,
                 {{"COMP", "A"}},
                 {{"COMP", "B"}},
                 0,
                 0,
                 "A - - - - -",
                 {}},
        MAKE_ROW{"BLKNM after COMP on one block",
                 FLOP,
                 {{"COMP", "A"}, {"BLKNM", "B"}},
                 {},
                 0,
                 0,
                 "B - - - - -",
                 {}},
        MAKE_ROW{"inherited excluded name and area group",
                 -1,
                 {},
                 {{"QBLKNM", "X"}, {"AREA_GROUP", "G"}},
                 0,
                 0,
                 "- X - - - G",
                 {}},
        MAKE_ROW{"RLOC beats RELLOC",
                 FLOP,
                 {{"RELLOC", "R1C1"}, {"RLOC", "R2C2"}, {"MACRONAME", "M"}},
                 {},
                 0,
                 0,
                 "- - M R2C2 - -",
                 {}},
        MAKE_ROW{"RLOC beats a RELLOC after it",
                 FLOP,
                 {{"RLOC", "R2C2"}, {"RELLOC", "R1C1"}, {"MACRONAME", "M"}},
                 {},
                 0,
                 0,
                 "- - M R2C2 - -",
                 {}},
        MAKE_ROW{"RELLOC alone",
                 FLOP,
                 {{"RELLOC", "R-1C0"}, {"MACRONAME", "M"}},
                 {},
                 0,
                 0,
                 "- - M R-1C0 - -",
                 {}},
        MAKE_ROW{"relative locations are not inherited and the macro name goes with them",
                 FLOP,
                 {},
                 {{"RLOC", "R1C1"}, {"MACRONAME", "M"}},
                 0,
                 0,
                 "none",
                 {}},
        MAKE_ROW{"RLOC with a LOC above drops the LOC",
                 FLOP,
                 {{"RLOC", "R1C1"}, {"MACRONAME", "M"}},
                 {{"LOC", "P1"}},
                 0,
                 0,
                 "- - M R1C1 - -",
                 {"W Can't use both RLOC and LOC constraints on u.  Ignoring the LOC.\n"}},
        MAKE_ROW{"RLOC without macro name",
                 FLOP,
                 {{"RLOC", "R1C1"}, {"BLKNM", "B"}},
                 {},
                 0,
                 0,
                 "none",
                 {"E Comp u has RLOC but no macroname\n"}},
        MAKE_ROW{"RLOC that does not parse",
                 FLOP,
                 {{"RLOC", "X1"}, {"MACRONAME", "M"}},
                 {},
                 0,
                 0,
                 "none",
                 {"E Bad format for RLOC constraint X1 on u.\n"}},
        MAKE_ROW{"RLOC without a required extension",
                 FLOP,
                 {{"RLOC", "R1C1"}, {"MACRONAME", "M"}},
                 {},
                 0,
                 3,
                 "none",
                 {"E An extension is required on the RLOC parameter for u.\n"}},
        MAKE_ROW{"RLOC with a required extension",
                 FLOP,
                 {{"RLOC", "R1C1.S"}, {"MACRONAME", "M"}},
                 {},
                 0,
                 3,
                 "- - M R1C1.S - -",
                 {}},
        MAKE_ROW{"own LOC", FLOP, {{"LOC", "P1"}}, {}, 0, 0, "- - - - P1 -", {}},
        MAKE_ROW{
            "inherited LOC is hierarchical", FLOP, {}, {{"LOC", "P1"}}, 0, 0, "- - - - P1/h -", {}},
        MAKE_ROW{"own LOC with an inherited area group is hierarchical",
                 FLOP,
                 {{"LOC", "P1"}},
                 {{"AREA_GROUP", "G"}},
                 0,
                 0,
                 "- - - - P1/h G",
                 {}},
        MAKE_ROW{"a property of another kind counts as absent",
                 FLOP,
                 {{"LOC", nullptr}, {"BLKNM", "B"}},
                 {},
                 0,
                 0,
                 "B - - - - -",
                 {}},
        // Simple gates.
        MAKE_ROW{"gate with own LOC",
                 GATE_AND,
                 {{"LOC", "P1"}},
                 {{"AREA_GROUP", "G"}},
                 0,
                 0,
                 "none",
                 {GATE_LOC}},
        MAKE_ROW{"gate with every kind on itself",
                 GATE_AND,
                 {{"BLKNM", "B"}, {"AREA_GROUP", "G"}, {"RLOC", "R1C1"}},
                 {},
                 0,
                 0,
                 "none",
                 {"W Property BLKNM on u not supported for simple gates - ignoring.\n",
                  "W Property RLOC on u not supported for simple gates - ignoring.\n"}},
        MAKE_ROW{"gate under a LOC", GATE_AND, {}, {{"LOC", "P1"}}, 0, 0, "none", {}},
        MAKE_ROW{"gate under an I/O component",
                 GATE_AND,
                 {{"LOC", "P1"}},
                 {{"IOCOMP", nullptr}},
                 0,
                 0,
                 "- - - - P1 -",
                 {}},
        MAKE_ROW{
            "gate with gates allowed", GATE_AND, {{"LOC", "P1"}}, {}, 1, 0, "- - - - P1 -", {}},
        MAKE_ROW{"gate with only its own area group",
                 GATE_AND,
                 {{"AREA_GROUP", "G"}},
                 {},
                 0,
                 0,
                 "- - - - - G",
                 {}},
        MAKE_ROW{"gate with only an inherited area group",
                 GATE_AND,
                 {},
                 {{"AREA_GROUP", "G"}},
                 0,
                 0,
                 "- - - - - G",
                 {}},
        MAKE_ROW{"buffer with LOC",
                 GATE_BUF,
                 {{"LOC", "P1"}, {"TYPE", "IBUF"}},
                 {},
                 0,
                 0,
                 "none",
                 {GATE_LOC}}));

TEST(MakeConst, BlocksNamingOneAreaGroupShareItBeyondTheirManager) {
    auto replacement = std::make_unique<PC_CONSTMGR>(); // the caller's, outliving the factory
    ConstFixture t;
    PC_CONSTRAINT* a = t.factory->make_const_from_props(t.block(FLOP, {{"AREA_GROUP", "G"}}), 0);
    PC_CONSTRAINT* b =
        t.factory->make_const_from_props(t.block(FLOP, {{"AREA_GROUP", "G"}}, {}, "v"), 0);
    // Stops here if no group was made, since two null groups would compare equal in the next
    // check.
    ASSERT_NE(a->getAreaGroup(), nullptr);
    EXPECT_EQ(a->getAreaGroup(), b->getAreaGroup());
    EXPECT_EQ(t.factory->get_constraints_manager()->findGroup("G"), a->getAreaGroup());
    // After this delete and the change of manager, b must still reach its group, so the group's
    // life cannot hang on either of them.
    delete a;
    t.factory->set_constraints_manager(replacement.get());
    EXPECT_STREQ(b->getAreaGroup()->getName(), "G");
    PC_CONSTRAINT* c =
        t.factory->make_const_from_props(t.block(FLOP, {{"AREA_GROUP", "G"}}, {}, "w"), 0);
    // Groups are shared by name within one manager only. The new manager has not seen G, so it
    // makes another one.
    EXPECT_NE(c->getAreaGroup(), b->getAreaGroup());
    EXPECT_EQ(replacement->findGroup("G"), c->getAreaGroup());
    delete b;
    delete c;
}

// An unparsable LOC, with and without VOR_MAP_LOCWARN, which is read once: each
// row runs in a process of its own.
TEST(MakeConst, UnparsableLocationsFollowTheSwitch) {
    struct Case {
        bool locwarn;
        const char* loc;
        // Matched as a regular expression, which is why the full stops are escaped.
        const char* message;
        // The block name of the resulting constraint. With the switch the bad LOC is dropped and
        // BLKNM B still makes a constraint; without it nothing is made.
        const char* kept;
    };
    const Case cases[] = {
        {true, "TL", "W Bad format for LOC constraint TL on u\\. Ignoring\\.\\.\\.", "B"},
        {true, "P_", "W Bad format for LOC constraint P_ on u\\. Ignoring\\.\\.\\.", "B"},
        {false, "TL",
         "E Bad format for LOC constraint TL on u\\.  Edge and half edge constraints are no "
         "longer supported\\.  To bypass this error set the environment variable "
         "'VOR_MAP_LOCWARN'\\.",
         "none"},
        {false, "P_",
         "E Bad format for LOC constraint P_ on u\\. To bypass this error set the environment "
         "variable 'VOR_MAP_LOCWARN'\\.",
         "none"},
    };
    // The switch is turned on with the value 0, so being set is what counts, not the value. The
    // child prints its messages and then "@ " with the block name, and the pattern joins the two
    // so that both are checked at once. IOCOMP on the parent lets the buffer take a LOC at all.
    for (const Case& c : cases) {
        std::string expected = std::string(c.message) + "\n@ " + c.kept;
        EXPECT_EXIT(
            {
                if (c.locwarn)
                    setenv("VOR_MAP_LOCWARN", "0", 1);
                else
                    unsetenv("VOR_MAP_LOCWARN");
                ConstFixture t;
                Qdh_PrimBlock* blk =
                    t.block(GATE_BUF, {{"LOC", c.loc}}, {{"IOCOMP", nullptr}, {"BLKNM", "B"}});
                PC_CONSTRAINT* made = t.factory->make_const_from_props(blk, 0);
                for (const std::string& m : t.messages())
                    std::fprintf(stderr, "%s", m.c_str());
                std::fprintf(stderr, "@ %s\n", made ? made->getBlkname() : "none");
                std::exit(0);
            },
            ExitedWithCode(0), expected)
            << c.loc << (c.locwarn ? " with" : " without") << " the switch";
    }
}

TEST(AddLocConstraint, GivesALocationOnlyConstraintOnce) {
    ConstFixture t;
    MM_FRAG* f = t.frag("F");
    // Q does not parse, which is an error but not fatal. The frag stays without a constraint, so
    // the next call can still give it one.
    t.factory->add_loc_constraint(t.nug, f, "Q");
    EXPECT_EQ(f->get_pack_constraint(), nullptr);
    EXPECT_EQ(t.messages(), std::vector<std::string>{"E Bad format for LOC constraint Q on F.\n"});
    t.factory->add_loc_constraint(t.nug, f, "P7");
    EXPECT_EQ(describe(f->get_pack_constraint()), "- - - - P7 -");
    // The frag already holds P7, and a second location is fatal instead of replacing it. The death
    // test reads stderr, so the child opens a capture of its own before the call.
    EXPECT_EXIT(
        {
            Port_MsgCapture loud(false);
            t.factory->add_loc_constraint(t.nug, f, "P8");
        },
        ExitedWithCode(3),
        "Can't add LOC constraint from string, frag already has packing constraint\n\\.");
}

struct VALID_ROW {
    const char* what;
    int prim;
    PROPS own, parent;
    // Whether a constraint could be made, which is separate from the messages: a row may be valid
    // and still warn.
    bool valid;
    std::vector<std::string> messages;
};

void PrintTo(const VALID_ROW& row, std::ostream* os) {
    *os << row.what;
}

class ValidConstraint : public ::testing::TestWithParam<VALID_ROW> {};

TEST_P(ValidConstraint, ChecksWithoutBuilding) {
    const VALID_ROW& row = GetParam();
    ConstFixture t;
    // Any nonzero answer counts as valid, hence the comparison before it meets the bool.
    EXPECT_EQ(t.factory->is_valid_constraint(t.block(row.prim, row.own, row.parent)) != 0,
              row.valid);
    EXPECT_EQ(t.messages(), row.messages);
}

// The verdicts follow the same rules as building. RLOC with LOC stays valid because only the LOC
// is dropped, while an RLOC that lacks a macro name or does not parse is invalid. A gate under an
// inherited BLKNM is invalid without a message, since the property is not on the gate itself.
INSTANTIATE_TEST_SUITE_P(
    Rows, ValidConstraint,
    ::testing::Values(
        VALID_ROW{"flop with everything",
                  FLOP,
                  {{"BLKNM", "B"}, {"RLOC", "R1C1"}, {"MACRONAME", "M"}},
                  {{"QBLKNM", "X"}},
                  true,
                  {}},
        VALID_ROW{"gate with own LOC", GATE_AND, {{"LOC", "P1"}}, {}, false, {GATE_LOC}},
        VALID_ROW{"gate under BLKNM", GATE_AND, {}, {{"BLKNM", "B"}}, false, {}},
        VALID_ROW{"gate under an I/O component",
                  GATE_AND,
                  {{"LOC", "P1"}},
                  {{"IOCOMP", nullptr}},
                  true,
                  {}},
        VALID_ROW{"RLOC and LOC",
                  FLOP,
                  {{"RLOC", "R1C1"}, {"MACRONAME", "M"}, {"LOC", "P1"}},
                  {},
                  true,
                  {"W Can't use both RLOC and LOC constraints on u.  Ignoring the LOC.\n"}},
        VALID_ROW{"RLOC without macro name",
                  FLOP,
                  {{"RLOC", "R1C1"}},
                  {},
                  false,
                  {"E Comp u has RLOC but no macroname\n"}},
        VALID_ROW{"bad RLOC",
                  FLOP,
                  {{"RLOC", "R1"}, {"MACRONAME", "M"}},
                  {},
                  false,
                  {"E Bad format for RLOC constraint R1 on u.\n"}}));

TEST(PropertyLookup, LowestAndHighestHolders) {
    ConstFixture t;
    t.b.prop(t.top, "P", "top");
    // An integer, so that the plain lookup finds it while the string lookup must answer null.
    t.b.prop(t.top, "ONLY_TOP", std::int32_t{3});
    // P now sits on all three levels, so the lowest holder is the block itself and the highest is
    // top, with mid never chosen.
    Qdh_PrimBlock* blk = t.block(FLOP, {{"P", "own"}}, {{"P", "mid"}});
    MM_FACTORY* f = t.factory;
    EXPECT_STREQ(f->get_lowest_string_prop(blk, "P"), "own");
    EXPECT_STREQ(f->get_highest_string_prop(blk, "P"), "top");
    // With a single holder, lowest and highest meet in the same property. The next check rules out
    // that both are merely null.
    EXPECT_EQ(f->get_lowest_prop(blk, "ONLY_TOP"), f->get_highest_prop(blk, "ONLY_TOP"));
    EXPECT_NE(f->get_lowest_prop(blk, "ONLY_TOP"), nullptr);
    EXPECT_EQ(f->get_lowest_string_prop(blk, "ONLY_TOP"), nullptr);
    EXPECT_EQ(f->get_highest_prop(blk, "NONE"), nullptr);
}

TEST(PropertyLookup, CheckForGateAndEdgeLocations) {
    ConstFixture t;
    MM_FACTORY* f = t.factory;
    Qdh_PrimBlock* gate = t.block(GATE_AND, {{"LOC", "P1"}}, {{"BLKNM", "B"}});
    Qdh_PrimBlock* flop = t.block(FLOP, {}, {}, "v");
    // The flop has no LOC at all and still passes, because the restriction concerns simple gates
    // only.
    EXPECT_TRUE(f->checkforgate(flop, "LOC"));
    // BLKNM is inherited and QBLKNM absent, so both are refused silently. A warning needs the
    // property on the gate itself.
    EXPECT_FALSE(f->checkforgate(gate, "BLKNM"));
    EXPECT_FALSE(f->checkforgate(gate, "QBLKNM"));
    // Has to come before the LOC check, which adds the first warning to the same capture.
    EXPECT_TRUE(t.messages().empty());
    EXPECT_FALSE(f->checkforgate(gate, "LOC"));
    EXPECT_EQ(t.messages(), std::vector<std::string>{GATE_LOC});
    EXPECT_FALSE(f->ioedgeloc(gate, "TL"));
    // Added after the gate was resolved and still seen, so the lookup reads the parent's
    // properties at the time of the call. It turns the answers for both LOC and the edge
    // locations.
    t.b.prop(t.mid, "IOCOMP");
    EXPECT_TRUE(f->checkforgate(gate, "LOC"));
    // A pair is accepted in either order, as TL and LT show, and so is the single letter B. TB is
    // refused even under the I/O component.
    for (const char* corner : {"TL", "RB", "LT", "B"})
        EXPECT_TRUE(f->ioedgeloc(gate, corner)) << corner;
    EXPECT_FALSE(f->ioedgeloc(gate, "TB"));
}

// The import's readers of frag, pin and signal properties.
struct ReadFixture : ConstFixture {
    // A factory whose constraints carry a modular cell type.
    struct ModularFactory : MM_FACTORY {
        // Replaces the step in which the reader gets its constraint, so the modular type is in
        // place before the reader decides what to protect.
        PC_CONSTRAINT* create_frag_const_from_props(Qdh_PrimBlock* blk) override {
            PC_CONSTRAINT* c = make_const_from_props(blk, 0);
            // A block without properties yields null. An empty constraint is made then, which is
            // how a row can have the modular type and nothing else.
            if (!c)
                c = new PC_CONSTRAINT;
            c->set_modular_cell_type(1);
            return c;
        }
    };
    MM_FRAG* lut = add("L", new MM_LUT_NUGGET(2, "(<0>*<1>)"));
};

TEST(ReadFragConstraints, ProtectsALookUpTableTiedToAPlace) {
    struct Case {
        const char* what;
        PROPS props;
        bool modular;
        // In order: a constraint was attached, the output pin carries both protecting flags, and
        // the first input is kept from being collapsed.
        bool constrained, out_protected, in_locked;
    };
    // An area group names a region and does not protect the output, while a location, a block name
    // or a modular type does. LOCK_PINS works without any constraint and is the one row that also
    // locks the input.
    const Case cases[] = {
        {"nothing", {}, false, false, false, false},
        {"area group only", {{"AREA_GROUP", "G"}}, false, true, false, false},
        {"modular cell type only", {}, true, true, true, false},
        {"location", {{"LOC", "P1"}}, false, true, true, false},
        {"block name", {{"BLKNM", "B"}}, false, true, true, false},
        {"LOCK_PINS without constraint", {{"LOCK_PINS", nullptr}}, false, false, true, true},
    };
    for (const Case& c : cases) {
        ReadFixture t;
        ReadFixture::ModularFactory modular;
        // Only the reader changes; the frag and its circuit belong to the fixture's factory in
        // both cases.
        MM_FACTORY* reader = c.modular ? &modular : t.factory;
        reader->read_frag_constraints(t.nug, t.lut, t.block(FLOP, c.props));
        EXPECT_EQ(t.lut->get_pack_constraint() != nullptr, c.constrained) << c.what;
        MM_PIN* out = t.lut->get_out_pin_by_count(0);
        // The output counts as protected only when both flags are set.
        EXPECT_EQ(out->no_push_bufinv() && out->no_collapse_lut(), c.out_protected) << c.what;
        EXPECT_EQ(t.lut->get_in_pin_by_count(0)->no_collapse_lut() != 0, c.in_locked) << c.what;
    }
}

TEST(ReadSigAndPin, PropertiesGiveFlagsAndLocks) {
    ConstFixture t;
    Qdm_Block* blk = t.b.prim(t.mid, "g", GATE_AND, 2);
    Qdm_Signal* lsig = t.b.signal(t.mid, "n", {blk->GetPin(0)});
    Qdm_Network* net = lsig->GetNetwork();
    // NOCLIP is given as 0 and the flag is still expected, so its presence decides and not its
    // value.
    t.b.prop(net, "NOCLIP", std::int32_t{0});
    t.b.prop(net, "POWER", std::int32_t{0});
    // The two pins differ in the kind of the value: an integer target is ignored and gives no
    // lock, while the string SLOW becomes the lock.
    t.b.prop(blk->GetPin(0), "PINTARGET", std::int32_t{5});
    t.b.prop(blk->GetPin(1), "PINTARGET", "SLOW");
    Qdh_PrimNetwork* pnet = QdmResolve(&t.ctx, net);
    MM_SIG* s = t.sig("n");
    t.factory->read_sig_constraints(t.nug, s, pnet);
    t.factory->read_sig_info(t.nug, s, pnet);
    MM_SIG_NUGGET* sn = t.nug->get_nugget(s);
    EXPECT_TRUE(sn->no_clip());
    // Nothing on the network asks for this flag, so it shows that NOCLIP does not set its
    // neighbour as well.
    EXPECT_FALSE(sn->no_merge());
    // With 1 and Z ruled out and 0 still possible, the network given POWER 0 is left as a constant
    // 0.
    EXPECT_TRUE(sn->is_never_1());
    EXPECT_TRUE(sn->is_never_Z());
    EXPECT_FALSE(sn->is_never_0());

    MM_FRAG* f = t.frag("F");
    Qdh_PrimBlock* pblk = QdmResolve(&t.ctx, blk);
    // Input i of the frag takes its properties from pin i of the block, so the two must be counted
    // in step.
    for (int i = 0; i < 2; ++i)
        t.factory->read_pin_constraints(t.nug, f->get_in_pin_by_count(i), pblk->GetPin(i));
    EXPECT_EQ(f->get_in_pin_by_count(0)->get_pinlock(), nullptr);
    EXPECT_STREQ(f->get_in_pin_by_count(1)->get_pinlock(), "SLOW");
}

} // namespace

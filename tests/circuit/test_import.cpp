// Reading a logical design into a circuit: the walk, the frags and their connections,
// the names, the entry points and what the import owns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "basmmanno.h"
#include "basmmsignug.h"
#include "basmmwalk.h"
#include "cct_fixture.h"
#include "import_fixture.h"
#include "port/port_msg.h"
#include "qdh/qdh_mapcorr.h"
#include "qdm_test_util.h"

using ::testing::ElementsAre;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

namespace {

constexpr auto IN = Qdm_Pin::PIN_INPUT;
constexpr auto OUT = Qdm_Pin::PIN_OUTPUT;

// top
//   core (pins A, B in, Y out): u1 = AND(A, B) -> n1, u2 = BUF(n1) -> Y
//   timing (trash), holding the primitive "inner"
//   sink = BUF(y), its output unconnected
struct Hierarchy : ImportFixture {
    // The pins are made in the listed order, so GetPin(0) is A, GetPin(1) is B and GetPin(2) is Y.
    // Reordering the list would silently rewire the signals below.
    Qdm_Block* core = leaf(top, "core", {IN, IN, OUT});
    // A primitive's output pin follows its inputs: with two inputs u1 drives from pin 2, and with
    // one input u2 and sink drive from pin 1.
    Qdm_Block* u1 = b.prim(core, "u1", Qdh_PrimBlock::PRIM_AND, 2);
    Qdm_Block* u2 = b.prim(core, "u2", Qdh_PrimBlock::PRIM_BUF, 1);
    Qdm_Block* timing = b.block(top, "timing");
    Qdm_Block* inner = b.prim(timing, "inner", Qdh_PrimBlock::PRIM_BUF, 1);
    Qdm_Block* sink = b.prim(top, "sink", Qdh_PrimBlock::PRIM_BUF, 1);

    Hierarchy() {
        // The mark takes the whole subtree out of the import: the block itself is recorded in the
        // clipped annotation, and "inner" below it never becomes a frag.
        b.prop(timing, "TRASH");
        // Each pin of core sits on a signal outside and on one inside, which joins the two levels
        // into one network. The seven signals made here therefore give four in the circuit: a with
        // a_in, b with b_in, n1 alone, and y with y_in.
        b.signal(top, "a", {core->GetPin(0)});
        b.signal(top, "b", {core->GetPin(1)});
        b.signal(top, "y", {core->GetPin(2), sink->GetPin(0)});
        b.signal(core, "a_in", {core->GetPin(0), u1->GetPin(0)});
        b.signal(core, "b_in", {core->GetPin(1), u1->GetPin(1)});
        b.signal(core, "n1", {u1->GetPin(2), u2->GetPin(0)});
        b.signal(core, "y_in", {u2->GetPin(1), core->GetPin(2)});
    }
};

// The names of the objects with tags 1 to n ("-" for a tag without object).
template <class Find> std::vector<std::string> names_by_tag(std::int32_t n, Find find) {
    std::vector<std::string> names;
    for (std::int32_t tag = 1; tag <= n; ++tag) {
        auto* object = find(tag);
        names.push_back(object ? object->get_name() : "-");
    }
    return names;
}

// Gives the blocks in the order in which the annotation lists them, which the callers compare
// exactly. The names are the blocks' own, without the path of their parents.
std::vector<std::string> logblk_names(MM_ANNO* anno) {
    std::vector<std::string> names;
    for (Qdh_PrimBlock* blk : mm_logblks(anno))
        names.push_back(blk->GetNativeQdmBlock()->GetName());
    return names;
}

} // namespace

// The main check of a plain import. It covers the order of tags, the joining of networks across
// levels, the trash subtree, and the views and correlation manager that the import sets up.
TEST(Import, OneFragPerTerminalBlockAndOneSignalPerNetwork) {
    Port_MsgCapture capture;
    Hierarchy t;
    t.import();
    EXPECT_CCT_OK(t.cct);
    EXPECT_EQ(t.cct->get_num_frags(), 3);
    // Tags follow the walk, which finishes the children of core before it reaches sink. The trash
    // block in between uses up no tag.
    EXPECT_THAT(names_by_tag(3, [&](int tag) { return t.cct->find_frag_by_tag(tag); }),
                ElementsAre("u1", "u2", "sink"));
    EXPECT_EQ(t.cct->get_num_sigs(), 4);
    // A joined network goes by its name at the outermost level, so a_in, b_in and y_in do not
    // appear. The signal n1 exists only inside core and gets the path of its block as a prefix.
    EXPECT_THAT(names_by_tag(4, [&](int tag) { return t.cct->find_sig_by_tag(tag); }),
                ElementsAre("a", "b", "core/n1", "y"));
    // One read of constraints per frag; neither core nor the trash subtree adds to the count.
    EXPECT_EQ(t.factory->constraint_reads, 3);
    MM_FRAG* u2 = t.frag("u2");
    // Pin 0 is the input of both buffers. For sink this shows that the signal crosses the boundary
    // of core: u2 drives it inside, and it is found under the outer name y.
    EXPECT_EQ(t.sig_on(u2, 0), t.cct->find_sig_by_name("core/n1"));
    EXPECT_EQ(t.sig_on(t.frag("sink"), 0), t.cct->find_sig_by_name("y"));
    // An unconnected output is allowed: the pin exists on the frag and has no signal, and the
    // import gives no warning for it.
    EXPECT_EQ(t.frag("sink")->get_out_pin_by_count(0)->get_sig(), nullptr);
    EXPECT_STREQ(u2->get_anno()->get_type(), "default");
    EXPECT_THAT(logblk_names(u2->get_anno()), ElementsAre("u2"));
    EXPECT_EQ(u2->get_orig_blk()->GetNativeQdmBlock(), t.u2);
    EXPECT_EQ(t.cct->find_frag_by_name("inner"), nullptr);
    ASSERT_NE(t.cct->get_clipped_anno(), nullptr);
    // The circuit and the nugget's annotation list must hand out the same object, since blocks
    // recorded through one have to be visible through the other.
    EXPECT_EQ(t.cct->get_clipped_anno(), t.nug->get_annos()->get_clipped_anno());
    EXPECT_THAT(logblk_names(t.cct->get_clipped_anno()), ElementsAre("timing"));

    EXPECT_STREQ(t.view->GetName(), "MAPEXPANDED");
    Qdm_View* fragcov = t.view->GetDesign()->GetViewByName("FRAGCOVERED");
    ASSERT_NE(fragcov, nullptr);
    // The import creates the physical view without a top block; only the view itself exists at
    // this point.
    EXPECT_EQ(fragcov->GetBlock(), nullptr);
    EXPECT_EQ(t.nug->get_fragcov_view(), fragcov);
    ASSERT_NE(t.cct->get_corr_mgr(), nullptr);
    EXPECT_EQ(t.cct->get_corr_mgr()->GetLogicalView(), t.view);
    EXPECT_EQ(t.cct->get_corr_mgr()->GetPhysicalView(), fragcov);
    EXPECT_TRUE(capture.get_texts(Port_MsgLevel::Warning).empty());
}

TEST(Import, TheTopBlockIsNeverTrashNorTerminal) {
    Port_MsgCapture capture;
    ImportFixture t;
    // The mark would clip any other block. Here the top is also empty, so it would otherwise count
    // as terminal; the expected result is no frag, nothing clipped and a single warning.
    t.b.prop(t.top, "TRASH");
    t.import();
    EXPECT_EQ(t.cct->get_num_frags(), 0);
    EXPECT_EQ(t.cct->get_clipped_anno()->get_num_logblks(), 0);
    EXPECT_THAT(capture.get_texts(Port_MsgLevel::Warning),
                ElementsAre(HasSubstr("Block top is not a recognized logical block.")));
}

// A name held first by a look-up table or by a phantom: the warning gives both blocks'
// tags, and the second frag's temporary name is resolved after the walk.
class ImportSameName : public ::testing::TestWithParam<const char*> {};

TEST_P(ImportSameName, BlocksAreWarnedAndRenamed) {
    Port_MsgCapture capture;
    ImportFixture t;
    Qdm_Block* sub = t.b.block(t.top, "sub");
    Qdm_Block* first = t.b.prim(sub, "u", Qdh_PrimBlock::PRIM_BUF, 1, 21);
    // The parameter is the property name: EQN makes the first block a look-up table, LUTMAP makes
    // it a phantom. Frags are named after the block alone, so sub's "u" collides with the top's
    // "u" although their parents differ.
    t.b.prop(first, GetParam(), "<0>");
    t.b.prim(t.top, "u", Qdh_PrimBlock::PRIM_BUF, 1, 22);
    t.import();
    EXPECT_THAT(capture.get_texts(Port_MsgLevel::Warning),
                ElementsAre("QDM blocks with tags 21 22 have the same name, u\n"));
    // The first block takes tag 1 even when it is a phantom, so the second one is at tag 2 in both
    // cases.
    MM_FRAG* second = t.cct->find_frag_by_tag(2);
    ASSERT_NE(second, nullptr);
    EXPECT_STRNE(second->get_name(), "u");
    // Looking the frag up by its new name shows that the circuit's name table was updated along
    // with the frag.
    EXPECT_EQ(t.frag(second->get_name()), second);
}

INSTANTIATE_TEST_SUITE_P(FirstHolder, ImportSameName, ::testing::Values("EQN", "LUTMAP"));

// A pad that would be renamed is an error: its name is the name of its I/O. A block
// renamed for a pad's sake is not.
class ImportSamePadName : public ::testing::TestWithParam<bool> {};

TEST_P(ImportSamePadName, OnlyARenamedPadIsAnError) {
    const bool pad_first = GetParam();
    Port_MsgCapture capture;
    ImportFixture t;
    // The comparison gives the pad to tag 21 when pad_first is true and to tag 22 when it is
    // false; the other block is a VCC. For pad_first false, tag 21 gives true == false, hence VCC,
    // and tag 22 gives false == false, hence the pad.
    for (std::int32_t tag : {21, 22})
        t.b.prim(t.top, "u",
                 (tag == 21) == pad_first ? Qdh_PrimBlock::PRIM_PAD : Qdh_PrimBlock::PRIM_VCC, 0,
                 tag);
    t.import();
    EXPECT_THAT(capture.get_texts(Port_MsgLevel::Warning),
                ElementsAre("QDM blocks with tags 21 22 have the same name, u\n"));
    const std::vector<std::string> renamed_pad = {
        "Pad \"u\" (tag 22) has the name of the block of tag 21, so the mapped design would name "
        "it otherwise; a pad's name is the name of its I/O. Give each pad a name of its own.\n"};
    // The block with tag 22 comes second and is the one renamed, so the error is expected only
    // when that block is the pad. The warning about equal names appears in both orders.
    EXPECT_EQ(capture.get_texts(Port_MsgLevel::Error),
              pad_first ? std::vector<std::string>{} : renamed_pad);
}

INSTANTIATE_TEST_SUITE_P(Order, ImportSamePadName, ::testing::Bool());

// A failing block must not stop the walk. The expression requires the warnings for f1 and f2 in
// that order and then the final error as the last output, with exit code 4 instead of the 3 that
// the entry checks use.
TEST(Import, EveryFailedBlockIsWarnedBeforeTheRunEnds) {
    ImportFixture t;
    for (const char* name : {"f1", "f2"})
        t.b.prop(t.b.prim(t.top, name, Qdh_PrimBlock::PRIM_BUF, 1), "FAIL");
    t.b.prim(t.top, "ok", Qdh_PrimBlock::PRIM_BUF, 1);
    EXPECT_EXIT(t.import(), ExitedWithCode(4),
                "Mapper failed to process logical block f1\\..*"
                "Mapper failed to process logical block f2\\..*"
                "ERROR: basmmmapcct:[0-9]+: Problem netlisting QDM\\. Exiting\\.\\.\\.\n$");
}

// An unconnected input of a look-up table is an error only when the function uses it.
struct LutInputCase {
    const char* eqn;
    std::size_t errors;
};

class ImportLutInput : public ::testing::TestWithParam<LutInputCase> {};

TEST_P(ImportLutInput, UnconnectedInputsThatTheFunctionUses) {
    Port_MsgCapture capture;
    ImportFixture t;
    // Three inputs give pins 0 to 2, and only 0 and 2 are connected below. The function (<0>*<2>)
    // never reads pin 1 and gives no error; (<0>*<1>) reads it and gives one.
    Qdm_Block* lut = t.b.prim(t.top, "lut", Qdh_PrimBlock::PRIM_AND, 3);
    t.b.prop(lut, "EQN", GetParam().eqn);
    t.b.signal(t.top, "a", {lut->GetPin(0)});
    t.b.signal(t.top, "c", {lut->GetPin(2)});
    t.import();
    EXPECT_EQ(capture.get_texts(Port_MsgLevel::Error).size(), GetParam().errors);
    // The pin stays without a signal in both cases; the import reports the missing input but does
    // not invent a connection.
    EXPECT_EQ(t.sig_on(t.frag("lut"), 1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportLutInput,
                         ::testing::Values(LutInputCase{"(<0>*<2>)", 0},
                                           LutInputCase{"(<0>*<1>)", 1}));

// A leaf block whose pins see only an inner signal: P0 alone on its network (which
// already carries CLIPPED and NOREPORT, of other types), P1 driven from outside, P2
// inside on P1's network, P3 an output.
TEST(Import, DanglingInputsClipTheirNetworkOnlyWhenTheirSignalIsTheTop) {
    Port_MsgCapture capture;
    ImportFixture t;
    Qdm_Block* blk = t.leaf(t.top, "leaf", {IN, IN, IN, OUT});
    Qdm_Network* alone = t.b.signal(blk, "p0_in", {blk->GetPin(0)})->GetNetwork();
    // The string here and the integer below have the same names as the marks that the import
    // writes, but other types. They show that the import replaces a property of that name whatever
    // its type.
    t.b.prop(alone, "CLIPPED", "earlier");
    t.b.prop(alone, "NOREPORT", std::int32_t{0});
    Qdm_Network* outer = t.b.signal(t.top, "x", {blk->GetPin(1)})->GetNetwork();
    t.b.signal(blk, "shared_in", {blk->GetPin(1), blk->GetPin(2)});
    Qdm_Network* out = t.b.signal(blk, "p3_in", {blk->GetPin(3)})->GetNetwork();
    t.import();
    for (const char* name : {"CLIPPED", "NOREPORT"}) {
        // One presence property of the name: the new one replaces what was there.
        int held = 0;
        Qdm_PropertyItr it = alone->GetPropertyItr();
        while (Qdm_Property* prop = it.Next())
            held += std::strcmp(prop->GetName(), name) == 0;
        EXPECT_EQ(held, 1) << name;
        ASSERT_NE(alone->GetPropertyByName(name), nullptr) << name;
        EXPECT_EQ(alone->GetPropertyByName(name)->GetPropertyType(),
                  Qdm_Property::QDM_PROPERTY_BOOL)
            << name;
        // The networks x and shared_in are joined through pin 1, so the object held here may have
        // been merged into the other. survivor() leads to the one that remains, where a wrongly
        // written mark would be found.
        EXPECT_EQ(outer->survivor()->GetPropertyByName(name), nullptr) << name;
        EXPECT_EQ(out->GetPropertyByName(name), nullptr) << name;
    }
    EXPECT_EQ(t.sig_on(t.frag("leaf"), 1), t.cct->find_sig_by_name("x"));
}

// The second network named "dup" is reached from three pins: one signal, one message.
TEST(Import, NetworksOfOneNameGiveOneSignalEach) {
    Port_MsgCapture capture;
    ImportFixture t;
    Qdm_Block* first = t.b.prim(t.top, "first", Qdh_PrimBlock::PRIM_BUF, 1);
    t.b.signal(t.top, "dup", {first->GetPin(0)});
    std::vector<Qdm_Pin*> loads;
    for (const char* name : {"l1", "l2", "l3"})
        loads.push_back(t.b.prim(t.top, name, Qdh_PrimBlock::PRIM_BUF, 1)->GetPin(0));
    t.b.signal(t.top, "dup", {loads[0], loads[1], loads[2]});
    t.import();
    // Signals are told apart by network and not by name: l1, l2 and l3 share the second signal,
    // while the name "dup" still leads to the first.
    EXPECT_EQ(t.cct->get_num_sigs(), 2);
    MM_SIG* second = t.sig_on(t.frag("l1"), 0);
    EXPECT_NE(second, t.cct->find_sig_by_name("dup"));
    EXPECT_EQ(second->get_num_load_pins(), 3);
    // The message belongs to the creation of the signal, so the second and third pins that reach
    // the same network do not repeat it.
    EXPECT_THAT(capture.get_texts(Port_MsgLevel::Status),
                ElementsAre("name collision for two lndnets\n"));
}

// Only look-up tables stay: a buffer becomes one, a flip-flop goes with its block into
// CLIPPED, the phantom goes, and no signal can be trimmed afterwards.
TEST(Import, LutsOnlyKeepsLookUpTables) {
    // Set before the import, which reads it, and removed right after it, so that the setting does
    // not reach later tests in the same process.
    setenv("VOR_MAP_LUTS_ONLY", "", 1);
    Port_MsgCapture capture;
    ImportFixture t;
    Qdm_Block* buf = t.leaf(t.top, "buf", {IN, OUT});
    t.b.prop(buf, "MODEL", "IBUF");
    Qdm_Block* ff = t.leaf(t.top, "ff", {IN, IN, OUT});
    t.b.prop(ff, "MODEL", "FD_I0");
    t.b.prop(t.b.prim(t.top, "map", Qdh_PrimBlock::PRIM_BUF, 1), "LUTMAP");
    t.b.prim(t.top, "lut", Qdh_PrimBlock::PRIM_BUF, 1);
    t.b.signal(t.top, "d", {buf->GetPin(1), ff->GetPin(0)});
    t.b.signal(t.top, "q", {ff->GetPin(2)});
    t.import();
    unsetenv("VOR_MAP_LUTS_ONLY");
    EXPECT_CCT_OK(t.cct);
    // Of the four blocks, buf and lut remain. The flip-flop is recorded in the clipped annotation,
    // whereas the phantom goes without being listed there.
    EXPECT_EQ(t.cct->get_num_frags(), 2);
    EXPECT_TRUE(t.frag("buf")->is_lut());
    EXPECT_TRUE(t.frag("lut")->is_lut());
    EXPECT_EQ(t.frag("ff"), nullptr);
    EXPECT_EQ(t.cct->get_num_phantoms(), 0);
    EXPECT_THAT(logblk_names(t.cct->get_clipped_anno()), ElementsAre("ff"));
    for (MM_SIG* s : mm_sigs(t.cct))
        EXPECT_TRUE(t.nug->get_nugget(s)->no_clip()) << s->get_name();
}

TEST(Import, ListsArePreExpandedByTheNumberOfNetworks) {
    Port_MsgCapture capture;
    Hierarchy t;
    t.import();
    // The amount is the number of networks for all three lists, so the frag list also grows by 4
    // although the design gives only 3 frags. A superset match leaves room for other debug
    // messages.
    EXPECT_THAT(
        capture.get_texts(Port_MsgLevel::Debug),
        ::testing::IsSupersetOf({"Pre-Expand Signal Plist by 4\n", "Pre-Expand Frag Plist by 4\n",
                                 "Pre-Expand Anno Plist by 4\n"}));
}

// The walk keeps its own stack: a hierarchy far deeper than the call stack would allow.
TEST(Import, DeepHierarchies) {
    Port_MsgCapture capture;
    ImportFixture t;
    Qdm_Block* parent = t.top;
    // Each block holds exactly one child and none has pins, so the walk must descend through h0 to
    // h99999 before it meets the only primitive.
    for (int depth = 0; depth < 100000; ++depth)
        parent = t.b.block(parent, ("h" + std::to_string(depth)).c_str());
    t.b.prim(parent, "bottom", Qdh_PrimBlock::PRIM_BUF, 1);
    t.import();
    EXPECT_NE(t.frag("bottom"), nullptr);
}

// ---- entry points and ownership

// The transaction and the context that the import opened go with the circuit.
TEST(ImportEntry, TheCircuitReleasesWhatTheImportOpened) {
    Port_MsgCapture capture;
    Hierarchy t;
    Qdm* qdm = t.b.get_qdm();
    // A circuit of its own, apart from the fixture's, so that the test can delete it and look at
    // the database afterwards. The Qdm was passed in by pointer and must outlive the circuit,
    // since its transaction is read after the delete.
    auto* cct = new MM_CCT(t.factory);
    cct->read_qdm(qdm);
    EXPECT_EQ(cct->find_frag_by_name("u1")->get_tag(), 1);
    EXPECT_NE(qdm->GetTxn(), nullptr);
    delete cct;
    EXPECT_EQ(qdm->GetTxn(), nullptr);
}

using ImportFile = QdmFiles;

TEST_F(ImportFile, ADesignFileIsReadUnderTheWorkingName) {
    Port_MsgCapture capture;
    {
        // The design lives only in this scope. Once it has been saved and destroyed, the import
        // below can get its content from the file alone.
        Hierarchy t;
        ASSERT_TRUE(t.b.save(path("design.qdb").c_str()));
    }
    // The import uses relative names for both the design and its working file, so the process
    // moves into the test directory first.
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    auto* factory = new RuleFactory;
    auto* cct = new MM_CCT(factory);
    cct->read_qdm("design.qdb");
    EXPECT_EQ(cct->get_num_frags(), 3);
    // The database goes by the working name and not by that of the file it was read from. This is
    // why a design file that is itself the working file is refused in the WorkingFile case.
    EXPECT_STREQ(cct->get_nugget(cct)->get_qdm()->GetDbName(), "mapexp.qdm");
    Qdm::CloseAll();
}

struct EntryCase {
    // Used as the suffix of the test's name, so it must be unique and made of characters that
    // GoogleTest accepts there.
    const char* name;
    // A plain function pointer: the lambdas in the table must not capture anything and get what
    // they need from the fixture.
    void (*run)(ImportFixture& t);
    // A regular expression matched against the error output, hence the escaped dots.
    const char* message;
};

class ImportEntryFatal : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ImportEntryFatal, EndsTheRun) {
    ImportFixture t;
    // The statement runs in a child process, so a changed directory or a half-done import in one
    // case does not carry over to the others.
    EXPECT_EXIT(GetParam().run(t), ExitedWithCode(3), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportEntryFatal,
    ::testing::Values(
        EntryCase{"MissingFile", [](ImportFixture& t) { t.cct->read_qdm("/no/such/d.qdb"); },
                  "Qdm file /no/such/d.qdb does not exist\\."},
        EntryCase{"WorkingFile",
                  [](ImportFixture& t) {
                      std::string dir = kor_test::shared_temp_path("work");
                      std::filesystem::create_directories(dir);
                      // A failed assertion returns from the lambda without ending the process, and
                      // the surrounding exit check then fails as well.
                      ASSERT_EQ(::chdir(dir.c_str()), 0);
                      ASSERT_TRUE(t.b.save("mapexp.qdm"));
                      // The leading "./" makes the spelling differ from the working name, so the
                      // check must recognize the same file and not merely compare the two strings.
                      t.cct->read_qdm("./mapexp.qdm");
                  },
                  "Qdm file \\./mapexp\\.qdm is the working file mapexp\\.qdm\\."},
        EntryCase{"NullQdm", [](ImportFixture& t) { t.cct->read_qdm(static_cast<Qdm*>(nullptr)); },
                  "NULL Qdm to read\\."},
        EntryCase{"NoDesign",
                  [](ImportFixture& t) {
                      Qdm_Builder empty;
                      t.cct->read_qdm(empty.get_qdm());
                  },
                  "Qdm has no designs to netlist!"},
        EntryCase{"NoView",
                  [](ImportFixture& t) {
                      Qdm_Builder viewless;
                      viewless.design("d");
                      t.cct->read_qdm(viewless.get_qdm());
                  },
                  "Design has no views to netlist!"},
        EntryCase{
            "NullView",
            [](ImportFixture& t) { t.cct->read_qdm_specialized(t.b.get_qdm(), t.lnd, nullptr); },
            "NULL design or view to read\\."},
        EntryCase{"NoTopBlock",
                  [](ImportFixture& t) {
                      // The view is real and belongs to the design, so it passes the null check of
                      // the case above and fails only for its missing top block.
                      Qdm_View* bare = t.b.view(t.view->GetDesign(), "BARE");
                      t.cct->read_qdm_specialized(t.b.get_qdm(), t.lnd,
                                                  t.lnd->SpecializeView(bare));
                  },
                  "View BARE has no top block to netlist\\."},
        EntryCase{"SecondImport",
                  [](ImportFixture& t) {
                      // The first fixture is still alive when the second one imports. The
                      // MAPEXPANDED tag manager is shared by the whole process, so two imported
                      // designs cannot exist side by side.
                      t.import();
                      ImportFixture other;
                      other.import();
                  },
                  "Cannot set MAPEXPANDED tag manager more than once\\."}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

// ---- the example design, with the base factory

// The dump carries no timing references: the flip-flops' TNM are checked here.
TEST(ImportCounter, FlipFlopsCarryTheirGroupReference) {
    Port_MsgCapture capture;
    std::string text =
        kor_test::read_all(std::string(KOR_SOURCE_DIR) + "/examples/counter/counter.qdb");
    Qdm* qdm = Qdm_Builder::FromJson(text.c_str());
    ASSERT_NE(qdm, nullptr);
    auto* factory = new MM_FACTORY;
    auto* cct = new MM_CCT(factory);
    cct->read_qdm(qdm);
    EXPECT_CCT_OK(cct);
    // Each flip-flop must hold exactly one reference. The check on inc0 is the counterpart: it
    // shows that the references are not simply handed to every frag.
    for (const char* name : {"ff0", "ff1", "ff2", "ff3"})
        EXPECT_EQ(cct->find_frag_by_name(name)->get_num_tsrefs(), 1) << name;
    EXPECT_EQ(cct->find_frag_by_name("inc0")->get_num_tsrefs(), 0);
    EXPECT_TRUE(capture.get_texts(Port_MsgLevel::Warning).empty());
    EXPECT_TRUE(capture.get_texts(Port_MsgLevel::Error).empty());
    // The circuit goes first: deleting it releases the transaction on the database, so the Qdm
    // must still exist at that point.
    delete cct;
    delete factory;
    delete qdm;
}

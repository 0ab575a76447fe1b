// The physical export's driver: the view and its top block, the order in which frags,
// annotations and trashcans are written, the transaction it opens, and what an export
// to a named file leaves behind. Each test exports once: one export per process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "basmmanno.h"
#include "basmmfrag.h"
#include "basmmtsref.h"
#include "basmmxref.h"
#include "flow_check.h"
#include "import_fixture.h"
#include "modular_fixture.h"
#include "phys_fixture.h"
#include "port/port_msg.h"
#include "qdh/qdh_mapcorr.h"
#include "qdm_test_util.h"
#include "test_nugget.h"

using ::testing::ExitedWithCode;

namespace {

constexpr auto IN = Qdm_Pin::PIN_INPUT;
constexpr auto OUT = Qdm_Pin::PIN_OUTPUT;

// top (pins A in, Y out): u1 = AND(a, a) -> n, u2 = BUF(n) -> y; timing is trash.
struct Design : ImportFixture {
    Qdm_Pin* a = b.pin(top, "A", IN);
    Qdm_Pin* y = b.pin(top, "Y", OUT);
    Qdm_Block* u1 = b.prim(top, "u1", Qdh_PrimBlock::PRIM_AND, 2);
    Qdm_Block* u2 = b.prim(top, "u2", Qdh_PrimBlock::PRIM_BUF, 1);
    Qdm_Block* timing = b.block(top, "timing");

    Design() {
        b.prop(timing, "TRASH");
        b.signal(top, "a", {a, u1->GetPin(0), u1->GetPin(1)});
        b.signal(top, "n", {u1->GetPin(2), u2->GetPin(0)});
        b.signal(top, "y", {u2->GetPin(1), y});
    }
    Qdh_PrimBlock* client(Qdm_Block* blk) { return QdmResolve(&ctx, blk); }
    Qdm_View* fragcov() const { return nug->get_fragcov_view(); }
    Qdm_Block* root() const { return fragcov()->GetBlock(); }
    Qdm_Block* child(const char* name) const {
        for (Qdm_Block* blk : root()->blocks())
            if (std::string(blk->GetName()) == name)
                return blk;
        return nullptr;
    }
    // A frag of no annotation, added after the import, its input on the signal.
    MM_FRAG* add_bare_frag(const char* name, MM_SIG* input) {
        MM_FRAG* f = nug->create_frag(new TEST_NUGGET("RULE", {"I0"}, {"O"}));
        nug->set_frag_tag(f, nug->get_max_frag_tag() + 1);
        nug->get_nugget(f)->set_xref(nug->get_xref_cache()->find_create_xref(name));
        nug->add_frag(f);
        nug->connect(f->get_in_pin_by_count(0), input);
        return f;
    }
};

std::vector<std::string> trashcan_names(Qdm_Block* root) {
    std::vector<std::string> names;
    for (Qdm_Block* blk : root->blocks())
        if (has_prop(blk, "NOT_PHYS"))
            names.push_back(blk->GetName());
    return names;
}

const char* string_value(const Qdm_PropertyHolder* holder, const char* name) {
    const Qdm_Property* prop = holder->GetPropertyByName(name);
    return prop ? prop->GetStringValue() : nullptr;
}

} // namespace

// ---- the view and its top block

struct RootCase {
    const char* name;
    bool full; // a PART, frags and signals, and a factory part name
};

class ExportRoot : public ::testing::TestWithParam<RootCase> {};

TEST_P(ExportRoot, PropertiesPinsAndTheCountRule) {
    Port_MsgCapture capture;
    ImportFixture bare;
    Design full;
    ImportFixture& t = GetParam().full ? static_cast<ImportFixture&>(full) : bare;
    if (GetParam().full) {
        t.b.prop(t.view, "PART", "DEMO1");
        t.factory->set_partname("DEMO1-PKG");
    }
    t.import();
    std::int32_t num_frags = t.cct->get_num_frags();
    std::int32_t num_sigs = t.cct->get_num_sigs();
    t.cct->write_qdm(nullptr);

    Qdm_View* fragcov = t.nug->get_fragcov_view();
    EXPECT_STREQ(string_value(fragcov, "VIEW_TYPE"), "PHYSICAL");
    Qdm_Block* root = fragcov->GetBlock();
    EXPECT_STREQ(root->GetName(), "top");
    EXPECT_TRUE(has_prop(root, "FRAG_BASED"));
    std::vector<std::string> debug = capture.get_texts(Port_MsgLevel::Debug);
    const std::string no_part =
        "Design has no PART specified - will derive target part from command line.\n";
    bool said_no_part = std::find(debug.begin(), debug.end(), no_part) != debug.end();
    if (!GetParam().full) {
        EXPECT_FALSE(has_prop(fragcov, "PART"));
        EXPECT_TRUE(said_no_part);
        for (const char* absent : {"TARGET_PARTTYPE", "FRAG_COUNT", "SIG_COUNT"})
            EXPECT_FALSE(has_prop(root, absent)) << absent;
        return;
    }
    EXPECT_STREQ(string_value(fragcov, "PART"), "DEMO1");
    EXPECT_FALSE(said_no_part);
    EXPECT_STREQ(string_value(root, "TARGET_PARTTYPE"), "DEMO1-PKG");
    EXPECT_EQ(root->GetPropertyByName("FRAG_COUNT")->GetInt32Value(), num_frags);
    EXPECT_EQ(root->GetPropertyByName("SIG_COUNT")->GetInt32Value(), num_sigs);
    // The logical top block's pins, in order and direction, left unconnected.
    ASSERT_EQ(names_of(root->pins()), (std::vector<std::string>{"A", "Y"}));
    EXPECT_EQ(root->GetPin(0)->GetDirection(), IN);
    EXPECT_EQ(root->GetPin(1)->GetDirection(), OUT);
    for (Qdm_Pin* pin : root->pins())
        EXPECT_TRUE(!pin->GetSignal() && !pin->GetChildSignal()) << pin->GetName();
    t.factory->set_partname(nullptr); // the factory keeps its copy past its own end
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportRoot,
                         ::testing::Values(RootCase{"Full", true}, RootCase{"Empty", false}),
                         [](const auto& info) { return info.param.name; });

// ---- frags, annotations and trashcans

// A frag of no annotation gets its block under the root, with its properties and
// signals, but no correlation; the annotated ones are correlated.
TEST(ExportBlocks, AFragWithoutAnnotationIsNotCorrelated) {
    Port_MsgCapture capture;
    Design t;
    t.import();
    MM_SIG* n = t.cct->find_sig_by_name("n");
    t.add_bare_frag("extra", n);
    t.cct->write_qdm(nullptr);

    Qdm_Block* extra = t.child("extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_STREQ(string_value(extra, "TYPE"), "TEST");
    EXPECT_EQ(extra->GetPin(0)->GetSignal(), n->get_physsig());
    Qdh_MapCorr* corr = t.nug->get_corr_mgr();
    EXPECT_EQ(corr->GetCorrBlock(extra), nullptr);
    EXPECT_NE(corr->GetCorrBlock(t.child("u1")), nullptr);
    // Frags outside annotations come first: their signals are made at the root.
    const std::vector<Qdm_Block*>& blocks = t.root()->blocks();
    EXPECT_LT(std::find(blocks.begin(), blocks.end(), extra),
              std::find(blocks.begin(), blocks.end(), t.child("u1")));
}

// A "bufinv" annotation, in any case, joins REMOVED; trashcans follow in the order
// CLIPPED, CONSTANT, REMOVED, and an empty one is not written.
TEST(ExportTrashcans, BufinvJoinsRemovedAndEmptyOnesAreSkipped) {
    Port_MsgCapture capture;
    Design t;
    Qdm_Block* gone = t.b.prim(t.top, "gone", Qdh_PrimBlock::PRIM_BUF, 1);
    t.b.prop(gone, "TRASH");
    t.import();
    auto* bufinv = new MM_ANNO(static_cast<signed char>(0));
    bufinv->set_type("bufinv");
    MM_ANNO_LIST* annos = t.nug->get_annos();
    annos->remove_anno_logblk(annos->get_clipped_anno(), t.client(gone));
    bufinv->add_logblk(t.client(gone));
    t.nug->add_anno(bufinv);
    t.cct->write_qdm(nullptr);

    EXPECT_EQ(trashcan_names(t.root()), (std::vector<std::string>{"CLIPPED", "REMOVED"}));
    Qdh_MapCorr* corr = t.nug->get_corr_mgr();
    Qdh_MapCorrBlock* removed = corr->GetCorrTrashcan(Qdh_MapCorrBlock::REMOVED);
    EXPECT_EQ(names_of(removed->members()), std::vector<std::string>{"gone"});
    Qdh_MapCorrBlock* clipped = corr->GetCorrTrashcan(Qdh_MapCorrBlock::CLIPPED);
    EXPECT_EQ(names_of(clipped->members()), std::vector<std::string>{"timing"});
}

// At a checkpoint the annotation stays apart and is written like any other: a
// frag-less annotation that is no trashcan ends the run.
TEST(ExportTrashcans, CheckpointKeepsBufinvApart) {
    Design t;
    t.import();
    auto* bufinv = new MM_ANNO(static_cast<signed char>(0));
    bufinv->set_type("BUFINV");
    bufinv->add_logblk(t.client(t.u2));
    t.nug->add_anno(bufinv);
    ::setenv("VOR_MAP_LNM_CHECKPOINT", "1", 1);
    EXPECT_EXIT(t.cct->write_qdm(nullptr), ExitedWithCode(3),
                "NOT_PHYS correlation not supported!");
}

// ---- timing references of pads

// A pad whose signal touches nothing else loses the timing references of the pad and of
// that signal, unless VOR_MAP_KEEP_DANGLE_PAD_TSREFS is set.
class ExportDanglePad : public ::testing::TestWithParam<bool> {};

TEST_P(ExportDanglePad, TimingRefsGoUnlessKept) {
    bool keep = GetParam();
    ::setenv("VOR_MAP_NO_TS_ANNOTATE", "1", 1);
    if (keep)
        ::setenv("VOR_MAP_KEEP_DANGLE_PAD_TSREFS", "1", 1);
    Port_MsgCapture capture;
    Design t;
    t.import();
    MM_SIG* lone = t.nug->create_sig(t.nug->get_max_sig_tag() + 1,
                                     t.nug->get_xref_cache()->find_create_xref("lone"));
    t.nug->add_sig(lone);
    MM_FRAG* pad = t.add_bare_frag("pad", lone);
    t.nug->get_nugget(pad)->set_pm_type("OPAD");
    Tmd_Design timing;
    Tmd_BaseObj* group = timing.newGroup("G");
    auto give = [&](auto* holder) {
        auto* ref = new MM_TSREF(holder);
        timing.attach(group, ref);
        t.nug->get_nugget(holder)->add_tsref(ref);
    };
    give(pad);
    give(lone);
    t.cct->write_qdm(nullptr);
    EXPECT_EQ(pad->get_num_tsrefs(), keep ? 1 : 0);
    EXPECT_EQ(lone->get_num_tsrefs(), keep ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Switch, ExportDanglePad, ::testing::Bool());

// ---- a modular design

// The module state is read before the pseudo logic is added, and the module properties
// are written on the finished blocks: the active module's frag, the pseudo driver of its
// input port net, and that net's port type and module list.
TEST(ExportModular, PseudoLogicFirstModulePropertiesLast) {
    ::setenv("VOR_MAP_NO_TS_ANNOTATE", "1", 1);
    ModularFixture t;
    t.nug->set_qdm(t.b.get_qdm());
    MM_SIG* in = t.port_sig("i", {t.b.pin(t.act, "IN", IN)});
    t.nug->get_nugget(in)->set_no_clip();
    MM_FRAG* f = t.annotated("f", {t.a1}, "OBUF");
    t.connect(t.in(f, 0), in);
    t.cct->write_qdm(nullptr);

    Qdm_Block* root = t.nug->get_fragcov_view()->GetBlock();
    std::vector<std::string> cells;
    auto text = [](const Qdm_Block* blk, const char* name) {
        const char* value = string_value(blk, name);
        return std::string(value ? value : "-");
    };
    for (Qdm_Block* blk : root->blocks())
        cells.push_back(std::string(blk->GetName()) + " " + text(blk, "QMODULE_CELLTYPE") + " " +
                        text(blk, "MODULE"));
    EXPECT_EQ(cells, (std::vector<std::string>{"f MODULE act", "i/PSEUDO_DRIVER PSEUDO -"}));
    Qdm_Network* net = in->get_physsig()->GetNetwork();
    EXPECT_STREQ(string_value(net, "QMODULE_PORTTYPE"), "PORT_IN");
    const Qdm_Property* modules = net->GetPropertyByName("MODULE_LIST");
    ASSERT_NE(modules, nullptr);
    ASSERT_EQ(modules->GetNumStrings(), 1);
    EXPECT_STREQ(modules->GetStringAt(0), "act");
}

// ---- the transaction

// The database's current transaction (the host's) is used as it is; without one the
// export opens a transaction that the circuit keeps, and closes when it is destroyed.
class ExportTxn : public ::testing::TestWithParam<bool> {};

TEST_P(ExportTxn, OpenedOnlyWhenTheDatabaseHasNone) {
    bool host_txn = GetParam();
    Port_MsgCapture capture;
    Design t;
    Qdm* qdm = t.b.get_qdm();
    Qdm_Txn* host = host_txn ? new Qdm_Txn(qdm, "txn", Qdm_Txn::QDM_TXN_DEFAULT) : nullptr;
    t.import();
    t.cct->write_qdm(nullptr);
    if (host_txn) {
        EXPECT_EQ(t.nug->get_qdm_txn(), nullptr);
        EXPECT_EQ(qdm->GetTxn(), host);
        delete host;
        return;
    }
    ASSERT_NE(t.nug->get_qdm_txn(), nullptr);
    EXPECT_EQ(qdm->GetTxn(), t.nug->get_qdm_txn());
    EXPECT_NE(t.nug->get_corr_mgr(), nullptr);
    delete t.cct;
    t.cct = nullptr;
    EXPECT_EQ(qdm->GetTxn(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(HostTxn, ExportTxn, ::testing::Bool());

// ---- an export to a named file

namespace {

// A fresh folder, also the death-test child's, made the current one.
void enter_folder(const char* name) {
    std::string dir = kor_test::shared_temp_path(name);
    std::filesystem::create_directories(dir);
    EXPECT_EQ(::chdir(dir.c_str()), 0);
}

bool exists(const char* file) {
    return std::filesystem::exists(file);
}

// The design saved as design.qdb and read into a circuit as build_cct reads it (under
// the working name mapexp.qdm, with the circuit's own transaction) or as kormap opens it
// (under its working name, with the host's transaction and context). The databases are
// closed with Qdm::CloseAll at the end, as at the end of a run.
struct DesignFile {
    RuleFactory* factory = new RuleFactory;
    MM_CCT* cct = new MM_CCT(factory);
    Qdm_Txn* host_txn = nullptr;
    Qdh_PrimContext* host_ctx = nullptr;

    explicit DesignFile(bool as_host) {
        {
            Design saved;
            EXPECT_TRUE(saved.b.save("design.qdb"));
        }
        if (!as_host) {
            cct->read_qdm("design.qdb");
            return;
        }
        auto* qdm = new Qdm("work.qdb", "Korlib", "1", false);
        EXPECT_TRUE(qdm->Open("design.qdb", "work.qdb"));
        host_txn = new Qdm_Txn(qdm, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
        host_ctx = new Qdh_PrimContext("Korlib", qdm);
        Qdm_Design* design = qdm->GetNativeQdm()->GetDesignItr().Next();
        auto* lnd = new Qdh_PrimDesign(host_ctx, design); // the context's
        cct->read_qdm_specialized(qdm, lnd, lnd->SpecializeView(design->GetViewByName("EXPANDED")));
    }
    ~DesignFile() {
        delete cct;
        Qdm::CloseAll();
        delete host_txn;
        delete host_ctx;
        delete factory;
    }
};

// What a named export leaves: no handles in the circuit, a retired database, and a
// circuit whose dump and report texts still reach its logical blocks.
void expect_retired(MM_CCT* cct, Qdm* qdm) {
    MM_CCT_NUGGET* nug = cct->get_nugget(cct);
    EXPECT_EQ(nug->get_qdm(), nullptr);
    EXPECT_EQ(nug->get_qdm_txn(), nullptr);
    EXPECT_EQ(nug->get_corr_mgr(), nullptr);
    EXPECT_EQ(qdm->GetTxn(), nullptr);
    EXPECT_TRUE(qdm->IsReadOnly());
    testing::internal::CaptureStdout();
    cct->dump();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("u1"), std::string::npos);
    EXPECT_NE(std::string(cct->find_frag_by_name("u1")->formatblk(0)).find("\"u1\""),
              std::string::npos);
    EXPECT_STREQ(nug->get_fragcov_view()->GetBlock()->GetName(), "top");
}

} // namespace

// The working file is saved and moved; the design file is only read. The database is
// retired, not deleted, so that what still points into it stays usable.
class ExportNamed : public ::testing::TestWithParam<bool> {};

TEST_P(ExportNamed, SavesMovesAndRetiresTheDatabase) {
    Port_MsgCapture capture;
    bool as_host = GetParam();
    enter_folder(as_host ? "export_host" : "export_file");
    DesignFile f(as_host);
    const std::string design = kor_test::read_all("design.qdb");
    Qdm* qdm = f.cct->get_nugget(f.cct)->get_qdm();
    f.cct->write_qdm("named.qdb");

    expect_retired(f.cct, qdm);
    EXPECT_FALSE(exists(as_host ? "work.qdb" : "mapexp.qdm"));
    EXPECT_NE(kor_test::read_all("named.qdb").find("\"FRAGCOVERED\""), std::string::npos);
    EXPECT_EQ(kor_test::read_all("design.qdb"), design);
    const FlowCheckResult check = check_mapped_design("named.qdb");
    EXPECT_TRUE(check.ok) << check.input_error << ::testing::PrintToString(check.problems);
}

INSTANTIATE_TEST_SUITE_P(AsHost, ExportNamed, ::testing::Bool());

// A database without a file name is closed all the same, and nothing is moved.
TEST(ExportNamedUnnamed, MovesNothing) {
    Port_MsgCapture capture;
    enter_folder("export_unnamed");
    Design t;
    t.import();
    t.cct->write_qdm("named.qdb");
    expect_retired(t.cct, t.b.get_qdm());
    EXPECT_FALSE(exists("named.qdb"));
}

// Both refusals come before anything is written: without a logical design, and for a
// second export, whose database the first one has closed.
TEST(ExportRefused, NoDesignAndASecondExport) {
    enter_folder("export_twice");
    {
        Design t;
        EXPECT_EXIT(t.cct->write_qdm("out.qdb"), ExitedWithCode(3), "No Qdm to write!");
        EXPECT_FALSE(exists("out.qdb"));
    }
    DesignFile f(false);
    {
        Port_MsgCapture capture;
        f.cct->write_qdm("named.qdb");
    }
    const std::string written = kor_test::read_all("named.qdb");
    for (const char* again : {static_cast<const char*>(nullptr), "again.qdb"})
        EXPECT_EXIT(f.cct->write_qdm(again), ExitedWithCode(3),
                    "Cannot set FRAGCOVANDED tag manager more than once\\.");
    EXPECT_EQ(kor_test::read_all("named.qdb"), written);
    EXPECT_FALSE(exists("again.qdb"));
}

// A file that cannot be moved ends the run, naming both files; the working file stays,
// saved with the physical view.
TEST(ExportRefused, AFailedMoveIsFatalAndKeepsTheWorkingFile) {
    enter_folder("export_move");
    DesignFile f(false);
    EXPECT_EXIT(f.cct->write_qdm("nodir/named.qdb"), ExitedWithCode(3),
                "Cannot move mapexp\\.qdm to nodir/named\\.qdb\\.");
    EXPECT_NE(kor_test::read_all("mapexp.qdm").find("\"FRAGCOVERED\""), std::string::npos);
}

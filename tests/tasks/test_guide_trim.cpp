// Replaying the guide's trimming, constants and buffer/inverter pushes on the circuit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "basmaguide.h"
#include "basmagxref.h"
#include "lut_fixture.h"
#include "port/port_msg.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"
#include "trim_fixture.h"

namespace {

// A circuit, a guide design with its logical and physical views and their
// correlation, and a target logical view whose blocks the frags come from.
struct GuideFixture : LutCctFixture {
    Qdm_Builder b;
    Qdm_Design* guide_design = b.design("guide");
    Qdm_View* logical = b.view(guide_design, "MAPEXPANDED");
    Qdm_View* physical = b.view(guide_design, "FRAGCOVERED");
    Qdm_Block* guide_top = b.top(logical, "guide");
    Qdm_Block* physical_top = b.top(physical, "guide");
    Qdm_Block* target_top = b.top(b.view(b.design("target"), "MAPEXPANDED"), "target");
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdh_PrimDesign* guide = new Qdh_PrimDesign(&ctx, guide_design); // the context owns it
    Qdh_MapCorr corr{logical, physical};
    std::map<std::string, Qdm_Signal*> guide_nets;

    Qdm_Signal* guide_net(const std::string& name) {
        Qdm_Signal*& s = guide_nets[name];
        if (!s)
            s = b.signal(guide_top, name.c_str());
        return s;
    }
    Qdh_MapCorrBlock* trashcan(Qdh_MapCorrBlock::TRASH_TYPE type) {
        Qdh_MapCorrBlock* can = corr.GetCorrTrashcan(type);
        return can ? can : corr.CreateCorrTrashcan(type);
    }
    // A guide block of one input and one output on the named guide nets ("" for
    // none) in the trashcan, partnered with a target block of the same name.
    Qdh_PrimBlock* member(Qdh_MapCorrBlock::TRASH_TYPE type, const char* name,
                          std::vector<std::string> nets = {}) {
        Qdm_Block* g = b.prim(guide_top, name, 0, 1);
        for (std::size_t i = 0; i < nets.size(); ++i)
            if (!nets[i].empty())
                b.connect(guide_net(nets[i]), g->GetPin(static_cast<std::int32_t>(i)));
        trashcan(type)->AddChild(g);
        Qdh_PrimBlock* target = target_block(name);
        MA_GUIDE_OLDLOG_TO_NEWLOG::Instance()->add_oldlog_to_newlog_xref(QdmResolve(&ctx, g),
                                                                         target);
        return target;
    }
    Qdh_PrimBlock* target_block(const char* name) {
        return QdmResolve(&ctx, b.prim(target_top, name, 0, 1));
    }
    void merge(const char* kept, const char* gone) {
        corr.AddNetworkMerge(guide_net(kept)->GetNetwork(), guide_net(gone)->GetNetwork(), false);
    }
    MM_FRAG* made_from(MM_FRAG* f, Qdh_PrimBlock* target) {
        set_orig_blk(f, target);
        return f;
    }
    MM_FRAG* frag_of(Qdh_PrimBlock* target) {
        return MA_GUIDE_NEWLOG_TO_NEWPHYS::Instance()->get_newlog_to_newphys_xref(cct, target);
    }
    bool has(const char* name) { return cct->find_frag_by_name(name) != nullptr; }
};

const auto CLIPPED = Qdh_MapCorrBlock::CLIPPED;
const auto CONSTANT = Qdh_MapCorrBlock::CONSTANT;
const auto REMOVED = Qdh_MapCorrBlock::REMOVED;

// ---- trimming and constants

TEST(GuideTrimming, TrimsTheFragsOfClippedBlocksThatTheCircuitAllows) {
    GuideFixture t;
    MM_FRAG* gone = t.made_from(t.frag("F"), t.member(CLIPPED, "f"));
    Qdh_PrimBlock* kept_blk = t.member(CLIPPED, "k");
    MM_FRAG* kept = t.made_from(t.frag("K"), kept_blk);
    kept->set_no_trim();
    // Frags of carry-chain models: trimmable (no connections), never touched by a replay.
    for (const char* model : {"QVK_MUXCY", "QVK_XORCY", "QVK_MULT_AND"})
        t.made_from(t.frag(model, {"I0"}, {"O"}, "RULE", 0, model), t.member(CLIPPED, model));
    t.member(CLIPPED, "nofrag");
    // A clipped block without a partner in the target, and a frag the guide kept.
    t.trashcan(CLIPPED)->AddChild(t.b.prim(t.guide_top, "lonely", 0, 1));
    t.made_from(t.frag("N"), t.target_block("n"));
    MA_GUIDE_TASK::find_new_xrefs(t.cct);
    ASSERT_TRUE(t.cct->can_trim_frag(gone));

    // Trashcans of other kinds are not read.
    MA_GUIDE_TASK::guide_constant_pushes(t.cct, t.guide);
    MA_GUIDE_TASK::guide_bufinv_pushes(t.cct, t.guide);
    EXPECT_TRUE(t.has("F"));

    MA_GUIDE_TASK::guide_trimming(t.cct, t.guide);
    EXPECT_FALSE(t.has("F"));
    EXPECT_TRUE(t.has("K"));
    EXPECT_TRUE(t.has("QVK_MUXCY"));
    EXPECT_TRUE(t.has("QVK_XORCY"));
    EXPECT_TRUE(t.has("QVK_MULT_AND"));
    EXPECT_TRUE(t.has("N"));
    EXPECT_EQ(t.frag_of(kept_blk), kept);
    EXPECT_CCT_OK(t.cct);
}

// Two drivers of a signal stuck at 0: the weak one is no constant while the
// strong one, a later member, is there; the next pass removes it too.
TEST(GuideConstants, PassesRepeatUntilOneRemovesNothing) {
    GuideFixture t;
    MM_SIG* c = t.sig("c");
    set_may(t, c, MAY_0);
    t.set_redundant(c, false);
    MM_FRAG* weak = t.made_from(t.driver("W", MAY_0, 1), t.member(CONSTANT, "w"));
    MM_FRAG* strong = t.made_from(t.driver("S", MAY_0), t.member(CONSTANT, "s"));
    for (MM_FRAG* f : {weak, strong}) {
        t.set_0(f, true);
        t.set_out(f, MAY_0);
        t.connect(t.out(f), c);
    }
    t.sink("L", c);
    MA_GUIDE_TASK::find_new_xrefs(t.cct);
    ASSERT_FALSE(t.cct->can_trim_constant_frag(weak));
    ASSERT_TRUE(t.cct->can_trim_constant_frag(strong));

    MA_GUIDE_TASK::guide_trimming(t.cct, t.guide);
    EXPECT_TRUE(t.has("W"));
    MA_GUIDE_TASK::guide_constant_pushes(t.cct, t.guide);
    EXPECT_FALSE(t.has("S"));
    EXPECT_FALSE(t.has("W"));
    EXPECT_TRUE(t.has("L"));
    EXPECT_CCT_OK(t.cct);
}

// A frag removed since the map was filled (a user map's repair trims what it
// encloses) is skipped, not handed to the trim checks; nor is a new frag that
// took its place in memory.
TEST(GuideTrimming, AFragRemovedSinceTheMapWasFilledIsSkipped) {
    GuideFixture t;
    Qdh_PrimBlock* blk = t.member(CLIPPED, "r");
    MM_FRAG* repaired = t.made_from(t.frag("R"), blk);
    MA_GUIDE_TASK::find_new_xrefs(t.cct);
    ASSERT_TRUE(t.cct->trim_frag(repaired));
    MM_FRAG* newcomer = t.frag("NEW");
    ASSERT_TRUE(t.cct->can_trim_frag(newcomer));

    MA_GUIDE_TASK::guide_trimming(t.cct, t.guide);
    EXPECT_TRUE(t.has("NEW"));
    EXPECT_EQ(t.frag_of(blk), nullptr);
    EXPECT_CCT_OK(t.cct);
}

// ---- buffer and inverter pushes

// A buffer (or inverter) B from a to n whose load is the table L; the guide
// pushed its block "b", on guide nets a and `guide_out`, as `merges` record.
struct PUSH_ROW {
    const char* what;
    std::vector<std::pair<const char*, const char*>> merges; // (kept, gone)
    const char* after; // "B" when it stays, L's input, its lock
    const char* pm_type = nullptr;
    const char* lock = nullptr; // L's pin lock before
    const char* warning = nullptr;
    const char* eqn = "<0>";
    const char* guide_out = "n";
    void (*spoil)(GuideFixture&) = nullptr;
};

void PrintTo(const PUSH_ROW& row, std::ostream* os) {
    *os << row.what;
}

class GuidePushes : public ::testing::TestWithParam<std::tuple<PUSH_ROW, bool>> {};

TEST_P(GuidePushes, FollowTheGuidesMerges) {
    const PUSH_ROW& row = std::get<0>(GetParam());
    // The network look-ups walk the guide every time: the same results.
    if (std::get<1>(GetParam()))
        setenv("VOR_MAP_SKIP_CACHE", "", 1);
    GuideFixture t;
    t.input("a");
    Qdh_PrimBlock* blk = t.member(REMOVED, "b", {"a", row.guide_out});
    MM_FRAG* buf = t.made_from(t.lut("B", row.eqn, {"a"}, "n"), blk);
    MM_FRAG* load = t.lut("L", "!<0>", {"n"}, "o");
    if (row.pm_type)
        t.set_pm_type(buf, row.pm_type);
    if (row.lock)
        t.set_pinlock(t.in(load, 0), row.lock);
    t.observe("o");
    for (const auto& [kept, gone] : row.merges)
        t.merge(kept, gone);
    t.cct->simulate();
    if (row.spoil)
        row.spoil(t);
    MA_GUIDE_TASK::find_new_xrefs(t.cct);

    Port_MsgCapture capture;
    MA_GUIDE_TASK::guide_bufinv_pushes(t.cct, t.guide);
    const char* lock = t.in(load, 0)->get_pinlock();
    EXPECT_EQ((t.has("B") ? "B " : "") + LutCctFixture::inputs(load) + " " + (lock ? lock : "-"),
              row.after);
    std::vector<std::string> warnings;
    if (row.warning)
        warnings.push_back(row.warning);
    EXPECT_EQ(capture.get_texts(Port_MsgLevel::Warning), warnings);
    EXPECT_CCT_OK(t.cct);
}

void no_merge(GuideFixture& t, const char* name) {
    t.cct->find_sig_by_name(name)->set_no_merge();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GuidePushes,
    ::testing::Combine(
        ::testing::Values(PUSH_ROW{.what = "no merge recorded leaves the buffer",
                                   .merges = {},
                                   .after = "B I0:n -"},
                          PUSH_ROW{.what = "input kept, output gone: pushed forward",
                                   .merges = {{"a", "n"}},
                                   .after = "I0:a -"},
                          PUSH_ROW{.what = "output kept, input gone: pushed backward",
                                   .merges = {{"n", "a"}},
                                   .after = "I0:n -"},
                          PUSH_ROW{.what = "an inverter is pushed too",
                                   .merges = {{"a", "n"}},
                                   .after = "I0:a -",
                                   .eqn = "!<0>"},
                          PUSH_ROW{.what = "the guide has no network of the output's name",
                                   .merges = {{"a", "x"}},
                                   .after = "B I0:n -",
                                   .guide_out = "x"},
                          PUSH_ROW{.what = "a refused push forward is not tried backward",
                                   .merges = {{"a", "n"}, {"n", "a"}},
                                   .after = "B I0:n -",
                                   .spoil = [](GuideFixture& t) { no_merge(t, "n"); }},
                          PUSH_ROW{.what = "a refused push backward leaves the buffer",
                                   .merges = {{"n", "a"}},
                                   .after = "B I0:n -",
                                   .spoil = [](GuideFixture& t) { no_merge(t, "a"); }},
                          PUSH_ROW{.what = "a local buffer hands FAST to the loads it moves",
                                   .merges = {{"a", "n"}},
                                   .after = "I0:a FAST",
                                   .pm_type = "QVK_LOCALBUF"},
                          PUSH_ROW{.what = "QVK_BUFCF in any case is a local buffer",
                                   .merges = {{"a", "n"}},
                                   .after = "I0:a FAST",
                                   .pm_type = "qvk_bufcf"},
                          PUSH_ROW{.what = "a local buffer pushed backward adds no lock",
                                   .merges = {{"n", "a"}},
                                   .after = "I0:n -",
                                   .pm_type = "QVK_LOCALBUF"},
                          PUSH_ROW{.what = "a load that takes no FAST gives a warning and moves",
                                   .merges = {{"a", "n"}},
                                   .after = "I0:a SLOW",
                                   .pm_type = "QVK_LOCALBUF",
                                   .lock = "SLOW",
                                   .warning = "unable to add FAST property to pin I0 of frag L\n"},
                          PUSH_ROW{.what = "an ordinary buffer strips FAST from the loads it moves",
                                   .merges = {{"a", "n"}},
                                   .after = "I0:a -",
                                   .lock = "FAST"}),
        ::testing::Bool()));

} // namespace

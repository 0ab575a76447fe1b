// Cut enumeration: the derived lists, shared leaves, the fanout-free flag, the
// limit on cuts that are not fanout-free, and the freeing of lists no longer needed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cover_fixture.h"
#include "port_msg.h"

namespace {

using V = std::vector<std::string>;

// The cover list of the circuit as the current order, with empty cut lists.
struct CutRun {
    MA_LUT_DYNAM d;
    explicit CutRun(MM_CCT* cct, unsigned short k) : d(cct, "area", 0) {
        d.set_lut_size(k);
        d.init_topoidxs();
        d.list_cover_sigs();
        d.init_cutlists();
    }
    ~CutRun() {
        d.delete_cutlists();
        delete d.get_toposigs();
    }
    void derive_all() {
        for (std::int32_t i = 0; i < d.get_num_toposigs(); ++i)
            d.derive_cutlist(i);
    }
    V list(MM_SIG* s) { return cutlist_text(d.get_cutlist(s)); }
};

// s = LUT(x, y), x = LUT(a, b), y = LUT(c, d), each with one load.
struct Tree : CoverFixture {
    MM_SIG* a = input("a");
    MM_SIG* b = input("b");
    MM_SIG* c = input("c");
    MM_SIG* d = input("d");
    MM_SIG* x = lut("x", {a, b});
    MM_SIG* y = lut("y", {c, d});
    MM_SIG* s = lut("s", {x, y});
};

TEST(CoverCuts, MergedListsInDerivationOrderWithinTheLutSize) {
    {
        Tree fx;
        CutRun run(fx.cct, 4);
        run.derive_all();
        EXPECT_EQ(names(*run.d.get_toposigs()), "x y s");
        EXPECT_EQ(run.list(fx.x), (V{"a b/x", "/"}));
        EXPECT_EQ(run.list(fx.s), (V{"a b c d/x y s", "x c d/y s", "a b y/x s", "x y/s", "/"}));
    }
    Tree fx;
    CutRun run(fx.cct, 3);
    run.derive_all();
    EXPECT_EQ(run.list(fx.s), (V{"x c d/y s", "a b y/x s", "x y/s", "/"}));
}

TEST(CoverCuts, SharedLeafCountsOnceAndSingleFaninSignalsExtend) {
    CoverFixture fx;
    MM_SIG* a = fx.input("a");
    MM_SIG* b = fx.input("b");
    MM_SIG* c = fx.input("c");
    MM_SIG* x = fx.lut("x", {a, b});
    MM_SIG* y = fx.lut("y", {a, c});
    MM_SIG* s = fx.lut("s", {x, y});
    // One fan-in signal on both pins: an extension, not a merge.
    MM_SIG* t = fx.lut("t", {s, s}, "(<0>*<1>)");
    CutRun run(fx.cct, 3);
    run.derive_all();
    EXPECT_EQ(run.list(s), (V{"a b c/x y s", "x a c/y s", "a b y/x s", "x y/s", "/"}));
    EXPECT_EQ(run.list(t),
              (V{"a b c/x y s t", "x a c/y s t", "a b y/x s t", "x y/s t", "s/t", "/"}));
}

// x feeds y and z, which meet again in s.
struct Reconverge : CoverFixture {
    MM_SIG* a = input("a");
    MM_SIG* b = input("b");
    MM_SIG* c = input("c");
    MM_SIG* d = input("d");
    MM_SIG* x = lut("x", {a, b});
    MM_SIG* y = lut("y", {x, c});
    MM_SIG* z = lut("z", {x, d});
    MM_SIG* s = lut("s", {y, z});
};

std::vector<bool> flags(const DARRAY_CUTPTR* list) {
    std::vector<bool> f;
    for (std::int32_t i = 0; i < list->get_count(); ++i)
        f.push_back(list->get(i)->is_fanout_free());
    return f;
}

TEST(CoverCuts, CutBecomesFanoutFreeOnceItAbsorbsTheOutsideLoad) {
    Reconverge fx;
    CutRun run(fx.cct, 4);
    run.derive_all();
    EXPECT_EQ(run.list(fx.y), (V{"a b c/x y", "x c/y", "/"}));
    EXPECT_EQ(flags(run.d.get_cutlist(fx.y)), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(run.list(fx.s), (V{"a b c d/x y z s", "y a b d/x z s", "x c d/y z s", "y x d/z s",
                                 "a b c z/x y s", "x c z/y s", "y z/s", "/"}));
    EXPECT_EQ(flags(run.d.get_cutlist(fx.s)),
              (std::vector<bool>{true, false, true, true, false, true, true, true}));
}

struct LimitCase {
    const char* name;
    const char* value; // null: unset
    std::int32_t cuts_at_s;
    std::vector<std::string> warned; // signals named by a warning
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class CoverCutLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CoverCutLimit, CutsThatAreNotFanoutFree) {
    const LimitCase& lc = GetParam();
    if (lc.value)
        setenv("VOR_MAP_MULTI_OUT_CUT_LIMIT", lc.value, 1);
    Reconverge fx;
    Port_MsgCapture capture;
    CutRun run(fx.cct, 4);
    run.derive_all();
    EXPECT_EQ(run.d.get_cutlist(fx.s)->get_count(), lc.cuts_at_s);
    std::vector<std::string> warned;
    for (const std::string& w : capture.get_texts(Port_MsgLevel::Warning)) {
        const auto at = w.find("root at the signal ") + 19;
        warned.push_back(w.substr(at, w.find('.', at) - at));
    }
    EXPECT_EQ(warned, lc.warned);
    if (lc.value && std::string(lc.value) == "1") {
        EXPECT_EQ(capture.get_texts(Port_MsgLevel::Warning).at(0),
                  "Cover did not consider all possible solutions root at the signal s. The "
                  "number of solutions considered can be controlled by the environment variable "
                  "VOR_MAP_MULTI_OUT_CUT_LIMIT. The current value of this limit is 1.\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Values, CoverCutLimit,
                         ::testing::Values(LimitCase{"Unset", nullptr, 8, {}},
                                           LimitCase{"Zero", "0", 8, {}},
                                           LimitCase{"One", "1", 7, {"s"}},
                                           LimitCase{"TrailingLetters", "12abc", 8, {}},
                                           LimitCase{"Negative", "-1", 5, {"x", "y", "z", "s"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoverCuts, LimitThatIsNotANumberIsFatal) {
    setenv("VOR_MAP_MULTI_OUT_CUT_LIMIT", "xyz", 1);
    Reconverge fx;
    EXPECT_EXIT(CutRun(fx.cct, 4), ::testing::ExitedWithCode(3),
                "Couldn't parse VOR_MAP_MULTI_OUT_CUT_LIMIT");
}

TEST(CoverCuts, FaninListIsFreedWhenItsLastLoadIsDone) {
    Reconverge fx;
    CutRun run(fx.cct, 4);
    ASSERT_EQ(names(*run.d.get_toposigs()), "x y z s");
    std::vector<bool> x_listed;
    for (std::int32_t i = 0; i < run.d.get_num_toposigs(); ++i) {
        run.d.derive_cutlist(i);
        run.d.delete_obsolete_fanin_cutlists(i);
        x_listed.push_back(run.d.get_cutlist(fx.x) != nullptr);
    }
    EXPECT_EQ(x_listed, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(run.d.get_cutlist(fx.y), nullptr);
    EXPECT_NE(run.d.get_cutlist(fx.s), nullptr);
}

} // namespace

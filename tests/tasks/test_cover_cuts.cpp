// Cut enumeration: the derived lists, shared leaves, the fanout-free flag, the
// limit on cuts that are not fanout-free, and the freeing of lists no longer needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "cover_fixture.h"
#include "port/port_msg.h"

namespace {

using V = std::vector<std::string>;

// The cover list of the circuit as the current order, with empty cut lists.
struct CutRun {
    MA_LUT_DYNAM d;
    explicit CutRun(MM_CCT* cct, unsigned short k) : d(cct, MA_COVER_SETTINGS{k, 0, "area"}) {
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

// Sets VOR_MAP_MULTI_OUT_CUT_LIMIT (null: unsets it) and, at the end, puts back
// both the variable and the limit the cover last read from it, so that the tests
// can share one process.
class CutLimitEnv {
public:
    explicit CutLimitEnv(const char* value) : limit_(MA_DYNAM::multi_limit) {
        if (const char* old = std::getenv(NAME))
            saved_ = old;
        set(value);
    }
    ~CutLimitEnv() {
        set(saved_ ? saved_->c_str() : nullptr);
        MA_DYNAM::multi_limit = limit_;
    }

private:
    static void set(const char* value) {
        if (value)
            setenv(NAME, value, 1);
        else
            unsetenv(NAME);
    }
    static constexpr const char* NAME = "VOR_MAP_MULTI_OUT_CUT_LIMIT";
    std::optional<std::string> saved_;
    std::int32_t limit_;
};

// The signals named by the limit warnings.
std::vector<std::string> warned_sigs(const Port_MsgCapture& capture) {
    std::vector<std::string> warned;
    for (const std::string& w : capture.get_texts(Port_MsgLevel::Warning)) {
        const auto at = w.find("root at the signal ") + 19;
        warned.push_back(w.substr(at, w.find('.', at) - at));
    }
    return warned;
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
    CutLimitEnv env(lc.value);
    Reconverge fx;
    Port_MsgCapture capture;
    CutRun run(fx.cct, 4);
    run.derive_all();
    EXPECT_EQ(run.d.get_cutlist(fx.s)->get_count(), lc.cuts_at_s);
    EXPECT_EQ(warned_sigs(capture), lc.warned);
    if (lc.value && std::atoi(lc.value) == 1) {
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
                                           LimitCase{"TrailingLetters", "1abc", 7, {"s"}},
                                           LimitCase{"Negative", "-1", 5, {"x", "y", "z", "s"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// s = LUT(x, y, z) where x and z also feed LUTs of their own: merging y's cuts
// makes one cut that is not fanout-free (x inside), merging z's another (z inside).
// The count runs over all fan-ins of s, so limit 1 drops the second and warns once.
TEST(CoverCuts, OneCountOfCutsThatAreNotFanoutFreeForAllFaninsOfARoot) {
    for (const char* limit : {"0", "1"}) {
        CutLimitEnv env(limit);
        CoverFixture fx;
        MM_SIG* x = fx.lut("x", {fx.input("a"), fx.input("b"), fx.input("h")});
        MM_SIG* y = fx.lut("y", {fx.input("c"), fx.input("d")});
        MM_SIG* z = fx.lut("z", {fx.input("e"), fx.input("g")});
        MM_SIG* s = fx.lut("s", {x, y, z});
        fx.lut("o", {x, fx.input("k")});
        fx.lut("o2", {z, fx.input("m")});
        Port_MsgCapture capture;
        CutRun run(fx.cct, 4);
        run.derive_all();
        const bool one = std::string(limit) == "1";
        V at_s{"x c d z/y s", "x y z/s", "/"};
        if (!one)
            at_s.insert(at_s.begin(), "x y e g/z s");
        EXPECT_EQ(run.list(s), at_s) << limit;
        EXPECT_EQ(warned_sigs(capture), one ? V{"s"} : V{}) << limit;
    }
}

TEST(CoverCuts, LimitThatIsNotANumberIsFatal) {
    CutLimitEnv env("xyz");
    Reconverge fx;
    EXPECT_EXIT(CutRun(fx.cct, 4), ::testing::ExitedWithCode(3),
                "Couldn't parse VOR_MAP_MULTI_OUT_CUT_LIMIT");
}

// The enumeration as the pair loop over every two cuts, made with the cut's own
// constructors: the lists of all positions, in order, with their flags, and the
// counts of pairs, pairs beyond K inputs and limit warnings.
std::vector<std::string> pair_loop_lists(MA_DYNAM& d, std::int32_t k, std::int32_t limit,
                                         MA_COVER_STATS& counts) {
    std::vector<std::vector<std::unique_ptr<MA_CUT>>> lists(
        static_cast<std::size_t>(d.get_num_toposigs()));
    auto list_of = [&](MM_SIG* f, std::vector<std::unique_ptr<MA_CUT>>& temp) {
        const std::int32_t t = d.get_topoidx(f);
        if (t >= 0 && !lists[static_cast<std::size_t>(t)].empty())
            return &lists[static_cast<std::size_t>(t)];
        temp.clear();
        temp.push_back(std::make_unique<MA_CUT>(f));
        return &temp;
    };
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < d.get_num_toposigs(); ++i) {
        MM_SIG* s = d.get_toposig(i);
        std::unique_ptr<DARRAY_MMSIGPTR> fanins(d.list_fanin_sigs(s));
        std::vector<std::unique_ptr<MA_CUT>> temp_a;
        std::vector<std::unique_ptr<MA_CUT>> temp_b;
        std::vector<std::unique_ptr<MA_CUT>> made;
        auto* acc = list_of(fanins->get(0), temp_a);
        if (fanins->get_count() == 1)
            for (const auto& c : *acc)
                made.push_back(std::make_unique<MA_CUT>(s, c.get()));
        std::int32_t not_free = 0;
        std::vector<std::unique_ptr<MA_CUT>> step;
        for (std::int32_t f = 1; f < fanins->get_count(); ++f) {
            auto* in = list_of(fanins->get(f), temp_b);
            step.clear();
            for (const auto& b : *in)
                for (const auto& a : *acc) {
                    const int size =
                        a->get_size() + b->get_size() - a->num_shared_leafsigs(b.get());
                    ++counts.pairs;
                    counts.skipped_pairs += size > k ? 1 : 0;
                    if (size > k || a->any_leafsig_inside(b.get()) ||
                        b->any_leafsig_inside(a.get()))
                        continue;
                    auto cut = std::make_unique<MA_CUT>(s, a.get(), b.get());
                    if (cut->is_fanout_free() || ++not_free <= limit || limit == 0)
                        step.push_back(std::move(cut));
                }
            temp_a = std::move(step);
            acc = &temp_a;
        }
        if (fanins->get_count() > 1)
            made = std::move(temp_a);
        counts.limit_warnings += not_free > limit && limit != 0 ? 1 : 0;
        made.push_back(std::make_unique<MA_CUT>(s));
        for (const auto& c : made)
            texts.push_back(cut_text(c.get()) + (c->is_fanout_free() ? " ff" : ""));
        lists[static_cast<std::size_t>(i)] = std::move(made);
    }
    return texts;
}

// The lists the enumeration derives through its index, with the cuts in its pool,
// and its counts, against the pair loop, on random reconvergent and-inverter logic
// and the voter; with the netlists' own tags, and with tags that share their bits
// modulo 64 in eights, so that the signatures' bits stand for several inputs.
TEST(CoverCuts, IndexedEnumerationMatchesThePairLoop) {
    const GenNetlist netlists[] = {gen_aig_voter(9), gen_aig_random(40, 7, 6),
                                   gen_aig_form(gen_random(40, 3, 4))};
    const GenTagMap tag_maps[] = {gen_same_tag, [](std::int32_t t) { return 64 * t + t % 8; }};
    for (const GenNetlist& n : netlists)
        for (std::size_t spread = 0; spread < std::size(tag_maps); ++spread)
            for (int k : {2, 3, 4, 6})
                for (int limit : {0, 1, 2, 200}) {
                    if (limit == 0 && k > 3) // unlimited, the lists grow past a test's time
                        continue;
                    CutLimitEnv env(std::to_string(limit).c_str());
                    CoverFixture fx;
                    mmm_text::read(fx.cct, gen_cct_block(n, tag_maps[spread]));
                    Port_MsgCapture quiet;
                    CutRun run(fx.cct, static_cast<unsigned short>(k));
                    run.derive_all();
                    std::vector<std::string> derived;
                    for (std::int32_t i = 0; i < run.d.get_num_toposigs(); ++i)
                        for (std::int32_t j = 0; j < run.d.get_cutlist(i)->get_count(); ++j) {
                            const MA_CUT* c = run.d.get_cutlist(i)->get(j);
                            derived.push_back(cut_text(c) + (c->is_fanout_free() ? " ff" : ""));
                        }
                    MA_COVER_STATS counts;
                    ASSERT_EQ(derived, pair_loop_lists(run.d, k, limit, counts))
                        << n.kind << " spread " << spread << " K " << k << " limit " << limit;
                    const MA_COVER_STATS& stats = run.d.get_stats();
                    EXPECT_EQ(stats.pairs, counts.pairs);
                    EXPECT_EQ(stats.skipped_pairs, counts.skipped_pairs);
                    EXPECT_EQ(stats.limit_warnings, counts.limit_warnings);
                }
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

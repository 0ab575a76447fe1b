/*
 * Runs the walk helpers (ranges, cursors, one-shot finds and the driver walk) over hand-filled
 * lists and small circuits. What they share is the iterator bound to a list: while one is bound, a
 * removal leaves a hole and the other entries keep their places; the holes go when the last
 * iterator does. So a walk that stops early must still unbind, and the tests look at the list or
 * run the circuit check afterwards. The driver walk adds a stack of frames: a hook pushes a
 * signal, and the walk finishes that signal before it takes the next input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "basmmanno.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmpinref.h"
#include "basmmwalk.h"
#include "cct_fixture.h"

namespace {

// Only the addresses matter: they are the list entries, and number() turns one back into its
// index, so fill() can take at most 8.
int items[8];

int number(void* p) {
    return static_cast<int>(static_cast<int*>(p) - items);
}

// Whether an iterator is still bound is seen on the list itself: a bound list
// keeps the hole a removal leaves.
struct WalkList : ::testing::Test {
    PLIST list{8};
    void fill(int n) {
        for (int i = 0; i < n; ++i)
            list.append(&items[i], 4);
    }
};

TEST_F(WalkList, NestedRangesOverOneListEachSeeEveryEntry) {
    fill(3);
    std::vector<std::pair<int, int>> seen;
    for (void* a : mm_entries<void>(&list)) {
        for (void* b : mm_entries<void>(&list))
            seen.emplace_back(number(a), number(b));
        // The inner range has ended here and must have unbound only its own iterator, since the
        // outer one still needs its place.
        EXPECT_TRUE(list.has_iter());
    }
    std::vector<std::pair<int, int>> all;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            all.emplace_back(a, b);
    EXPECT_EQ(seen, all);
    EXPECT_FALSE(list.has_iter());
}

TEST_F(WalkList, EarlyStopsLeaveNoIteratorBound) {
    fill(4);
    // An inner break, an outer break and a return out of the walk.
    int outer = 0;
    // Entries 0 and 1 are counted and the walk breaks at 2 before the increment, so outer ends at
    // 2. The inner loop breaks in each pass while the outer iterator is bound.
    for (void* a : mm_entries<void>(&list)) {
        for (void* b : mm_entries<void>(&list))
            if (number(b) == 1)
                break;
        if (number(a) == 2)
            break;
        ++outer;
    }
    EXPECT_EQ(outer, 2);
    EXPECT_TRUE(mm_any(mm_entries<void>(&list), [](void* p) { return number(p) == 0; }));
    EXPECT_FALSE(list.has_iter());
    // With an iterator left bound this removal would leave a hole; with none, the list closes up
    // at once, from four entries to three.
    list.remove_first(&items[1]);
    EXPECT_EQ(list.get_num_holes(), 0);
    EXPECT_EQ(list.get_num_busy(), 3);
}

TEST_F(WalkList, RemovalDuringAWalkIsSqueezedWhenTheRangeEnds) {
    fill(3);
    std::vector<int> seen;
    for (void* p : mm_entries<void>(&list)) {
        seen.push_back(number(p));
        // Item 1 goes while the walk stands on item 0. Its slot becomes a hole that the iterator
        // steps over, so the walk sees 0 and 2, and the list ends with two entries and no hole.
        if (number(p) == 0)
            list.remove_first(&items[1]);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    EXPECT_EQ(list.get_num_holes(), 0);
    EXPECT_EQ(list.get_num_busy(), 2);
}

TEST_F(WalkList, EmptyListWalksNothing) {
    int n = 0;
    for (void* p : mm_entries<void>(&list))
        n += p != nullptr;
    EXPECT_EQ(n, 0);
    EXPECT_EQ(mm_first(mm_entries<void>(&list)), nullptr);
    EXPECT_FALSE(mm_any(mm_entries<void>(&list), [](void*) { return true; }));
    EXPECT_FALSE(list.has_iter());
}

TEST_F(WalkList, CursorResumesAcrossCallsAndStopsWhereItIsTold) {
    fill(3);
    MM_CURSOR<void> outer;
    outer.start<MM_LIST_ENTRIES<void>>(&list);
    EXPECT_TRUE(list.has_iter());
    EXPECT_EQ(number(outer.next()), 0);
    {
        // A cursor started later nests above: it walks, then outer moves on.
        MM_CURSOR<void> inner;
        inner.start<MM_LIST_ENTRIES<void>>(&list);
        EXPECT_EQ(number(inner.next()), 0);
        // Inner is destroyed at the brace below, but outer is still bound, so the hole has to stay
        // for outer to keep its position.
        list.remove_first(&items[1]); // a hole while walks are bound
    }
    EXPECT_EQ(number(outer.next()), 2);
    // Reaching the end unbinds the cursor without a call to stop(), and as it is the last iterator
    // the hole is squeezed out too.
    EXPECT_EQ(outer.next(), nullptr);
    EXPECT_FALSE(outer.is_walking());
    EXPECT_FALSE(list.has_iter());
    EXPECT_EQ(list.get_num_holes(), 0);

    // A stopped cursor walks again from the start; stop ends it early.
    outer.start<MM_LIST_ENTRIES<void>>(&list);
    EXPECT_EQ(number(outer.next()), 0);
    outer.stop();
    outer.stop();
    EXPECT_FALSE(list.has_iter());
}

TEST_F(WalkList, SnapshotsAndFindsFollowListOrder) {
    fill(5);
    const auto odd = [](void* p) { return number(p) % 2 == 1; };
    // The vector holds copies of the entry pointers and the walk that filled it is over, so later
    // removals from the list cannot change it.
    const std::vector<void*> all = mm_collect(mm_entries<void>(&list));
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(mm_collect_if(mm_entries<void>(&list), odd),
              (std::vector<void*>{&items[1], &items[3]}));
    EXPECT_EQ(mm_find(mm_entries<void>(&list), odd), &items[1]);
    EXPECT_EQ(mm_find(mm_entries<void>(&list), [](void*) { return false; }), nullptr);
    EXPECT_EQ(mm_first(mm_entries<void>(&list)), &items[0]);
    // The snapshot is walked while the list empties: every entry is still seen.
    std::vector<int> seen;
    for (void* p : all) {
        seen.push_back(number(p));
        list.remove_first(p);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.get_num_busy(), 0);
    EXPECT_FALSE(list.has_iter());
}

template <class RANGE> std::vector<std::string> names(RANGE&& range) {
    std::vector<std::string> out;
    for (auto* item : range)
        out.push_back(item->get_name());
    return out;
}

// A signal read by three frags, whose outputs drive y0, y1 and nothing.
struct Fanout : CctFixture {
    // Created before the constructor body runs, which then connects the loads in the order g0, g1,
    // g2; the tests rely on that order.
    MM_SIG* a = sig("a");
    std::vector<MM_FRAG*> loads;
    Fanout() {
        const char* outs[] = {"y0", "y1", nullptr};
        for (int i = 0; i < 3; ++i) {
            std::string name = "g" + std::to_string(i);
            MM_FRAG* f = frag(name.c_str());
            connect(in(f, 0), a);
            if (outs[i])
                connect(out(f), sig(outs[i]));
            loads.push_back(f);
        }
    }
};

TEST(Walk, PinRangesFollowListOrderAndNest) {
    Fanout c;
    std::vector<std::string> seen;
    for (MM_PIN* load : mm_load_pins(c.a)) {
        for (MM_PIN* out : mm_out_pins(load->get_frag())) {
            // The output of g2 has no signal, so this break leaves the middle range while the
            // outer one is still bound. Only g0 and g1 reach the driver range, which gives two
            // entries.
            if (!out->get_sig())
                break;
            for (MM_PIN* drv : mm_drive_pins(out->get_sig()))
                seen.push_back(std::string(drv->get_frag()->get_name()) + ">" +
                               out->get_sig()->get_name());
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"g0>y0", "g1>y1"}));
    int frags = 0;
    for (MM_FRAG* f : mm_frags(c.cct))
        frags += f != nullptr;
    EXPECT_EQ(frags, 3);
    EXPECT_CCT_OK(c.cct);
}

TEST(Walk, PinsOfASideChosenAtRunTime) {
    Fanout c;
    MM_FRAG* drv = c.frag("drv", {"I0"});
    c.connect(c.out(drv), c.a);
    EXPECT_EQ(names(mm_pins(c.a, true)), (std::vector<std::string>{"O"}));
    std::vector<std::string> all;
    // The driver comes first although it was connected after the three loads.
    for (MM_PIN* p : mm_all_pins(c.a))
        all.push_back(std::string(p->get_frag()->get_name()) + "." + p->get_name());
    EXPECT_EQ(all, (std::vector<std::string>{"drv.O", "g0.I0", "g1.I0", "g2.I0"}));
    for (bool out : {false, true}) {
        MM_FRAG* g = c.loads[0];
        std::vector<std::string> by_count;
        for (std::int32_t i = 0; i < mm_num_pins(g, out); ++i)
            by_count.push_back(mm_pin(g, out, i)->get_name());
        EXPECT_EQ(names(mm_pins(g, out)), by_count);
        EXPECT_EQ(by_count,
                  (out ? std::vector<std::string>{"O"} : std::vector<std::string>{"I0", "I1"}));
    }
    // Stopping among the drivers, or among the loads, leaves the lists free to edit.
    for (const char* stop : {"drv", "g1"}) {
        for (MM_PIN* p : mm_all_pins(c.a))
            if (std::string(p->get_frag()->get_name()) == stop)
                break;
        EXPECT_CCT_OK(c.cct);
    }
    c.disconnect(c.in(c.loads[1], 0));
    EXPECT_EQ(mm_collect(mm_pins(c.a, false)).size(), 2u);
    EXPECT_CCT_OK(c.cct);
}

// The lists a circuit keeps beside its signals and frags, each filled in a known order.
TEST(Walk, RangesOverTheCircuitsOtherLists) {
    CctFixture c;
    MM_FRAG* g0 = c.frag("g0");
    MM_FRAG* g1 = c.frag("g1");
    c.phantom("p0");
    c.phantom("p1");
    static char blocks[2];
    auto blk = [](int i) { return reinterpret_cast<Qdh_PrimBlock*>(&blocks[i]); };
    auto* group = new MM_ANNO(static_cast<signed char>(0));
    // g1 goes in before g0, against the order of creation, so a range that followed the circuit's
    // own frag list instead would give the wrong names.
    group->add_frag(g1);
    group->add_frag(g0);
    group->add_logblk(blk(1));
    group->add_logblk(blk(0));
    c.add_anno(group);
    auto* solo = c.add_anno(new MM_ANNO(static_cast<MM_SIG*>(nullptr)));
    c.nug->get_bufinvs()->append(g1, 4);
    c.nug->get_bufinvs()->append(g0, 4);
    MM_PIN* pin = c.in(g0, 0);
    c.nug->get_nugget(pin)->add_pinref(7, 1, 0);
    c.nug->get_nugget(pin)->add_pinref(5, 0, 1);

    EXPECT_EQ(names(mm_phantoms(c.cct)), (std::vector<std::string>{"p0", "p1"}));
    EXPECT_EQ(names(mm_bufinvs(c.cct)), (std::vector<std::string>{"g1", "g0"}));
    EXPECT_EQ(mm_collect(mm_annos(c.cct)), (std::vector<MM_ANNO*>{group, solo}));
    EXPECT_EQ(mm_collect(mm_annos(c.nug->get_annos())), (std::vector<MM_ANNO*>{group, solo}));
    EXPECT_EQ(names(mm_frags(group)), (std::vector<std::string>{"g1", "g0"}));
    EXPECT_EQ(mm_collect(mm_logblks(group)), (std::vector<Qdh_PrimBlock*>{blk(1), blk(0)}));
    std::vector<std::uint32_t> tags;
    for (MM_PINREF* ref : mm_pinrefs(pin))
        tags.push_back(ref->get_logblk_tag());
    EXPECT_EQ(tags, (std::vector<std::uint32_t>{7, 5}));
    EXPECT_TRUE(mm_collect(mm_pinrefs(c.in(g1, 0))).empty());
    EXPECT_TRUE(mm_collect(mm_tsrefs(c.nug->get_nugget(pin))).empty());
    // The frags were put on this list by hand, so the test takes them off before the fixture is
    // torn down.
    c.nug->get_bufinvs()->remove_all();
}

TEST(Walk, EarlyStopWalksStopAtTheFirstHit) {
    struct CASE {
        const char* wanted;
        bool hit;
        int tested;
    };
    // The outputs are met as y0, then y1. For z both are tested and the count stays at 2, not 3,
    // because g2 drives nothing and the predicate is not called for it.
    const CASE cases[] = {{"y0", true, 1}, {"y1", true, 2}, {"z", false, 2}};
    for (const CASE& k : cases) {
        Fanout c;
        int tested = 0;
        bool hit = mm_any_load_output(c.a, [&](MM_SIG* s) {
            ++tested;
            return std::string(s->get_name()) == k.wanted;
        });
        EXPECT_EQ(hit, k.hit) << k.wanted;
        EXPECT_EQ(tested, k.tested) << k.wanted;
        EXPECT_TRUE(mm_any_in_pin(c.loads[2], [&](MM_PIN* p) { return p->get_sig() == c.a; }));
        EXPECT_CCT_OK(c.cct);
    }
}

// y is driven by g (reading a and b) and by h (reading y itself); a is driven
// by f, whose input is unconnected.
struct Drivers : CctFixture {
    MM_SIG* y = sig("y");
    MM_SIG* a = sig("a");
    MM_SIG* b = sig("b");
    MM_FRAG* f = frag("f", {"I0"});
    MM_FRAG* g = frag("g");
    MM_FRAG* h = frag("h", {"I0"});
    // The order of these calls sets the expected trace: a is the first input of g, and g is the
    // first driver of y. The last two calls close a loop from y through h to y.
    Drivers() {
        connect(out(f), a);
        connect(in(g, 0), a);
        connect(in(g, 1), b);
        connect(out(g), y);
        connect(in(h, 0), y);
        connect(out(h), y);
    }
};

struct TRACE_FRAME : MM_DRIVER_FRAME {};

// Records each hook; refuses h and goes back along every connected input once.
struct TRACE {
    // A reference, because input() pushes onto the same walk that is calling the hooks.
    MM_DRIVER_WALK<TRACE_FRAME>& walk;
    std::vector<std::string> log;
    std::vector<MM_SIG*> seen;

    // Returning false drops the driver: the walk shows none of its inputs and sends no
    // driver_done, so h leaves only its pass line in the log.
    bool take_driver(TRACE_FRAME& fr, MM_PIN* pin) {
        const bool take = std::string(pin->get_frag()->get_name()) != "h";
        log.push_back(std::string(take ? "take " : "pass ") + pin->get_frag()->get_name() + "@" +
                      fr.sig->get_name());
        return take;
    }
    // Called for unconnected inputs too, so the signal may be null; that is logged as a dash and
    // nothing is pushed.
    void input(TRACE_FRAME&, MM_PIN* pin) {
        MM_SIG* s = pin->get_sig();
        log.push_back(std::string("in ") + (s ? s->get_name() : "-"));
        // Without this test a signal reached twice would be walked twice, and a loop of accepted
        // drivers would not end.
        if (s && std::find(seen.begin(), seen.end(), s) == seen.end()) {
            seen.push_back(s);
            walk.push(s);
        }
    }
    void driver_done(TRACE_FRAME& fr) { log.push_back(std::string("done ") + fr.frag->get_name()); }
    // parent is the frame of the signal whose input led here, and null for the signal the walk
    // began with.
    void leave(TRACE_FRAME& fr, TRACE_FRAME* parent) {
        log.push_back(std::string("leave ") + fr.sig->get_name() + (parent ? " to " : "") +
                      (parent ? parent->sig->get_name() : ""));
    }
};

TEST(DriverWalk, HooksSeeDriversAndInputsDepthFirstInListOrder) {
    Drivers c;
    MM_DRIVER_WALK<TRACE_FRAME> walk;
    // seen starts with y because the test pushes that signal itself, not through input().
    TRACE trace{walk, {}, {c.y}};
    walk.push(c.y);
    walk.run(trace);
    // Pushing a at the first input of g makes the walk take f and leave a before it comes to b. b
    // has no driver, so it is left straight away, and g is done before h is offered.
    EXPECT_EQ(trace.log, (std::vector<std::string>{"take g@y", "in a", "take f@a", "in -", "done f",
                                                   "leave a to y", "in b", "leave b to y", "done g",
                                                   "pass h@y", "leave y"}));
    // The walk's iterators are all popped: the lists can be walked and edited again.
    EXPECT_CCT_OK(c.cct);
}

TEST(DriverWalk, FramesLeftOnTheStackAreReleased) {
    Drivers c;
    {
        MM_DRIVER_WALK<TRACE_FRAME> walk;
        // run() is not called, so both frames are still on the stack at the closing brace and the
        // walk's destructor has to release them.
        walk.push(c.y);
        walk.push(c.a);
    }
    int loads = 0;
    for (MM_PIN* p : mm_load_pins(c.y))
        loads += p != nullptr;
    EXPECT_EQ(loads, 1);
    EXPECT_CCT_OK(c.cct);
}

} // namespace

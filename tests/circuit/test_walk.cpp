#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "basmmwalk.h"
#include "cct_fixture.h"

namespace {

using ENTRIES =
    MM_RANGE<PLIST, void, &PLIST::push_iter, &PLIST::first, &PLIST::next, &PLIST::pop_iter>;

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
    for (void* a : ENTRIES(&list)) {
        for (void* b : ENTRIES(&list))
            seen.emplace_back(number(a), number(b));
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
    for (void* a : ENTRIES(&list)) {
        for (void* b : ENTRIES(&list))
            if (number(b) == 1)
                break;
        if (number(a) == 2)
            break;
        ++outer;
    }
    EXPECT_EQ(outer, 2);
    EXPECT_TRUE(mm_any(ENTRIES(&list), [](void* p) { return number(p) == 0; }));
    EXPECT_FALSE(list.has_iter());
    list.remove_first(&items[1]);
    EXPECT_EQ(list.get_num_holes(), 0);
    EXPECT_EQ(list.get_num_busy(), 3);
}

TEST_F(WalkList, RemovalDuringAWalkIsSqueezedWhenTheRangeEnds) {
    fill(3);
    std::vector<int> seen;
    for (void* p : ENTRIES(&list)) {
        seen.push_back(number(p));
        if (number(p) == 0)
            list.remove_first(&items[1]);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    EXPECT_EQ(list.get_num_holes(), 0);
    EXPECT_EQ(list.get_num_busy(), 2);
}

TEST_F(WalkList, EmptyListWalksNothing) {
    int n = 0;
    for (void* p : ENTRIES(&list))
        n += p != nullptr;
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(mm_any(ENTRIES(&list), [](void*) { return true; }));
    EXPECT_FALSE(list.has_iter());
}

// A signal read by three frags, whose outputs drive y0, y1 and nothing.
struct Fanout : CctFixture {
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

TEST(Walk, EarlyStopWalksStopAtTheFirstHit) {
    struct CASE {
        const char* wanted;
        bool hit;
        int tested;
    };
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
    MM_DRIVER_WALK<TRACE_FRAME>& walk;
    std::vector<std::string> log;
    std::vector<MM_SIG*> seen;

    bool take_driver(TRACE_FRAME& fr, MM_PIN* pin) {
        const bool take = std::string(pin->get_frag()->get_name()) != "h";
        log.push_back(std::string(take ? "take " : "pass ") + pin->get_frag()->get_name() + "@" +
                      fr.sig->get_name());
        return take;
    }
    void input(TRACE_FRAME&, MM_PIN* pin) {
        MM_SIG* s = pin->get_sig();
        log.push_back(std::string("in ") + (s ? s->get_name() : "-"));
        if (s && std::find(seen.begin(), seen.end(), s) == seen.end()) {
            seen.push_back(s);
            walk.push(s);
        }
    }
    void driver_done(TRACE_FRAME& fr) { log.push_back(std::string("done ") + fr.frag->get_name()); }
    void leave(TRACE_FRAME& fr, TRACE_FRAME* parent) {
        log.push_back(std::string("leave ") + fr.sig->get_name() + (parent ? " to " : "") +
                      (parent ? parent->sig->get_name() : ""));
    }
};

TEST(DriverWalk, HooksSeeDriversAndInputsDepthFirstInListOrder) {
    Drivers c;
    MM_DRIVER_WALK<TRACE_FRAME> walk;
    TRACE trace{walk, {}, {c.y}};
    walk.push(c.y);
    walk.run(trace);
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

#include <gtest/gtest.h>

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

} // namespace

// The pointer index of a list must never change what the list does: an indexed list
// and a plain one, given the same operations, keep the same slots.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "basmmplist.h"

namespace {

int items[40];

std::vector<void*> slots(const PLIST& list) {
    std::vector<void*> out;
    for (std::int32_t i = 0; i < list.get_num_busy(); ++i)
        out.push_back(list.get_by_idx(i));
    return out;
}

int by_address(const void* a, const void* b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// Applies one random operation to both lists.
void step(std::mt19937& rng, PLIST& plain, PLIST& indexed, bool walking) {
    std::uniform_int_distribution<int> pick(0, 99);
    int op = pick(rng);
    void* p = &items[pick(rng) % 40];
    if (op < 45) {
        EXPECT_EQ(plain.append(p, 4), indexed.append(p, 4));
    } else if (op < 80) {
        if (!plain.contains(p))
            return;
        plain.remove_first(p);
        indexed.remove_first(p);
    } else if (op < 88) {
        std::int32_t i = pick(rng) % (plain.get_num_busy() + 1);
        void* at = plain.get_by_idx(i);
        if (!at)
            return;
        plain.remove_by_idx(at, i);
        indexed.remove_by_idx(at, i);
    } else if (op < 95) {
        std::int32_t live = plain.get_num_live();
        if (live == 0)
            return;
        std::int32_t i = pick(rng) % live, j = pick(rng) % live;
        plain.swap(i, j);
        indexed.swap(i, j);
    } else if (op < 98) {
        if (walking || plain.get_num_holes() > 0)
            return;
        plain.sort(by_address);
        indexed.sort(by_address);
    } else if (op < 99 || walking) {
        return;
    } else {
        plain.remove_all();
        indexed.remove_all();
    }
}

} // namespace

TEST(PlistIndex, KeepsEveryOperationAsWithoutIt) {
    std::mt19937 rng(20261217);
    PLIST plain(2);
    PLIST indexed(2);
    indexed.enable_index();
    for (int round = 0; round < 400; ++round) {
        bool walking = round % 3 == 0;
        PLIST_ITER a, b;
        if (walking) {
            plain.push_iter(a);
            indexed.push_iter(b);
        }
        for (int i = 0; i < 50; ++i) {
            step(rng, plain, indexed, walking);
            ASSERT_EQ(slots(plain), slots(indexed)) << "round " << round << " step " << i;
            ASSERT_EQ(plain.get_num_holes(), indexed.get_num_holes());
            ASSERT_EQ(plain.contains(&items[i % 40]), indexed.contains(&items[i % 40]));
        }
        if (walking) {
            indexed.pop_iter(b);
            plain.pop_iter(a);
            ASSERT_EQ(slots(plain), slots(indexed)) << "round " << round;
        }
    }
}

TEST(PlistIndex, EmptyingALongListFromTheFrontKeepsItsSlots) {
    PLIST list(4);
    list.enable_index();
    const int n = 1000;
    static int many[n];
    for (int i = 0; i < n; ++i)
        list.append(&many[i], 16);
    for (int i = 0; i < n; ++i) {
        list.remove_first(&many[i]);
        ASSERT_EQ(list.get_num_busy(), n - i - 1);
        if (i + 1 < n) {
            ASSERT_EQ(list.get_by_idx(0), &many[i + 1]);
        }
    }
    EXPECT_FALSE(list.contains(&many[0]));
    list.append(&many[0], 16);
    EXPECT_EQ(list.get_by_idx(0), &many[0]);
}

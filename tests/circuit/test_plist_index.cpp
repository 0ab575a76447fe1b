// The pointer index of a list must never change what the list does: an indexed list
// and a plain one, given the same operations, keep the same slots.
#include <gtest/gtest.h>

#include <algorithm>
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

// Runs rounds of random operations on a plain and an indexed list, each round started with
// at least length live entries, and compares their slots after each operation.
void compare_with_plain(std::int32_t length) {
    std::mt19937 rng(20261217);
    PLIST plain(2);
    PLIST indexed(2);
    indexed.enable_index();
    for (int round = 0; round < 400; ++round) {
        for (std::int32_t i = plain.get_num_live(); i < length; ++i) {
            plain.append(&items[i % 40], 4);
            indexed.append(&items[i % 40], 4);
        }
        bool walking = round % 3 == 0;
        PLIST_ITER a, b;
        if (walking) {
            plain.push_iter(a);
            indexed.push_iter(b);
        }
        for (int i = 0; i < 50; ++i) {
            step(rng, plain, indexed, walking);
            ASSERT_STREQ(plain.check(), nullptr) << "round " << round << " step " << i;
            ASSERT_STREQ(indexed.check(), nullptr) << "round " << round << " step " << i;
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

// The list under test and a model of its slots: live entries in order, null for a hole.
struct Modelled {
    PLIST list{16};
    std::vector<void*> model;
    int bound = 0; // iterators bound to the list

    Modelled() { list.enable_index(); }

    void append(void* p) {
        model.push_back(p);
        ASSERT_EQ(list.append(p, 16), static_cast<std::int32_t>(model.size()) - 1);
    }

    // Unbound, a removal takes the slot out; where holes are left from a locked stretch it
    // squeezes them all out, down to an empty list when no live entry is left.
    void remove(void* p) {
        list.remove_first(p);
        auto at = std::find(model.begin(), model.end(), p);
        if (bound == 0 && std::count(model.begin(), model.end(), nullptr) == 0) {
            model.erase(at);
            return;
        }
        *at = nullptr;
        if (bound == 0)
            compact();
    }

    void compact() { std::erase(model, nullptr); }

    std::vector<void*> live() const {
        std::vector<void*> out;
        std::copy_if(model.begin(), model.end(), std::back_inserter(out),
                     [](void* p) { return p != nullptr; });
        return out;
    }

    void check_all() const {
        ASSERT_STREQ(list.check(), nullptr);
        ASSERT_EQ(slots(list), model);
        ASSERT_EQ(list.get_num_holes(), std::count(model.begin(), model.end(), nullptr));
    }
};

// Walks the list, removing the entry reached and others, before or after it, along the
// way; the walk must reach exactly the entries still live when it gets to their slots.
void walk_removing(Modelled& m, std::mt19937& rng) {
    PLIST_ITER it;
    m.list.push_iter(it);
    ++m.bound;
    std::size_t at = 0;
    for (void* p = m.list.first(it); p; p = m.list.next(it), ++at) {
        while (at < m.model.size() && !m.model[at])
            ++at;
        if (at == m.model.size() || p != m.model[at]) {
            ADD_FAILURE() << "the walk reached an entry that is gone or out of order";
            break;
        }
        if (rng() % 4 == 0)
            m.remove(p);
        std::vector<void*> live = m.live();
        if (rng() % 8 == 0 && !live.empty())
            m.remove(live[rng() % live.size()]);
    }
    while (at < m.model.size() && !m.model[at])
        ++at;
    EXPECT_EQ(at, m.model.size());
    --m.bound;
    m.list.pop_iter(it);
    if (m.bound == 0)
        m.compact();
}

} // namespace

TEST(PlistIndex, KeepsEveryOperationAsWithoutIt) {
    compare_with_plain(0);
}

TEST(PlistIndex, KeepsEveryOperationAsWithoutItOnALongList) {
    compare_with_plain(300);
}

// Removal in random order from a long indexed list, mixed with appends (some of a pointer
// already listed), lookups, walks that remove and a locked stretch, against a model; the
// list's invariants and its slots are checked after every step.
TEST(PlistIndex, RandomRemovalKeepsTheOrderOfTheSurvivors) {
    static int pool[4000];
    std::mt19937 rng(1217);
    Modelled m;
    for (int i = 0; i < 3000; ++i)
        m.append(&pool[i]);
    int fresh = 3000;
    PLIST_ITER lock;
    for (int op = 0; op < 4000; ++op) {
        std::vector<void*> live = m.live();
        std::uint32_t pick = rng() % 200;
        if (pick < 100 && !live.empty()) {
            m.remove(live[rng() % live.size()]);
        } else if (pick < 140) {
            m.append(fresh < 4000 && rng() % 4 != 0 ? &pool[fresh++] : &pool[rng() % fresh]);
        } else if (pick < 142) {
            walk_removing(m, rng);
        } else if (pick == 142) {
            if (m.bound == 0) {
                m.list.lock_iter(lock);
                ++m.bound;
            } else if (lock.is_busy()) {
                m.list.unlock_iter(lock); // leaves its holes
                --m.bound;
            }
        }
        live = m.live();
        std::int32_t n = static_cast<std::int32_t>(rng() % (live.size() + 1));
        ASSERT_EQ(m.list.get_by_counting(n), n < std::ssize(live) ? live[n] : nullptr)
            << "op " << op;
        void* probe = &pool[rng() % 4000];
        ASSERT_EQ(m.list.contains(probe), std::count(live.begin(), live.end(), probe) > 0);
        ASSERT_NO_FATAL_FAILURE(m.check_all()) << "op " << op;
    }
    if (lock.is_busy()) {
        m.list.unlock_iter(lock);
        --m.bound;
    }
    std::vector<void*> rest = m.live();
    std::shuffle(rest.begin(), rest.end(), rng);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        m.remove(rest[i]);
        ASSERT_NO_FATAL_FAILURE(m.check_all()) << "left " << rest.size() - i;
    }
    m.check_all();
    EXPECT_EQ(m.list.get_num_live(), 0);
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

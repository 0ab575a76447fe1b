/*
 * Checks UT_HASH for growth, lookup, removal and clearing, and UT_SORT for a stable order. The
 * hash tests store small integers as both key and item, so nothing has to be allocated, and
 * CountingHash counts the entries that remove_all passes to del_func.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ut/ut_hash.h"
#include "ut/ut_sort.h"

namespace {

// The number itself becomes the pointer and is never dereferenced. 0 becomes a null pointer, for
// which a found item and a missing one look the same.
void* key_of(std::intptr_t k) {
    return reinterpret_cast<void*>(k);
}

// Items are the keys themselves; counts what remove_all hands over.
class CountingHash : public UT_HASH {
public:
    using UT_HASH::UT_HASH;
    int deleted = 0;

protected:
    void del_func(void*, void*) override { ++deleted; }
};

void count_entry(void*, void*, void* data) {
    ++*static_cast<int*>(data);
}

} // namespace

TEST(UtHash, GrowsAsItFillsAndFindsEveryEntry) {
    // The second argument 0 lets the table grow from its 577 buckets; the fixed table further down
    // passes 1.
    CountingHash table(577, 0);
    for (std::intptr_t k = -50000; k < 50000; ++k)
        table.add(key_of(k), key_of(k));
    EXPECT_EQ(table.get_num_entries(), 100000);
    EXPECT_GE(table.get_num_buckets(), 100000u);
    for (std::intptr_t k = -50000; k < 50000; k += 7)
        EXPECT_EQ(table.find_and_remove(key_of(k), 0), key_of(k));
    // 50000 is the first key past the range that was added.
    EXPECT_EQ(table.find_and_remove(key_of(50000), 0), nullptr);
}

TEST(UtHash, FindAndRemoveRemovesOnlyWithFlagOne) {
    CountingHash table(3, 0);
    for (std::intptr_t k = 1; k <= 10; ++k)
        table.add(key_of(k), key_of(k));
    EXPECT_EQ(table.find_and_remove(key_of(4), 0), key_of(4));
    // The removing call still returns the item; the lookup after it finds nothing.
    EXPECT_EQ(table.find_and_remove(key_of(4), 1), key_of(4));
    EXPECT_EQ(table.find_and_remove(key_of(4), 0), nullptr);
    // Removing a missing key returns null and leaves the count at 9.
    EXPECT_EQ(table.find_and_remove(key_of(4), 1), nullptr);
    EXPECT_EQ(table.get_num_entries(), 9);
    int visited = 0;
    table.visit(count_entry, &visited);
    EXPECT_EQ(visited, 9);
}

TEST(UtHash, FixedTableKeepsBucketCountAndRemoveAllHandsOverEveryItem) {
    CountingHash table(7, 1);
    // 100 entries in 7 buckets force at least one bucket to hold 15 or more, so lookup must follow
    // collisions.
    for (std::intptr_t k = 0; k < 100; ++k)
        table.add(key_of(k), key_of(k));
    EXPECT_EQ(table.get_num_buckets(), 7u);
    EXPECT_EQ(table.find_and_remove(key_of(99), 0), key_of(99));
    table.remove_all();
    EXPECT_EQ(table.deleted, 100);
    EXPECT_EQ(table.get_num_entries(), 0);
    EXPECT_EQ(table.find_and_remove(key_of(5), 0), nullptr);
}

namespace {

struct Rec {
    int key;
    int id;
    // Makes the element wider than a pointer, so the sort has to move whole records by the given
    // size.
    char pad[5];
};

int by_key(const void* a, const void* b) {
    // The difference cannot overflow for the keys 0 to 3 used here.
    return static_cast<const Rec*>(a)->key - static_cast<const Rec*>(b)->key;
}

} // namespace

TEST(UtSort, SortsWideElementsStably) {
    std::vector<Rec> recs;
    const int keys[] = {3, 1, 3, 0, 1, 2, 3, 0, 2, 1};
    for (int i = 0; i < 10; ++i)
        recs.push_back({keys[i], i, {}});
    UT_SORT::qsort(recs.data(), recs.size(), sizeof(Rec), by_key);
    std::vector<int> ids;
    for (const Rec& r : recs)
        ids.push_back(r.id);
    // Equal keys keep their input order: key 0 at ids 3 and 7, key 1 at 1, 4 and 9, key 2 at 5 and
    // 8, key 3 at 0, 2 and 6.
    EXPECT_EQ(ids, (std::vector<int>{3, 7, 1, 4, 9, 5, 8, 0, 2, 6}));
}

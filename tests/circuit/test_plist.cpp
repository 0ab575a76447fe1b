/*
 * Exercises a growable array of pointers that may be edited while it is being walked. Removing an
 * entry under a bound iterator leaves a null hole so that slots do not shift, and the holes are
 * squeezed out when the list's last iterator is popped. Iterators of all lists share one stack and
 * only the top one may move, while locked iterators sit at the bottom and keep holes in place
 * between walks. Most tests compare the raw slots with what a walk sees. Misuse ends the process,
 * so it is tried in child processes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "basmmplist.h"
#include "port/port_msg.h"

namespace {

// Entries are addresses in one array, so a slot reads back as its item's number.
int items[64];
void* item(int i) {
    return &items[i];
}

// The second argument of append is the number of slots to grow by when the list is full; with the
// default capacity these short lists do not grow.
PLIST* make_list(int n, std::int32_t capacity = 16) {
    auto* list = new PLIST(capacity);
    for (int i = 0; i < n; ++i)
        list->append(item(i), 4);
    return list;
}

// The used slots: item numbers, -1 for a hole.
std::vector<int> slots(const PLIST& list) {
    std::vector<int> out;
    // The busy count includes holes, so this reaches every used slot, not just the live entries.
    for (std::int32_t i = 0; i < list.get_num_busy(); ++i) {
        void* p = list.get_by_idx(i);
        out.push_back(p ? static_cast<int>(static_cast<int*>(p) - items) : -1);
    }
    return out;
}

// The entries one walk sees.
std::vector<int> walk(const PLIST& list) {
    std::vector<int> out;
    // The walk binds an iterator of its own, so its pop can compact the list even though the
    // reference is const.
    PLIST_ITER it;
    list.push_iter(it);
    for (void* p = list.first(it); p; p = list.next(it))
        out.push_back(static_cast<int>(static_cast<int*>(p) - items));
    list.pop_iter(it);
    return out;
}

int by_value(const void* a, const void* b) {
    return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

} // namespace

TEST(Plist, RemoveFirstCases) {
    struct Case {
        const char* name;
        bool bound;     // an iterator is bound during the removal
        int early_hole; // slot made a hole beforehand by remove_by_idx, or -1
        std::int32_t used, holes;
        std::vector<int> slots;
    };
    // The middle case by numbers: slot 0 is already a hole, removing item 2 makes a second one,
    // and with no iterator bound both go at once, leaving 1, 3, 4. The first case has to keep slot
    // 2 empty for the bound iterator.
    const Case cases[] = {
        {"bound iterator leaves a hole", true, -1, 5, 1, {0, 1, -1, 3, 4}},
        {"existing holes compact at once", false, 0, 3, 0, {1, 3, 4}},
        {"no holes shifts the tail", false, -1, 4, 0, {0, 1, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLIST* list = make_list(5);
        PLIST_ITER it;
        // remove_by_idx leaves a hole even when nothing is bound, which is how the test gets one
        // without a walk.
        if (c.early_hole >= 0)
            list->remove_by_idx(item(c.early_hole), c.early_hole);
        if (c.bound)
            list->push_iter(it);
        list->remove_first(item(2));
        EXPECT_EQ(list->get_num_busy(), c.used);
        EXPECT_EQ(list->get_num_holes(), c.holes);
        EXPECT_EQ(slots(*list), c.slots);
        // The pop must come before the iterator leaves scope and before the list is deleted, as
        // either is fatal while it is bound.
        if (c.bound)
            list->pop_iter(it);
        delete list;
    }
}

TEST(Plist, WalkSeesExactlyTheLiveEntriesWhileEditing) {
    PLIST* list = make_list(6);
    std::vector<int> seen;
    PLIST_ITER it;
    list->push_iter(it);
    for (void* p = list->first(it); p; p = list->next(it)) {
        int n = static_cast<int>(static_cast<int*>(p) - items);
        seen.push_back(n);
        // At item 2 the walk removes the entry it stands on and one still ahead, then appends. It
        // therefore skips 4 and reaches 9 before ending.
        if (n == 2) {
            list->remove_first(p);
            list->remove_by_idx(item(4), 4);
            list->append(item(9), 4);
        }
    }
    EXPECT_EQ(list->next(it), nullptr);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 5, 9}));
    // Counting passes over holes: the slots are 0, 1, hole, 3, hole, 5, 9, so the live entry at
    // position 2 is item 3.
    EXPECT_EQ(list->get_by_counting(2), item(3));
    list->pop_iter(it);
    EXPECT_EQ(slots(*list), (std::vector<int>{0, 1, 3, 5, 9}));
    EXPECT_EQ(list->get_num_holes(), 0);
    delete list;
}

TEST(Plist, NestedWalksCompactOnlyAtTheOuterPop) {
    PLIST* list = make_list(5);
    PLIST_ITER outer, inner;
    list->push_iter(outer);
    list->first(outer);
    list->push_iter(inner);
    list->first(inner);
    list->remove_first(item(1));
    list->remove_first(item(3));
    list->pop_iter(inner);
    // The inner pop may not compact, since the outer iterator still holds a slot number in the
    // same list. From slot 0 it then steps over the hole to item 2.
    EXPECT_EQ(list->get_num_holes(), 2);
    EXPECT_EQ(list->next(outer), item(2));
    list->pop_iter(outer);
    EXPECT_EQ(slots(*list), (std::vector<int>{0, 2, 4}));
    delete list;
}

TEST(Plist, WalkRemovingEveryEntryLeavesAnEmptyListThatSorts) {
    PLIST* list = make_list(3);
    PLIST_ITER it;
    list->push_iter(it);
    for (void* p = list->first(it); p; p = list->next(it))
        list->remove_first(p);
    list->pop_iter(it);
    EXPECT_EQ(list->get_num_busy(), 0);
    EXPECT_EQ(list->get_num_holes(), 0);
    // Sorting demands a list without holes or iterators, so this also proves that the pop cleaned
    // up completely.
    list->sort(by_value);
    EXPECT_EQ(list->append(item(7), 4), 0);
    delete list;
}

TEST(Plist, LockedIteratorKeepsHolesUntilUnlocked) {
    PLIST* list = make_list(4);
    PLIST_ITER lock;
    // A lock keeps the list bound without walking it. The fifty walks that follow each push and
    // pop, and none of them may compact.
    list->lock_iter(lock);
    list->remove_first(item(1));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(walk(*list), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(slots(*list), (std::vector<int>{0, -1, 2, 3}));
    list->unlock_iter(lock);
    // Unlocking alone does not compact; the hole stays until the next walk pops.
    EXPECT_EQ(list->get_num_holes(), 1);
    walk(*list);
    EXPECT_EQ(slots(*list), (std::vector<int>{0, 2, 3}));
    EXPECT_FALSE(list->has_iter());
    delete list;
}

// A lock taken in the middle of walks on other lists must not become the top of the stack, or the
// next step of those walks would be fatal. It also outlives them without blocking new walks on its
// own list.
TEST(Plist, LockDuringWalksGoesToTheBottomOfTheStack) {
    PLIST* a = make_list(3);
    PLIST* b = make_list(3);
    PLIST* locked = make_list(3);
    PLIST_ITER ia, ib, lock;
    a->push_iter(ia);
    a->first(ia);
    b->push_iter(ib);
    locked->lock_iter(lock);
    EXPECT_EQ(b->first(ib), item(0)); // ib is still the top
    b->pop_iter(ib);
    EXPECT_EQ(a->next(ia), item(1));
    a->pop_iter(ia);
    EXPECT_TRUE(locked->has_iter());
    EXPECT_FALSE(a->has_iter());
    EXPECT_EQ(walk(*locked), (std::vector<int>{0, 1, 2}));
    locked->unlock_iter(lock);
    EXPECT_FALSE(locked->has_iter());
    delete a;
    delete b;
    delete locked;
}

// What the fuzz harness does when a fatal message abandons the frames that walk.
TEST(Plist, UnwindingPopsTheWalksAboveTheDepthAndLeavesTheRest) {
    PLIST* outer = make_list(3);
    PLIST* inner = make_list(3);
    PLIST* locked = make_list(3);
    PLIST_ITER kept, lock, a, b;
    outer->push_iter(kept);
    // The depth is taken with one walk already open; that walk must survive the unwinding.
    const std::int32_t depth = PLIST::get_walk_depth();
    inner->push_iter(a);
    inner->first(a);
    inner->remove_first(item(1));
    locked->lock_iter(lock);
    outer->push_iter(b);
    // Only the two walks add to the depth; the lock pushed between them is not counted.
    EXPECT_EQ(PLIST::get_walk_depth(), depth + 2);
    // Unwinding pops a and b as if their own frames had done it, so the hole in inner is compacted
    // and kept becomes the top again.
    PLIST::unwind_walks(depth);
    EXPECT_EQ(PLIST::get_walk_depth(), depth);
    EXPECT_FALSE(a.is_busy());
    EXPECT_FALSE(b.is_busy());
    EXPECT_EQ(slots(*inner), (std::vector<int>{0, 2})); // popped as a walk pops
    EXPECT_EQ(outer->first(kept), item(0));             // the top again
    outer->pop_iter(kept);
    EXPECT_TRUE(locked->has_iter());
    locked->unlock_iter(lock);
    for (PLIST* list : {outer, inner, locked})
        EXPECT_EQ(list->check(), nullptr);
    delete outer;
    delete inner;
    delete locked;
}

// Item 1 becomes a hole, leaving four live entries: positions 0 to 3 answer, while 4 and -1 give
// null.
TEST(Plist, CountingAndSwapSkipHolesAndStopAtTheLiveCount) {
    PLIST* list = make_list(5);
    list->remove_by_idx(item(1), 1);
    EXPECT_EQ(list->get_by_idx(1), nullptr);
    EXPECT_EQ(list->get_by_counting(1), item(2));
    EXPECT_EQ(list->get_by_counting(3), item(4));
    EXPECT_EQ(list->get_by_counting(4), nullptr);
    EXPECT_EQ(list->get_by_counting(-1), nullptr);
    // Swap positions count live entries too: position 3 is item 4 in slot 4, so the hole in slot 1
    // stays where it is.
    list->swap(0, 3);
    list->swap(2, 2);
    EXPECT_EQ(slots(*list), (std::vector<int>{4, -1, 2, 3, 0}));
    delete list;
}

TEST(Plist, RemoveAllWhileBoundEndsTheWalk) {
    PLIST* list = make_list(4, 6);
    PLIST_ITER it;
    list->push_iter(it);
    EXPECT_EQ(list->first(it), item(0));
    // Emptying the list leaves no holes even though an iterator is bound. The walk simply ends,
    // but the iterator still has to be popped.
    list->remove_all();
    EXPECT_EQ(list->next(it), nullptr);
    EXPECT_EQ(list->get_num_busy(), 0);
    list->pop_iter(it);
    EXPECT_EQ(list->append(item(7), 4), 0);
    delete list;
}

// Starting from capacity 0 with a step of 1, the list is full after every append, so each append
// has to grow it and keep the old slots. Growth is by exactly the step: 100000 plus 1024 gives
// 101024.
TEST(Plist, SmallStepGrowthKeepsCapacityExactAndEverySlot) {
    PLIST list(0);
    for (int i = 0; i < 100000; ++i) {
        EXPECT_EQ(list.append(item(i % 64), 1), i);
        ASSERT_TRUE(list.is_full());
    }
    EXPECT_EQ(list.get_capacity(), 100000);
    for (int i = 0; i < 100000; i += 997)
        EXPECT_EQ(list.get_by_idx(i), item(i % 64));
    list.append(item(0), 1024);
    EXPECT_EQ(list.get_capacity(), 101024);
    EXPECT_FALSE(list.is_full());
}

TEST(Plist, SortOrdersPointersAndKeepsEqualEntriesInOrder) {
    // The three 3s at indexes 1, 3 and 6 must keep that order, which only the pointers can show
    // because their values are equal.
    int values[] = {5, 3, 9, 3, 1, 7, 3, 0};
    PLIST list(2);
    for (int& v : values)
        list.append(&v, 2);
    // The comparator receives the stored pointers themselves, not the addresses of slots as with
    // qsort.
    list.sort(by_value);
    std::vector<int*> expect = {&values[7], &values[4], &values[1], &values[3],
                                &values[6], &values[0], &values[5], &values[2]};
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(list.get_by_idx(i), expect[i]) << "slot " << i;
}

TEST(Plist, DumpPrintsWholePointers) {
    PLIST list(3);
    list.append(item(1), 1);
    list.append(item(2), 1);
    Port_MsgCapture capture;
    list.dump();
    std::vector<std::string> texts = capture.get_texts(Port_MsgLevel::Debug);
    ASSERT_EQ(texts.size(), 4u);
    char expect[64];
    std::snprintf(expect, sizeof expect, "%p\n", item(2));
    // The header shows capacity, used slots and holes; the entries follow, so texts[2] is the
    // second one.
    EXPECT_EQ(texts[0], "PLIST 3 2 0\n");
    EXPECT_EQ(texts[2], expect);
}

// Each misuse runs in its own child process and stops there, which is why its list is not deleted.
// The texts are regular expressions, hence the escaped dots.
TEST(PlistDeathTest, MisuseIsFatalWithItsText) {
    struct Case {
        const char* text;
        std::function<void()> misuse;
    };
    // Swap positions must lie between 0 and the live count less one, so for three entries both -1
    // and 3 are refused. Sorting is refused separately for holes and for a bound iterator, a lock
    // included.
    const Case cases[] = {
        {"assert iter is not top iter\\.",
         [] {
             PLIST* l = make_list(3);
             PLIST_ITER a, b;
             l->push_iter(a);
             l->push_iter(b);
             l->first(a);
         }},
        {"assert iter is not top iter\\.",
         [] {
             PLIST* l = make_list(3);
             PLIST_ITER a, b;
             l->push_iter(a);
             l->first(a);
             l->push_iter(b);
             l->next(a);
         }},
        {"iter is busy\\.",
         [] {
             PLIST* l = make_list(3);
             PLIST_ITER a;
             l->push_iter(a);
             l->push_iter(a);
         }},
        {"lock_iter: iter already is busy\\.",
         [] {
             PLIST* l = make_list(3);
             PLIST_ITER a;
             l->push_iter(a);
             l->lock_iter(a);
         }},
        {"can't sort when we are not compacted\\.",
         [] {
             PLIST* l = make_list(3);
             l->remove_by_idx(item(1), 1);
             l->sort(by_value);
         }},
        {"can't sort when we have an iter\\.",
         [] {
             PLIST* l = make_list(3);
             PLIST_ITER lock;
             l->lock_iter(lock);
             l->sort(by_value);
         }},
        {"unlock_iter: iter is not locked\\.",
         [] {
             PLIST* l = make_list(3);
             PLIST_ITER a;
             l->unlock_iter(a);
         }},
        {"deleting active iter\\.",
         [] {
             // Nothing fails inside the body; the iterator is still bound when it goes out of
             // scope, and its destructor stops the run.
             PLIST* l = make_list(3);
             PLIST_ITER a;
             l->push_iter(a);
         }},
        {"deleting plist with active iter\\.",
         [] {
             PLIST* l = make_list(3);
             // With the iterator on the heap, no destructor of its own runs at the end of the
             // scope, so the failure can only come from deleting the list.
             auto* a = new PLIST_ITER;
             l->lock_iter(*a);
             delete l;
         }},
        {"swap index too large\\.", [] { make_list(3)->swap(-1, 0); }},
        {"swap index too large\\.", [] { make_list(3)->swap(0, 3); }},
        {"can't append NULL pointer to plist\\.", [] { make_list(3)->append(nullptr, 1); }},
        {"remove_first did not find pointer\\.", [] { make_list(3)->remove_first(item(5)); }},
        {"remove_by_idx null target\\.", [] { make_list(3)->remove_by_idx(nullptr, 0); }},
        {"remove_by_idx, target does not match idx\\.",
         [] { make_list(3)->remove_by_idx(item(1), 2); }},
    };
    // The pattern leaves the source line in the message open, so edits to the list's code do not
    // break these cases.
    for (const Case& c : cases)
        EXPECT_EXIT(c.misuse(), ::testing::ExitedWithCode(3),
                    std::string("FATAL\\(2\\): basmmplist:[0-9]+: ") + c.text)
            << c.text;
}

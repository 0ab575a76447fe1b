/*
 * Checks that the array grows on append, keeps its order when an item is removed, and ends the
 * program on an index outside 0 to count - 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ut/ut_darray.h"

TEST(UtDarray, AppendsGetsAndSetsBeyondItsFirstCapacity) {
    // Five items go into a first capacity of two, so the storage must grow and keep what it holds.
    UT_DARRAY<int*> a(2);
    EXPECT_GE(a.get_capacity(), 2);
    EXPECT_EQ(a.get_count(), 0);
    int v[5] = {};
    for (int& x : v)
        a.append(&x);
    EXPECT_EQ(a.get_count(), 5);
    EXPECT_GE(a.get_capacity(), 5);
    EXPECT_EQ(a.get(4), &v[4]);
    a.set(0, nullptr);
    EXPECT_EQ(a.get(0), nullptr);
    EXPECT_EXIT(a.get(5), ::testing::ExitedWithCode(3), "i >= 0 && i < get_count\\(\\)");
}

TEST(UtDarray, RemoveAtKeepsTheOrderOfTheRest) {
    struct Case {
        std::vector<int> before;
        std::int32_t at;
        std::vector<int> after;
    };
    const Case cases[] = {
        {{1, 2, 3}, 0, {2, 3}},
        {{1, 2, 3}, 1, {1, 3}},
        {{1, 2, 3}, 2, {1, 2}},
        {{7}, 0, {}},
    };
    for (const Case& c : cases) {
        UT_DARRAY<int> a(1);
        for (int v : c.before)
            a.append(v);
        a.remove_at(c.at);
        std::vector<int> got;
        for (std::int32_t i = 0; i < a.get_count(); ++i)
            got.push_back(a.get(i));
        EXPECT_EQ(got, c.after) << "removing " << c.at;
    }
    UT_DARRAY<int> a(1);
    a.append(1);
    // With one item, index 1 is already outside: the limit is the count, whatever the capacity.
    EXPECT_EXIT(a.remove_at(1), ::testing::ExitedWithCode(3), "i >= 0 && i < get_count\\(\\)");
    EXPECT_EXIT(a.remove_at(-1), ::testing::ExitedWithCode(3), "i >= 0 && i < get_count\\(\\)");
}

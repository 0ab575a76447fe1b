#include <gtest/gtest.h>

#include "ut_darray.h"

TEST(UtDarray, AppendsGetsAndSetsBeyondItsFirstCapacity) {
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

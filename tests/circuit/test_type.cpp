/*
 * Checks that the type cache hands out one lasting pointer for each distinct text, so equal texts
 * can be compared by address. The lookups are static calls and nothing here empties the cache, so
 * what one test interns is still there for the next.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "basmmtype.h"

TEST(TypeCache, EqualTextsGiveOneCopyOwnedByTheCache) {
    char buffer[] = "LUT";
    const char* lut = MM_TYPE_CACHE::find_create_type(buffer);
    ASSERT_NE(lut, nullptr);
    EXPECT_NE(lut, buffer);
    EXPECT_STREQ(lut, "LUT");
    std::strcpy(buffer, "XYZ");
    EXPECT_STREQ(lut, "LUT");
    EXPECT_EQ(MM_TYPE_CACHE::find_create_type("LUT"), lut);
    const char* lower = MM_TYPE_CACHE::find_create_type("lut");
    EXPECT_NE(lower, lut);
    EXPECT_STREQ(lower, "lut");
}

TEST(TypeCache, FindTypeNeverCreates) {
    // RULE must not have been interned earlier in the process. The second miss shows that the
    // first lookup left no entry behind.
    EXPECT_EQ(MM_TYPE_CACHE::find_type("RULE"), nullptr);
    EXPECT_EQ(MM_TYPE_CACHE::find_type("RULE"), nullptr);
    const char* rule = MM_TYPE_CACHE::find_create_type("RULE");
    EXPECT_EQ(MM_TYPE_CACHE::find_type("RULE"), rule);
}

TEST(TypeCache, NullGivesNullAndTheEmptyTextIsInterned) {
    EXPECT_EQ(MM_TYPE_CACHE::find_create_type(nullptr), nullptr);
    EXPECT_EQ(MM_TYPE_CACHE::find_type(nullptr), nullptr);
    EXPECT_EQ(MM_TYPE_CACHE::find_type(""), nullptr);
    const char* empty = MM_TYPE_CACHE::find_create_type("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(MM_TYPE_CACHE::find_type(""), empty);
}

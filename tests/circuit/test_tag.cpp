/*
 * Checks how a tag hash hands out, stores, finds and drops objects keyed by a signed 32-bit tag.
 * Each test builds its own registry and registers stack objects, so nothing carries over between
 * tests. The highest tag added so far decides the next new one, and removing an object does not
 * lower it. The death tests run the failing call in a child process, which must exit with code 3.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "basmmhash.h"
#include "basmmtag.h"

namespace {

class TaggedThing : public MM_TAGGED {
public:
    explicit TaggedThing(std::int32_t tag) { tag_ = tag; }
};

using ThingHash = MM_TYPED_TAG_HASH<TaggedThing>;

// Searched for in the child's error output; the source line in the message is left open.
const char kTagUsed[] = "FATAL\\(2\\): basmmtag:[0-9]+: tag already used\\.";
constexpr std::int32_t kMaxTag = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinTag = std::numeric_limits<std::int32_t>::min();

} // namespace

TEST(TagHash, NewTagsRiseAndAreNeverReused) {
    ThingHash reg(577);
    TaggedThing first(reg.get_next_tag());
    EXPECT_EQ(first.get_tag(), 1);
    reg.add(&first);
    reg.remove(&first);
    TaggedThing second(reg.get_next_tag());
    EXPECT_EQ(second.get_tag(), 2);
    reg.add(&second);
    EXPECT_EQ(reg.find(2), &second);
    EXPECT_EQ(reg.find(1), nullptr);
    EXPECT_EQ(reg.find(0), nullptr);
}

TEST(TagHash, TagAboveTheMarkRaisesItAndFreedTagBelowIsAcceptedAgain) {
    ThingHash reg(577);
    TaggedThing a(3), b(40), again(3);
    reg.add(&a);
    reg.add(&b);
    EXPECT_EQ(reg.get_max_tag(), 40);
    EXPECT_EQ(reg.get_next_tag(), 41);
    reg.remove(&a);
    EXPECT_EQ(reg.find(3), nullptr);
    // Tag 3 is free again and lies below the mark of 40, so it is accepted and the mark stays.
    reg.add(&again);
    EXPECT_EQ(reg.find(3), &again);
    EXPECT_EQ(reg.get_max_tag(), 40);
}

TEST(TagHash, RemovingAnUnregisteredObjectLeavesTheHolderOfItsTag) {
    ThingHash reg(577);
    TaggedThing held(5), stranger(5);
    reg.add(&held);
    // stranger has tag 5 too but was never added; removal by tag alone would drop held.
    reg.remove(&stranger);
    EXPECT_EQ(reg.find(5), &held);
}

// Tags of any sign share one bucket: comparing them must not overflow.
TEST(TagHash, NegativeAndExtremeTagsAreStoredAndFound) {
    ThingHash reg(1);
    TaggedThing low(kMinTag), minus(-7), high(kMaxTag);
    reg.add(&low);
    // With one bucket this lookup meets the smallest tag, where comparing by subtraction would
    // overflow.
    EXPECT_EQ(reg.find(kMaxTag), nullptr);
    reg.add(&minus);
    reg.add(&high);
    EXPECT_EQ(reg.find(kMinTag), &low);
    EXPECT_EQ(reg.find(-7), &minus);
    EXPECT_EQ(reg.find(kMaxTag), &high);
    EXPECT_EQ(reg.get_max_tag(), kMaxTag);
}

TEST(TagHashDeathTest, DuplicateTagIsFatal) {
    ThingHash reg(577);
    TaggedThing a(1), b(2), dup_at_mark(2), dup_below(1);
    reg.add(&a);
    reg.add(&b);
    EXPECT_EXIT(reg.add(&dup_at_mark), ::testing::ExitedWithCode(3), kTagUsed);
    EXPECT_EXIT(reg.add(&dup_below), ::testing::ExitedWithCode(3), kTagUsed);
}

TEST(TagHashDeathTest, NextTagAfterTheLargestIsFatal) {
    ThingHash reg(577);
    TaggedThing top(kMaxTag);
    reg.add(&top);
    EXPECT_EXIT(reg.get_next_tag(), ::testing::ExitedWithCode(3),
                "FATAL\\(2\\): basmmtag:[0-9]+: tag overflow\\.");
}

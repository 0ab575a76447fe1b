#include "basmmtag.h"

#include <limits>

#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmmtag";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmtag_msg_init;

static void* key_of(std::int32_t tag) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(tag));
}

static std::int32_t tag_of(void* key) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(key));
}

MM_TAG_HASH::MM_TAG_HASH(unsigned int buckets) : UT_HASH(buckets, 0) {}

// The tag is its own hash value.
std::uintptr_t MM_TAG_HASH::hash_func(void* key) {
    return reinterpret_cast<std::uintptr_t>(key);
}

// Tags may have any sign, so they are compared, never subtracted.
int MM_TAG_HASH::comp_func(void* key, void* item) {
    return tag_of(key) == static_cast<MM_TAGGED*>(item)->get_tag() ? 0 : 1;
}

MM_TAGGED* MM_TAG_HASH::find(std::int32_t tag) {
    return static_cast<MM_TAGGED*>(find_and_remove(key_of(tag), 0));
}

// A tag above the mark cannot be in use, so only the others are looked up.
void MM_TAG_HASH::add(MM_TAGGED* obj) {
    std::int32_t tag = obj->get_tag();
    if (tag <= max_tag_ && find(tag))
        KOR_MSG->issueFatal(2, "tag already used.\n");
    UT_HASH::add(key_of(tag), obj);
    if (tag > max_tag_)
        max_tag_ = tag;
}

void MM_TAG_HASH::remove(MM_TAGGED* obj) {
    if (find(obj->get_tag()) == obj)
        find_and_remove(key_of(obj->get_tag()), 1);
}

std::int32_t MM_TAG_HASH::get_next_tag() const {
    if (max_tag_ == std::numeric_limits<std::int32_t>::max())
        KOR_MSG->issueFatal(2, "tag overflow.\n");
    return max_tag_ + 1;
}

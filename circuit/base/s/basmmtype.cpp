#include "basmmtype.h"

#include "port/port_msg.h"
#include "ut/ut_btr_tree.h"
#include "ut/ut_str.h"

static Port_MsgDispatcherInit basmmtype_msg_init;

static int type_compare(void* item, const char* key) {
    return UT_STR::Compare(key, static_cast<const char*>(item));
}

// Made on first use and never destroyed, like the copies it holds.
static UT_BTR_TREE& type_cache() {
    static UT_BTR_TREE* type_cache_ = new UT_BTR_TREE(type_compare);
    return *type_cache_;
}

const char* MM_TYPE_CACHE::find_create_type(const char* text) {
    if (!text)
        return nullptr;
    void** slot = type_cache().add(text);
    if (!*slot)
        *slot = UT_STR::Dup(text);
    return static_cast<const char*>(*slot);
}

const char* MM_TYPE_CACHE::find_type(const char* text) {
    if (!text)
        return nullptr;
    void** slot = type_cache().find(text);
    return slot ? static_cast<const char*>(*slot) : nullptr;
}

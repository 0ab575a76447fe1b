#include "basmmtype.h"

#include <string_view>
#include <unordered_set>

#include "port/port_msg.h"
#include "ut/ut_str.h"

static Port_MsgDispatcherInit basmmtype_msg_init;

// The interned copies, found by their text. Made on first use and never destroyed,
// like the copies it holds.
static std::unordered_set<std::string_view>& type_cache() {
    static auto* type_cache_ = new std::unordered_set<std::string_view>();
    return *type_cache_;
}

const char* MM_TYPE_CACHE::find_create_type(const char* text) {
    if (!text)
        return nullptr;
    auto found = type_cache().find(text);
    if (found == type_cache().end())
        found = type_cache().insert(UT_STR::Dup(text)).first;
    return found->data();
}

const char* MM_TYPE_CACHE::find_type(const char* text) {
    if (!text)
        return nullptr;
    auto found = type_cache().find(text);
    return found == type_cache().end() ? nullptr : found->data();
}

#include "basmatask.h"

#include "port_msg.h"
#include "ut_str.h"

static Port_MsgDispatcherInit basmatask_msg_init;

bool MA_TASK::check_word_count(int argc, int lo, int hi, const char* usage) {
    if (argc >= lo && argc <= hi)
        return true;
    Port_MsgManData::debugStub("%s", usage);
    return false;
}

bool MA_TASK::parse_number(const char* word, std::int32_t& member) {
    return word && UT_STR::StrToL(word, member);
}

void MA_NAME_ARG::set(const char* word) {
    char* copy = word ? UT_STR::Dup(word) : nullptr;
    delete[] text_;
    text_ = copy;
}

/*
 * Helpers shared by the command tasks: they check the word count, parse numbers and turn tags or
 * names into circuit objects. The lookups return null for a missing owner, tag or name, so a task
 * can chain them and test just the last result.
 */
#include "basmatask.h"

#include "basmmcct.h"
#include "basmmdoodle.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"

static Port_MsgDispatcherInit basmatask_msg_init;

bool MA_TASK::check_word_count(int argc, int lo, int hi, const char* usage) {
    // argc includes the command word, so limits of 2 and 2 mean exactly one argument.
    if (argc >= lo && argc <= hi) {
        explain_with_usage(usage);
        return true;
    }
    Port_MsgManData::debugStub("%s", usage);
    return false;
}

// A tag of 0, an unknown tag or name and a word that is no number fail without
// a text; the usage then shows at least what the command takes.
void MA_TASK::explain_with_usage(const std::string& usage) {
    // Keeps the first line only: "usage: trim <cct_tag>\n" becomes "(usage: trim <cct_tag>)" after
    // four spaces. A text with no newline is taken whole.
    set_usage_info("    (" + usage.substr(0, usage.find('\n')) + ")");
}

bool MA_TASK::parse_number(const char* word, std::int32_t& member) {
    return word && UT_STR::StrToL(word, member);
}

MM_CCT* MA_TASK::find_cct(std::int32_t tag) {
    return tag ? MM_CCT::find_cct_by_tag(tag) : nullptr;
}

MM_DOODLE_CCT* MA_TASK::find_doodle(std::int32_t tag) {
    return tag ? MM_DOODLE_CCT::find_doodle_by_tag(tag) : nullptr;
}

MM_FACTORY* MA_TASK::find_factory(std::int32_t tag) {
    return tag ? MM_FACTORY::find_factory_by_tag(tag) : nullptr;
}

MM_FRAG* MA_TASK::find_frag(MM_CCT* cct, std::int32_t tag) {
    return cct && tag ? cct->find_frag_by_tag(tag) : nullptr;
}

MM_SIG* MA_TASK::find_sig(MM_CCT* cct, std::int32_t tag) {
    return cct && tag ? cct->find_sig_by_tag(tag) : nullptr;
}

MM_FRAG* MA_TASK::find_named_frag(MM_CCT* cct, const char* name) {
    return cct && name ? cct->find_frag_by_name(name) : nullptr;
}

MM_SIG* MA_TASK::find_named_sig(MM_CCT* cct, const char* name) {
    return cct && name ? cct->find_sig_by_name(name) : nullptr;
}

MM_PIN* MA_TASK::find_named_pin(MM_FRAG* frag, const char* name) {
    if (!frag || !name)
        return nullptr;
    // Inputs are searched first, so an input pin wins over an output pin of the same name.
    MM_PIN* pin = frag->find_in_pin_by_name(name);
    return pin ? pin : frag->find_out_pin_by_name(name);
}

void MA_NAME_ARG::set(const char* word) {
    // The copy is made before the old text is freed, so passing the object's own text works. A
    // null word clears the argument.
    char* copy = word ? UT_STR::Dup(word) : nullptr;
    delete[] text_;
    text_ = copy;
}

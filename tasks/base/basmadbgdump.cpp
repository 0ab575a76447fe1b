// Dump commands that the map manager does not register.
#include "basmadbgdump.h"

#include "basmadebug.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmsig.h"

// Four dump commands look up one frag or signal, by name or by tag, in a chosen circuit and call
// its dump method. The shared argument parsing hands the first word to the derived class's
// store_object and settles which circuit tag applies; execute later turns both into an object and
// returns 1 when there is none. Parsing must come first, since execute works from what it stored.
static Port_MsgDispatcherInit basmadbgdump_msg_init;

int MA_DUMP_ONE_TASK::parseargs(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        MA_DEBUG_OUT out;
        out.say("%s", get_usage());
        out.say("<cct_tag> is currently %i\n", ma_debug_state().current_cct_tag);
        return 1;
    }
    if (!store_object(argv[1]))
        return 1;
    // The current circuit's tag stands unless a third word replaces it on the next line.
    cct_tag_ = ma_debug_state().current_cct_tag;
    // The conditional covers the whole && expression: with argc 2 the result is 0 at once, with
    // argc 3 it is 1 only if the circuit tag does not parse.
    return argc == 3 && !parse_number(argv[2], cct_tag_) ? 1 : 0;
}

// ---- dump_frag_by_name

static const char dump_frag_by_name_usage[] = "usage: dump_frag_by_name <frag_name> [<cct_tag>]\n";
const char* MA_DUMP_FRAG_BY_NAME_TASK::get_usage() const {
    return dump_frag_by_name_usage;
}

// Any word is accepted, so an unknown name shows up only in execute; the tag commands already fail
// the parse on a word that parse_number refuses.
bool MA_DUMP_FRAG_BY_NAME_TASK::store_object(const char* word) {
    name_.set(word);
    return true;
}

int MA_DUMP_FRAG_BY_NAME_TASK::execute() {
    const MM_FRAG* frag = find_named_frag(find_cct(cct_tag_), name_.get());
    if (!frag)
        return 1;
    frag->dump();
    return 0;
}

// ---- dump_frag_by_tag

static const char dump_frag_by_tag_usage[] = "usage: dump_frag_by_tag <frag_tag> [<cct_tag>]\n";
const char* MA_DUMP_FRAG_BY_TAG_TASK::get_usage() const {
    return dump_frag_by_tag_usage;
}

bool MA_DUMP_FRAG_BY_TAG_TASK::store_object(const char* word) {
    return parse_number(word, tag_);
}

int MA_DUMP_FRAG_BY_TAG_TASK::execute() {
    const MM_FRAG* frag = find_frag(find_cct(cct_tag_), tag_);
    if (!frag)
        return 1;
    frag->dump();
    return 0;
}

// ---- dump_sig_by_name

static const char dump_sig_by_name_usage[] = "usage: dump_sig_by_name <sig_name> [<cct_tag>]\n";
const char* MA_DUMP_SIG_BY_NAME_TASK::get_usage() const {
    return dump_sig_by_name_usage;
}

bool MA_DUMP_SIG_BY_NAME_TASK::store_object(const char* word) {
    name_.set(word);
    return true;
}

int MA_DUMP_SIG_BY_NAME_TASK::execute() {
    const MM_SIG* sig = find_named_sig(find_cct(cct_tag_), name_.get());
    if (!sig)
        return 1;
    sig->dump();
    return 0;
}

// ---- dump_sig_by_tag

static const char dump_sig_by_tag_usage[] = "usage: dump_sig_by_tag <sig_tag> [<cct_tag>]\n";
const char* MA_DUMP_SIG_BY_TAG_TASK::get_usage() const {
    return dump_sig_by_tag_usage;
}

bool MA_DUMP_SIG_BY_TAG_TASK::store_object(const char* word) {
    return parse_number(word, tag_);
}

int MA_DUMP_SIG_BY_TAG_TASK::execute() {
    const MM_SIG* sig = find_sig(find_cct(cct_tag_), tag_);
    if (!sig)
        return 1;
    sig->dump();
    return 0;
}

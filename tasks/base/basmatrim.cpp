// Trim and constant commands.
//
// Circuit operations used: trim_anno, trim_frag, trim_constant_frag, trim_sig,
// trim_extraneous_connections, set_no_clip, add_constant_sig,
// can_merge_constant_sigs, merge_constant_sigs; MM_FRAG::funky_no_trim, set_no_trim.
#include "basmatrim.h"

#include "basmamgr.h"
#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "ut/ut_cmdargs.h"

static const char KOR_UNIT[] = "basmatrim";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmatrim_msg_init;

// ---- trim

static void trim_cct(MM_CCT* cct) {
    // Each pass works on what the earlier ones left, so their order matters. The loops change the
    // circuit while walking it and therefore rely on the walkers coping with that. Annos that are
    // not group annos are skipped here.
    for (MM_ANNO* anno : mm_annos(cct))
        if (anno->is_group_anno())
            cct->trim_anno(anno);
    // The constant trim is tried only when trim_frag returns false. After a true result the frag
    // is not touched again in this pass.
    for (MM_FRAG* frag : mm_frags(cct))
        if (!cct->trim_frag(frag))
            cct->trim_constant_frag(frag);
    for (MM_SIG* sig : mm_sigs(cct))
        cct->trim_sig(sig);
    // Needs a fresh walk, because the frag and signal passes may have changed which frags and
    // connections are left.
    for (MM_FRAG* frag : mm_frags(cct))
        cct->trim_extraneous_connections(frag);
}

static const char trim_usage[] = "usage: trim <cct_tag>\n";
int MA_TRIM_TASK::parseargs(int argc, char** argv) {
    // The number is parsed only after the word count is accepted, so argv[1] is known to exist.
    // The condition turns success into 0 and failure into 1, as the other parseargs methods do.
    return check_word_count(argc, 2, 2, trim_usage) && parse_number(argv[1], cct_tag_) ? 0 : 1;
}

int MA_TRIM_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 1;
    trim_cct(cct);
    return 0;
}

// ---- set_no_clip

static void set_no_clip_cct(MM_CCT* cct) {
    Port_MsgManData::debugStub("-u flag: setting no_clip on every sig\n");
    // Only the presence of these variables counts, not their value: VOR_MAP_BETTER_U=0 switches
    // the behaviour on just as 1 does.
    bool better_u = Port_Env::GetEnv("VOR_MAP_BETTER_U") != nullptr;
    bool no_u_no_trim = Port_Env::GetEnv("VOR_MAP_NO_U_NO_TRIM") != nullptr;
    // Either variable suppresses the frag marking. VOR_MAP_NO_U_NO_TRIM does nothing else, while
    // VOR_MAP_BETTER_U also narrows the signal loop below.
    if (!better_u && !no_u_no_trim) {
        for (MM_FRAG* frag : mm_frags(cct))
            if (frag->funky_no_trim())
                frag->set_no_trim();
    }
    // With better_u set, only signals missing a driver or a load are marked: one with 0 drivers
    // and 3 loads is, one with 1 driver and 3 loads is not. Without it each signal walked is
    // marked.
    for (MM_SIG* sig : mm_sigs(cct))
        if (!better_u || sig->get_num_drive_pins() == 0 || sig->get_num_load_pins() == 0)
            cct->set_no_clip(sig);
}

static const char set_no_clip_usage[] = "usage: set_no_clip <cct_tag>\n";
int MA_SET_NO_CLIP_TASK::parseargs(int argc, char** argv) {
    return check_word_count(argc, 2, 2, set_no_clip_usage) && parse_number(argv[1], cct_tag_) ? 0
                                                                                              : 1;
}

int MA_SET_NO_CLIP_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 1;
    // The arguments may not have been registered, hence the null test. Without them or without -u
    // the command succeeds and changes nothing.
    UT_CMDARGS* args = MA_MAPMGR::get_utargs();
    if (args && args->findsw("-u"))
        set_no_clip_cct(cct);
    return 0;
}

// ---- trim_frag, trim_sig, trim_anno

static const char trim_frag_usage[] = "usage: trim_frag <cct_tag> <frag_name>\n";
int MA_TRIM_FRAG_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, trim_frag_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    // The argument object keeps its own copy, so execute does not depend on argv still being
    // there.
    frag_name_.set(argv[2]);
    return 0;
}

int MA_TRIM_FRAG_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    // An unknown circuit gives a null cct, which find_named_frag passes on as null; the single
    // test below covers both misses.
    MM_FRAG* frag = find_named_frag(cct, frag_name_.get());
    if (!frag)
        return 1;
    // The return value is ignored, so the command succeeds whether or not the frag was trimmed.
    // Unlike the trim command, it does not go on to trim_constant_frag.
    cct->trim_frag(frag);
    return 0;
}

static const char trim_sig_usage[] = "usage: trim_sig <cct_tag> <sig_name>\n";
int MA_TRIM_SIG_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, trim_sig_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    sig_name_.set(argv[2]);
    return 0;
}

int MA_TRIM_SIG_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    MM_SIG* sig = find_named_sig(cct, sig_name_.get());
    if (!sig)
        return 1;
    cct->trim_sig(sig);
    return 0;
}

static const char trim_anno_usage[] = "usage: trim_anno <cct_tag> <frag_name>\n";
int MA_TRIM_ANNO_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, trim_anno_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    frag_name_.set(argv[2]);
    return 0;
}

int MA_TRIM_ANNO_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    MM_FRAG* frag = find_named_frag(cct, frag_name_.get());
    // The anno is addressed through the name of a frag that belongs to it. A frag without an anno
    // fails, and there is no group test as in the trim command.
    MM_ANNO* anno = frag ? frag->get_anno() : nullptr;
    if (!anno)
        return 1;
    cct->trim_anno(anno);
    return 0;
}

// ---- add_constant, merge_constants

// The command word is printed as the text has always had it.
static const char add_constant_usage[] = "usage: add_const <cct_tag> <is_1> <sig_name>\n";
int MA_ADD_CONSTANT_TASK::parseargs(int argc, char** argv) {
    // Only 0 and 1 are accepted, so a value such as 2 or 256 is refused here and the narrowing
    // cast in execute cannot change the value.
    if (!check_word_count(argc, 4, 4, add_constant_usage) || !parse_number(argv[1], cct_tag_) ||
        !parse_number(argv[2], is_1_) || (is_1_ != 0 && is_1_ != 1))
        return 1;
    sig_name_.set(argv[3]);
    return 0;
}

int MA_ADD_CONSTANT_TASK::execute() {
    if (!cct_tag_ || !sig_name_.is_set())
        return 1;
    // The result is set before the lookup, so an unknown circuit or a signal that could not be
    // added gives 0 while the command itself succeeds. A script has to test the result; tag 0 is
    // never looked up as an object, so it cannot be mistaken for a usable tag.
    set_long_result(0);
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 0;
    MM_SIG* sig = cct->add_constant_sig(static_cast<signed char>(is_1_), sig_name_.get());
    if (sig)
        set_long_result(sig->get_tag());
    return 0;
}

static const char merge_constants_usage[] =
    "usage: merge_constants <cct_tag> <srcsig_name> <dstsig_name>\n";
int MA_MERGE_CONSTANTS_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 4, 4, merge_constants_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    src_name_.set(argv[2]);
    dst_name_.set(argv[3]);
    return 0;
}

int MA_MERGE_CONSTANTS_TASK::execute() {
    if (!cct_tag_ || !src_name_.is_set() || !dst_name_.is_set())
        return 1;
    // A result of 0 covers an unknown circuit, an unknown signal name and a refused merge alike; 1
    // means the merge was done.
    set_long_result(0);
    MM_CCT* cct = find_cct(cct_tag_);
    MM_SIG* src = find_named_sig(cct, src_name_.get());
    MM_SIG* dst = find_named_sig(cct, dst_name_.get());
    if (src && dst)
        set_long_result(cct->merge_constant_sigs(src, dst) ? 1 : 0);
    return 0;
}

// ---- gather_constants

// A constant signal that no merge can take away.
static MM_SIG* add_global_constant(MM_CCT* cct, signed char value, const char* name) {
    MM_SIG* sig = cct->add_constant_sig(value, name);
    if (!sig) {
        // This only explains the likeliest cause before the run ends: both branches below are
        // fatal, so callers use the returned signal without a null test.
        if (cct->find_sig_by_name(name))
            KOR_MSG->issueInfo("The circuit already has a signal %s: gather_constants runs once "
                               "per circuit, and no net of the design may take that name.\n",
                               name);
        if (value)
            KOR_MSG->issueFatal(-1, "Problem creating constant 1 sig %s\n", name);
        KOR_MSG->issueFatal(-1, "Problem creating constant 0 sig %s\n", name);
    }
    return sig;
}

static void gather_constants_cct(MM_CCT* cct) {
    MM_SIG* logic0 = add_global_constant(cct, 0, "GLOBAL_LOGIC0");
    MM_SIG* logic1 = add_global_constant(cct, 1, "GLOBAL_LOGIC1");
    // Both targets are protected before the merging starts, because the walk below takes in the
    // circuit's signals, these two among them.
    for (MM_SIG* sig : {logic0, logic1}) {
        cct->set_no_clip(sig);
        sig->set_no_merge();
    }
    // The else matters: once a signal has been merged into logic0 it must not be offered to logic1
    // or used again in this round. A signal that can merge with neither stays as it is.
    for (MM_SIG* sig : mm_sigs(cct)) {
        if (cct->can_merge_constant_sigs(sig, logic0))
            cct->merge_constant_sigs(sig, logic0);
        else if (cct->can_merge_constant_sigs(sig, logic1))
            cct->merge_constant_sigs(sig, logic1);
    }
}

static const char gather_constants_usage[] = "usage: gather_constants <cct_tag>\n";
int MA_GATHER_CONSTANTS_TASK::parseargs(int argc, char** argv) {
    return check_word_count(argc, 2, 2, gather_constants_usage) && parse_number(argv[1], cct_tag_)
               ? 0
               : 1;
}

int MA_GATHER_CONSTANTS_TASK::execute() {
    // Tag 0 fails, whereas a nonzero tag that matches no circuit succeeds with nothing done. This
    // differs from the trim command, which returns 1 in both cases.
    if (!cct_tag_)
        return 1;
    MM_CCT* cct = find_cct(cct_tag_);
    if (cct)
        gather_constants_cct(cct);
    return 0;
}

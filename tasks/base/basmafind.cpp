// Frag and signal lookup and ordering commands.
#include "basmafind.h"

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"
#include "ut/vorform.h"

// Implements small commands that look up, dump or sort the frags and signals of a circuit. Each
// one splits its work: parseargs checks the word count and stores tags or names, and execute then
// resolves them, circuit first, and returns 1 if the object is not found. The find commands hand
// back a tag, which the dump commands take as their argument. The sorting commands set a file-wide
// sign and pass a comparison function to the circuit or signal, so the sign must be set before the
// sort starts.
static Port_MsgDispatcherInit basmafind_msg_init;

// Sort signs (+1 ascending, -1 descending): the comparisons receive only the two
// elements, so each sorting command sets its sign before it sorts.
static int frag_sort_sign = 1;
// Serves the pin sorts as well as the signal sort, so a sort of either kind overwrites what the
// other left.
static int sig_sort_sign = 1;

static int frag_name_cmp(const void* a, const void* b) {
    // The arguments are the frags themselves, not pointers to array slots as qsort would pass, so
    // this fits only a sort that hands over the elements directly. A sign of -1 turns a negative
    // comparison into a positive one and so reverses the order.
    return frag_sort_sign * UT_STR::Compare(static_cast<const MM_FRAG*>(a)->get_name(),
                                            static_cast<const MM_FRAG*>(b)->get_name());
}

static int sig_name_cmp(const void* a, const void* b) {
    return sig_sort_sign * UT_STR::Compare(static_cast<const MM_SIG*>(a)->get_name(),
                                           static_cast<const MM_SIG*>(b)->get_name());
}

// Pins compare by the names of their frags; pins of one frag are equal.
static int pin_name_cmp(const void* a, const void* b) {
    // Two load pins on the same LUT give 0 here whatever the sign, so the names alone do not
    // settle their order.
    return sig_sort_sign * UT_STR::Compare(static_cast<const MM_PIN*>(a)->get_frag()->get_name(),
                                           static_cast<const MM_PIN*>(b)->get_frag()->get_name());
}

static int sort_sign(std::int32_t order) {
    return order ? 1 : -1;
}

// The sorting commands' three usage lines, the first naming the command.
static const char sort_order_usage[] = "       sorting order = 0 (default, ascending)\n"
                                       "       sorting order = 1 (descending)\n";

static bool check_sort_word_count(MA_TASK* task, int argc, int lo, int hi, const char* first_line,
                                  const char* name) {
    // Both bounds are inclusive and count the command name: 2 to 3 allows a circuit tag and one
    // optional order. The first usage line must contain a single %s, which the name fills in
    // either branch.
    if (argc >= lo && argc <= hi) {
        task->explain_with_usage(vorform(first_line, name));
        return true;
    }
    Port_MsgManData::debugStub(first_line, name);
    Port_MsgManData::debugStub("%s", sort_order_usage);
    return false;
}

// ---- find_frag

static const char find_frag_usage[] = "usage: find_frag <cct_tag> <frag_name>\n";
int MA_FIND_FRAG_TASK::parseargs(int argc, char** argv) {
    // The count is checked before argv[1] is read. The name is only stored here; whether such a
    // frag exists shows in execute.
    if (!check_word_count(argc, 3, 3, find_frag_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    frag_name_.set(argv[2]);
    return 0;
}

int MA_FIND_FRAG_TASK::execute() {
    MM_FRAG* frag = find_named_frag(find_cct(cct_tag_), frag_name_.get());
    if (!frag)
        return 1;
    // The tag is the command's result, while the return value only tells success from failure.
    set_long_result(frag->get_tag());
    return 0;
}

// ---- dump_frag

static const char dump_frag_usage[] = "usage: dump_frag <cct_tag> <frag_tag>\n";
int MA_DUMP_FRAG_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, dump_frag_usage))
        return 1;
    // Both tags must parse; the second is not tried once the first has failed.
    return parse_number(argv[1], cct_tag_) && parse_number(argv[2], frag_tag_) ? 0 : 1;
}

int MA_DUMP_FRAG_TASK::execute() {
    MM_FRAG* frag = find_frag(find_cct(cct_tag_), frag_tag_);
    if (!frag)
        return 1;
    frag->dump();
    return 0;
}

// ---- sort_frags_by_name

static const char sort_frags_by_name_usage[] = "usage: %s cct_tag [sorting order]\n";
int MA_SORT_FRAGS_BY_NAME_TASK::parseargs(int argc, char** argv) {
    if (!check_sort_word_count(this, argc, 2, 3, sort_frags_by_name_usage, get_name()) ||
        !parse_number(argv[1], cct_tag_))
        return 1;
    // Set on each parse, so an order given in an earlier run of the same task does not carry over
    // when the third word is left out.
    order_ = 1;
    return argc == 3 && !parse_number(argv[2], order_) ? 1 : 0;
}

int MA_SORT_FRAGS_BY_NAME_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    // The circuit is called directly below, so an unknown tag has to stop here.
    if (!cct)
        return 1;
    frag_sort_sign = sort_sign(order_);
    // Sets no result: what the command leaves behind is the new order of the frags in the circuit.
    cct->sort_frags(frag_name_cmp);
    return 0;
}

// ---- find_sig

static const char find_sig_usage[] = "usage: find_sig <cct_tag> <signame>\n";
int MA_FIND_SIG_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, find_sig_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    // Stored unchecked, as in find_frag; an unknown name makes execute return 1.
    sig_name_.set(argv[2]);
    return 0;
}

int MA_FIND_SIG_TASK::execute() {
    MM_SIG* sig = find_named_sig(find_cct(cct_tag_), sig_name_.get());
    if (!sig)
        return 1;
    // This is the tag that dump_sig and the pin sorts expect as their second argument.
    set_long_result(sig->get_tag());
    return 0;
}

// ---- dump_sig

static const char dump_sig_usage[] = "usage: dump_sig <cct_tag> <sig_tag>\n";
int MA_DUMP_SIG_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, dump_sig_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) && parse_number(argv[2], sig_tag_) ? 0 : 1;
}

int MA_DUMP_SIG_TASK::execute() {
    MM_SIG* sig = find_sig(find_cct(cct_tag_), sig_tag_);
    if (!sig)
        return 1;
    sig->dump();
    return 0;
}

// ---- sort_sigs_by_name

static const char sort_sigs_by_name_usage[] = "usage: %s cct_tag [sorting order]\n";
int MA_SORT_SIGS_BY_NAME_TASK::parseargs(int argc, char** argv) {
    if (!check_sort_word_count(this, argc, 2, 3, sort_sigs_by_name_usage, get_name()) ||
        !parse_number(argv[1], cct_tag_))
        return 1;
    order_ = 1;
    return argc == 3 && !parse_number(argv[2], order_) ? 1 : 0;
}

int MA_SORT_SIGS_BY_NAME_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    // Returning here also leaves the sign of the last sort untouched.
    if (!cct)
        return 1;
    sig_sort_sign = sort_sign(order_);
    cct->sort_sigs(sig_name_cmp);
    return 0;
}

// ---- sort_loads_by_name, sort_drivers_by_name

int MA_SORT_PINS_BY_NAME_TASK::parseargs(int argc, char** argv) {
    // Shared by the load and driver commands; get_usage and get_name supply what differs. The
    // signal tag is a required word, so the optional order is the fourth word and not the third.
    if (!check_sort_word_count(this, argc, 3, 4, get_usage(), get_name()) ||
        !parse_number(argv[1], cct_tag_) || !parse_number(argv[2], sig_tag_))
        return 1;
    order_ = 1;
    return argc == 4 && !parse_number(argv[3], order_) ? 1 : 0;
}

int MA_SORT_PINS_BY_NAME_TASK::execute() {
    // A signal tag of 0 means no signal: the command fails without searching the circuit.
    MM_SIG* sig = sig_tag_ ? find_sig(find_cct(cct_tag_), sig_tag_) : nullptr;
    if (!sig)
        return 1;
    sig_sort_sign = sort_sign(order_);
    // The derived command decides which pins of the signal are sorted; the comparison is the same
    // for both.
    sort_pins(sig, pin_name_cmp);
    return 0;
}

static const char sort_loads_by_name_usage[] = "usage: %s cct_tag sig_tag [sorting order]\n";
const char* MA_SORT_LOADS_BY_NAME_TASK::get_usage() const {
    return sort_loads_by_name_usage;
}

void MA_SORT_LOADS_BY_NAME_TASK::sort_pins(MM_SIG* sig,
                                           int (*cmp)(const void*, const void*)) const {
    // Reorders the pins that read the signal and leaves its drivers as they are.
    sig->sort_load_pins(cmp);
}

static const char sort_drivers_by_name_usage[] = "usage: %s cct_tag_ sig_tag [sorting order]\n";
const char* MA_SORT_DRIVERS_BY_NAME_TASK::get_usage() const {
    return sort_drivers_by_name_usage;
}

void MA_SORT_DRIVERS_BY_NAME_TASK::sort_pins(MM_SIG* sig,
                                             int (*cmp)(const void*, const void*)) const {
    // The counterpart for the driving pins, which matters only for a signal with more than one
    // driver.
    sig->sort_drive_pins(cmp);
}

// Buffer, inverter and replication commands.
//
// Circuit operations used: push_bufinv_forward, push_bufinv_backward, the
// buffer/inverter walk, add_buffer, insert_inverter, replicate_lut;
// MM_SIG::sort_load_pins.
#include "basmabufinv.h"

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "ut/ut_str.h"

// Load counts are handed on as 16-bit numbers: a count outside them fails the parse
// rather than moving a different number of loads.
static bool is_load_count(std::int32_t n) {
    // The casts to unsigned short in the execute methods rely on this: 65536 would become 0 and -1
    // would become 65535.
    return n >= 0 && n <= 0xFFFF;
}

// ---- sort_loads

// Pins of one frag by pin name, pins of different frags by frag name, case ignored.
static int load_cmpfunc(const void* a, const void* b) {
    // The arguments are the pins themselves, not pointers to array slots as with qsort. Frags are
    // compared by address first; two different frags whose names differ only in case compare
    // equal.
    auto* pa = static_cast<const MM_PIN*>(a);
    auto* pb = static_cast<const MM_PIN*>(b);
    if (pa->get_frag() == pb->get_frag())
        return UT_STR::ICompare(pa->get_name(), pb->get_name());
    return UT_STR::ICompare(pa->get_frag()->get_name(), pb->get_frag()->get_name());
}

static const char sort_loads_usage[] = "usage: sort_loads <cct_tag> <sig_name>\n";
int MA_SORT_LOADS_TASK::parseargs(int argc, char** argv) {
    // The order matters: argv[1] is read only once the count is known to be right. The count
    // includes the command word, so 3 means command, tag and name. As in the other commands, 0
    // means parsed and 1 refused.
    if (!check_word_count(argc, 3, 3, sort_loads_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    sig_name_.set(argv[2]);
    return 0;
}

int MA_SORT_LOADS_TASK::execute() {
    // find_cct's result goes on unchecked, so find_named_sig has to give null for a null circuit.
    // An unknown tag and an unknown signal both end in 1.
    MM_SIG* sig = find_named_sig(find_cct(cct_tag_), sig_name_.get());
    if (!sig)
        return 1;
    sig->sort_load_pins(load_cmpfunc);
    return 0;
}

// ---- push_forward, push_backward

static const char push_forward_usage[] = "usage: push_forward <cct_tag> <frag_name>\n";
int MA_PUSH_FORWARD_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, push_forward_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    frag_name_.set(argv[2]);
    return 0;
}

int MA_PUSH_FORWARD_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    MM_FRAG* frag = find_named_frag(cct, frag_name_.get());
    if (!frag)
        return 1;
    // cct is not checked by itself: the call counts on a found frag implying a circuit.
    MM_SIG* sig = cct->push_bufinv_forward(frag, 0);
    // A push that gives no signal is not a failure: the command still returns 0, and the result 0
    // tells the caller.
    set_long_result(sig ? sig->get_tag() : 0);
    return 0;
}

static const char push_backward_usage[] = "usage: push_backward <cct_tag> <frag_name>\n";
int MA_PUSH_BACKWARD_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, push_backward_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    frag_name_.set(argv[2]);
    return 0;
}

int MA_PUSH_BACKWARD_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    MM_FRAG* frag = find_named_frag(cct, frag_name_.get());
    if (!frag)
        return 1;
    MM_SIG* sig = cct->push_bufinv_backward(frag);
    set_long_result(sig ? sig->get_tag() : 0);
    return 0;
}

// ---- push_bufinv

static void push_bufinv_cct(MM_CCT* cct) {
    // Each buffer or inverter is tried forward first; the backward push runs only if the forward
    // one gave null. A frag that goes neither way is passed over without a report.
    for (MM_FRAG* frag : mm_bufinvs(cct))
        if (!cct->push_bufinv_forward(frag, 0))
            cct->push_bufinv_backward(frag);
}

static const char push_bufinv_usage[] = "usage: push_bufinv <cct_tag>\n";
int MA_PUSH_BUFINV_TASK::parseargs(int argc, char** argv) {
    return check_word_count(argc, 2, 2, push_bufinv_usage) && parse_number(argv[1], cct_tag_) ? 0
                                                                                              : 1;
}

int MA_PUSH_BUFINV_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 1;
    push_bufinv_cct(cct);
    return 0;
}

// ---- add_buffer

static const char add_buffer_usage[] =
    "usage: add_buffer <cct_tag> <sig_name> <num_loads> <buf_name>\n";
int MA_ADD_BUFFER_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 5, 5, add_buffer_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    sig_name_.set(argv[2]);
    // The range is checked here, while the number is still 32 bits wide; after the cast in execute
    // a wrong count could not be told from a valid one.
    if (!parse_number(argv[3], num_loads_) || !is_load_count(num_loads_))
        return 1;
    buf_name_.set(argv[4]);
    return 0;
}

int MA_ADD_BUFFER_TASK::execute() {
    if (!cct_tag_ || !sig_name_.is_set() || !buf_name_.is_set())
        return 1;
    // Set before the lookups so that each later exit reports 0 unless a buffer was made. An
    // unknown signal thus returns 0 with result 0, while a missing argument above returns 1.
    set_long_result(0);
    MM_CCT* cct = find_cct(cct_tag_);
    MM_SIG* sig = find_named_sig(cct, sig_name_.get());
    if (!sig)
        return 0;
    MM_SIG* new_sig =
        cct->add_buffer(sig, static_cast<unsigned short>(num_loads_), buf_name_.get());
    if (new_sig)
        set_long_result(new_sig->get_tag());
    return 0;
}

// ---- insert_inverter

static const char insert_inverter_usage[] =
    "usage: insert_inverter <cct_tag> <frag_name> <pin_name> <inv_name>\n";
int MA_INSERT_INV_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 5, 5, insert_inverter_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    frag_name_.set(argv[2]);
    pin_name_.set(argv[3]);
    inv_name_.set(argv[4]);
    return 0;
}

int MA_INSERT_INV_TASK::execute() {
    if (!cct_tag_ || !frag_name_.is_set() || !pin_name_.is_set() || !inv_name_.is_set())
        return 1;
    set_long_result(0);
    MM_CCT* cct = find_cct(cct_tag_);
    // The lookups are nested: an unknown circuit, frag or pin shows up as a null pin, and the
    // command ends with result 0 rather than a failure.
    MM_PIN* pin = find_named_pin(find_named_frag(cct, frag_name_.get()), pin_name_.get());
    if (!pin)
        return 0;
    MM_FRAG* inv = cct->insert_inverter(pin, inv_name_.get());
    if (inv)
        set_long_result(inv->get_tag());
    return 0;
}

// ---- replicate_lut

static const char replicate_lut_usage[] =
    "usage: replicate_lut <cct_tag> <frag_name> <num_loads> <rep_name>\n";
int MA_REPLICATE_LUT_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 5, 5, replicate_lut_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    frag_name_.set(argv[2]);
    if (!parse_number(argv[3], num_loads_) || !is_load_count(num_loads_))
        return 1;
    rep_name_.set(argv[4]);
    return 0;
}

int MA_REPLICATE_LUT_TASK::execute() {
    if (!rep_name_.is_set())
        return 1;
    MM_CCT* cct = find_cct(cct_tag_);
    MM_FRAG* frag = find_named_frag(cct, frag_name_.get());
    // Unlike in add_buffer, an unknown name fails the command, and no result is set on this path.
    if (!frag)
        return 1;
    MM_FRAG* copy =
        cct->replicate_lut(frag, static_cast<unsigned short>(num_loads_), rep_name_.get());
    set_long_result(copy ? copy->get_tag() : 0);
    return 0;
}

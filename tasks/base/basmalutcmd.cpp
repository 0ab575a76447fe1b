// Look-up-table commands.
#include "basmalutcmd.h"

#include <limits>
#include <string>

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"

// Runs the look-up-table commands on a circuit in two steps. parseargs checks the word count and
// stores tags, names and numbers in the task; execute then finds the circuit and, except in the
// whole-circuit command, one frag, and calls the circuit operation. Both steps return 0 for
// success and 1 for failure. The commands that take a circuit tag and a frag name share one parse
// and one lookup, and supply only their usage text and a run step.
static Port_MsgDispatcherInit basmalutcmd_msg_init;

// A refusal's text, "<what> <report text of the frag><tail>", carried whole.
static std::string refusal_text(const char* what, const MM_FRAG* frag, const std::string& tail) {
    // Making a string of the first part turns the rest into string concatenation, so the text from
    // formatblk is copied and does not depend on its buffer afterwards.
    return std::string(what) + " " + frag->formatblk(0) + tail;
}

// ---- collapse_lut

static const char collapse_lut_usage[] = "usage: collapse_lut <cct_tag> <frag_tag>\n";
int MA_COLLAPSE_LUT_TASK::parseargs(int argc, char** argv) {
    // The count includes the command word itself: 3 means the command and two arguments.
    if (!check_word_count(argc, 3, 3, collapse_lut_usage))
        return 1;
    // The second number is not parsed if the first one fails. The conditional applies to the whole
    // && expression, turning true into the task code 0.
    return parse_number(argv[1], cct_tag_) && parse_number(argv[2], frag_tag_) ? 0 : 1;
}

int MA_COLLAPSE_LUT_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    MM_FRAG* frag = find_frag(cct, frag_tag_);
    if (!frag)
        return 1;
    // The question comes before the change, so a refused frag leaves the circuit as it was and the
    // user gets the reason as the command's result.
    if (!cct->can_collapse_lut(frag)) {
        set_string_result(refusal_text("cannot collapse frag", frag, "\n").c_str());
        return 1;
    }
    cct->collapse_lut(frag);
    return 0;
}

// ---- decompose_lut

static const char decompose_lut_usage[] =
    "usage: decompose_lut <cct_tag> <frag_tag> <bound> <sig_name>\n";
int MA_DECOMPOSE_LUT_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 5, 5, decompose_lut_usage))
        return 1;
    if (!parse_number(argv[1], cct_tag_) || !parse_number(argv[2], frag_tag_) ||
        !parse_number(argv[3], bound_))
        return 1;
    // Reached only when all three numbers parsed, so a bad number leaves the stored name
    // untouched.
    sig_name_.set(argv[4]);
    return 0;
}

int MA_DECOMPOSE_LUT_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    MM_FRAG* frag = find_frag(cct, frag_tag_);
    if (!frag)
        return 1;
    if (!sig_name_.is_set()) {
        set_string_result("decompose_lut: must name the new signal");
        return 1;
    }
    // A bound the operation cannot take is refused as given, never cut to 16 bits.
    const bool in_range = bound_ >= 0 && bound_ <= std::numeric_limits<unsigned short>::max();
    // The cast alone would turn 65537 into 1 and -1 into 65535. Because in_range is tested first
    // in the condition below, can_decompose_lut does not see such a value.
    const auto bound = static_cast<unsigned short>(bound_);
    if (!in_range || !cct->can_decompose_lut(frag, bound, sig_name_.get())) {
        // Prints the number as the user typed it, not the 16-bit copy.
        std::string tail = ", num_bound_ " + std::to_string(bound_) + "\n";
        set_string_result(refusal_text("cannot decompose frag", frag, tail).c_str());
        return 1;
    }
    cct->decompose_lut(frag, bound, sig_name_.get());
    return 0;
}

// ---- compact_lut, sort_lut, convert_to_lut

int MA_NAMED_LUT_TASK::parseargs(int argc, char** argv) {
    // The usage text comes from the derived task through get_usage, which lets one parser serve
    // several commands.
    if (!check_word_count(argc, 3, 3, get_usage()) || !parse_number(argv[1], cct_tag_))
        return 1;
    frag_name_.set(argv[2]);
    return 0;
}

int MA_NAMED_LUT_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    MM_FRAG* frag = find_named_frag(cct, frag_name_.get());
    // A frag that is not found ends here with 1, so a run override may use its frag without
    // testing it.
    return frag ? run(cct, frag) : 1;
}

static const char compact_lut_usage[] = "usage: compact_lut <cct_tag> <frag_name>\n";
const char* MA_COMPACT_LUT_TASK::get_usage() const {
    return compact_lut_usage;
}

int MA_COMPACT_LUT_TASK::run(MM_CCT* cct, MM_FRAG* frag) {
    cct->compact_lut(frag);
    return 0;
}

// Pins on one signal are equal, an unconnected pin sorts last, others by signal name
// without regard to case.
static int lut_in_cmpfunc(const void* a, const void* b) {
    // The sort hands over the pins themselves, not pointers to array slots holding pins, hence the
    // single cast.
    const MM_SIG* sa = static_cast<const MM_PIN*>(a)->get_sig();
    const MM_SIG* sb = static_cast<const MM_PIN*>(b)->get_sig();
    if (sa == sb)
        return 0;
    // Just one of the two can be null here, as two nulls already compared equal. With a connected
    // and b not, the result is -1 and a goes first.
    if (!sa || !sb)
        return sa ? -1 : 1;
    return UT_STR::ICompare(sa->get_name(), sb->get_name());
}

static const char sort_lut_usage[] = "usage: sort_lut <cct_tag> <frag_name>\n";
const char* MA_SORT_LUT_TASK::get_usage() const {
    return sort_lut_usage;
}

// A frag that is not a look-up table ends the run with the sort's fatal.
int MA_SORT_LUT_TASK::run(MM_CCT* cct, MM_FRAG* frag) {
    cct->sort_lut_in_pins(frag, lut_in_cmpfunc);
    return 0;
}

static const char convert_to_lut_usage[] = "usage: convert_to_lut <cct_tag> <frag_name>\n";
const char* MA_CONV_TO_LUT_TASK::get_usage() const {
    return convert_to_lut_usage;
}

int MA_CONV_TO_LUT_TASK::run(MM_CCT* cct, MM_FRAG* frag) {
    cct->convert_frag_to_lut(frag);
    return 0;
}

// ---- compact_cct

static const char compact_cct_usage[] = "usage: compact_cct <cct_tag>\n";
int MA_COMPACT_CCT_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, compact_cct_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) ? 0 : 1;
}

int MA_COMPACT_CCT_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 1;
    // In the loop below the compact_lut call stands to the left of &&, so the remaining frags are
    // still compacted after one has returned false.
    bool all_compacted = true;
    for (MM_FRAG* f : mm_frags(cct))
        all_compacted = cct->compact_lut(f) && all_compacted;
    if (all_compacted)
        return 0;
    for (MM_SIG* s : mm_sigs(cct))
        cct->trim_sig(s);
    return 1;
}

// ---- convert_to_model

static const char convert_to_model_usage[] =
    "usage: convert_to_model <cct_tag> <frag_name> <mod_name>\n";
int MA_CONV_TO_MODEL_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 4, 4, convert_to_model_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    frag_name_.set(argv[2]);
    model_name_.set(argv[3]);
    return 0;
}

int MA_CONV_TO_MODEL_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    MM_FRAG* frag = find_named_frag(cct, frag_name_.get());
    if (!frag || !model_name_.is_set())
        return 1;
    cct->convert_frag_to_model(frag, model_name_.get());
    return 0;
}

// Complex-frag and doodle-circuit commands.
#include "basmacplx.h"

#include "basmmcct.h"
#include "basmmdoodle.h"
#include "basmmfrag.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"

// Turns command words into edits on complex frags and doodle circuits. Each task works in two
// steps: parseargs checks the word count and stores the words, then execute looks the objects up
// and makes the edit, and both return 0 on success and 1 on refusal. The tasks reach each other's
// objects by tag or name: create_doodle and clone_complex give a new doodle's tag as their result,
// the add and connect commands fill a doodle by that tag, and replace_complex puts it in place of
// a complex frag.
static const char KOR_UNIT[] = "basmacplx";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmacplx_msg_init;

// ---- add_complex

static const char add_complex_usage[] = "usage: add_complex <cct_tag> <name>\n";

int MA_ADD_COMPLEX_TASK::parseargs(int argc, char** argv) {
    // The count is tested first, and || stops there on failure, so argv[1] is read only when the
    // word exists. The other parseargs methods with arguments keep the same order.
    if (!check_word_count(argc, 3, 3, add_complex_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    name_.set(argv[2]);
    return 0;
}

int MA_ADD_COMPLEX_TASK::execute() {
    MM_CCT* cct = name_.is_set() ? find_cct(cct_tag_) : nullptr;
    // A name a frag already bears is refused here; the circuit would end the run.
    if (!cct || find_named_frag(cct, name_.get()))
        return 1;
    // The result is the new frag's tag, not its name, because push_frag and pop_complex take a
    // complex frag by tag.
    set_long_result(cct->add_complex_frag(name_.get())->get_tag());
    return 0;
}

// ---- create_doodle

static const char create_doodle_usage[] = "usage: create_doodle";

int MA_CREATE_DOODLE_TASK::parseargs(int argc, char**) {
    return check_word_count(argc, 1, 1, create_doodle_usage) ? 0 : 1;
}

int MA_CREATE_DOODLE_TASK::execute() {
    // No pointer to the doodle is kept here, so the tag in the result is what later commands need
    // to find it again.
    set_long_result((new MM_DOODLE_CCT())->get_tag());
    return 0;
}

// ---- add_doodle_sig

static const char add_doodle_sig_usage[] = "usage: add_doodle_sig <doodle_tag> <sig_name>\n";

int MA_ADD_DOODLE_SIG_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, add_doodle_sig_usage) || !parse_number(argv[1], doodle_tag_))
        return 1;
    sig_name_.set(argv[2]);
    return 0;
}

int MA_ADD_DOODLE_SIG_TASK::execute() {
    MM_DOODLE_CCT* doodle = sig_name_.is_set() ? find_doodle(doodle_tag_) : nullptr;
    if (!doodle)
        return 1;
    doodle->add_sig(sig_name_.get());
    return 0;
}

// ---- connect_doodle_pin

static const char connect_doodle_pin_usage[] =
    "usage: connect_doodle_pin <doodle_tag> <frag_name> <pin_name> <sig_name> [INV]\n";

int MA_CONNECT_DOODLE_PIN_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 5, 6, connect_doodle_pin_usage) ||
        !parse_number(argv[1], doodle_tag_))
        return 1;
    frag_name_.set(argv[2]);
    pin_name_.set(argv[3]);
    sig_name_.set(argv[4]);
    // Assigned on each successful parse, so an INV from an earlier parse does not linger. The argc
    // test comes first because argv[5] exists only with six words.
    invert_ = argc == 6 && UT_STR::ICompare(argv[5], "INV") == 0;
    return 0;
}

int MA_CONNECT_DOODLE_PIN_TASK::execute() {
    if (!frag_name_.is_set() || !pin_name_.is_set() || !sig_name_.is_set())
        return 1;
    MM_DOODLE_CCT* doodle = find_doodle(doodle_tag_);
    // The lookups are chained and tested once, through sig: a null pin makes sig null as well.
    // This needs find_named_frag and find_named_pin to pass a null on.
    MM_PIN* pin = find_named_pin(find_named_frag(doodle, frag_name_.get()), pin_name_.get());
    MM_SIG* sig = pin ? find_named_sig(doodle, sig_name_.get()) : nullptr;
    if (!sig)
        return 1;
    doodle->connect(pin, sig, static_cast<signed char>(invert_));
    return 0;
}

// ---- push_frag

static const char push_frag_usage[] = "usage: push_frag <cct_tag> <frag_tag> <complex_tag>\n";

int MA_PUSH_FRAG_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 4, 4, push_frag_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) && parse_number(argv[2], frag_tag_) &&
                   parse_number(argv[3], complex_tag_)
               ? 0
               : 1;
}

int MA_PUSH_FRAG_TASK::execute() {
    // A complex frag pushed into itself would own itself.
    if (!frag_tag_ || !complex_tag_ || frag_tag_ == complex_tag_)
        return 1;
    MM_CCT* cct = find_cct(cct_tag_);
    MM_FRAG* frag = find_frag(cct, frag_tag_);
    // Both frags are looked up in the same circuit, so a tag from another circuit is refused. A
    // missing frag leaves complex null, and one test covers both.
    MM_FRAG* complex = frag ? find_frag(cct, complex_tag_) : nullptr;
    if (!complex)
        return 1;
    cct->push_frag_into_complex(frag, complex);
    return 0;
}

// ---- pop_complex

static const char pop_complex_usage[] = "usage: pop_complex <cct_tag> <complex_tag>\n";

int MA_POP_COMPLEX_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, pop_complex_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) && parse_number(argv[2], complex_tag_) ? 0 : 1;
}

int MA_POP_COMPLEX_TASK::execute() {
    // A zero tag skips the circuit lookup and leaves cct null, so the command ends in the refusal
    // below.
    MM_CCT* cct = complex_tag_ ? find_cct(cct_tag_) : nullptr;
    MM_FRAG* complex = find_frag(cct, complex_tag_);
    if (!complex)
        return 1;
    cct->pop_complex(complex);
    return 0;
}

// ---- replace_complex

static const char replace_complex_usage[] =
    "usage: replace_complex <cct_tag> <name> <doodle_tag>\n";

int MA_REPLACE_COMPLEX_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 4, 4, replace_complex_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    name_.set(argv[2]);
    return parse_number(argv[3], doodle_tag_) ? 0 : 1;
}

// Whether the circuit is cct or one of the circuits around it.
static bool encloses(MM_CCT* outer, MM_CCT* cct) {
    // The walk starts at cct itself, so equality counts as enclosing. With A inside B, encloses(B,
    // A) compares A, then B, and returns true; encloses(A, B) runs out of circuits and returns
    // false.
    for (MM_CCT* c = cct; c; c = c->get_enclosing_cct())
        if (c == outer)
            return true;
    return false;
}

int MA_REPLACE_COMPLEX_TASK::execute() {
    if (!name_.is_set() || !doodle_tag_)
        return 1;
    MM_CCT* cct = find_cct(cct_tag_);
    MM_FRAG* complex = find_named_frag(cct, name_.get());
    // The doodle is looked up only once the complex frag is found, so a null doodle stands for
    // either one missing.
    MM_DOODLE_CCT* doodle = complex ? find_doodle(doodle_tag_) : nullptr;
    if (!doodle)
        return 1;
    // The body must be free: neither the circuit, nor a circuit around it, nor a body.
    if (encloses(doodle, cct) || doodle->get_enclosing_cct())
        return 1;
    cct->replace_complex_with_doodle(complex, doodle);
    return 0;
}

// ---- clone_complex

static const char clone_complex_usage[] = "usage: clone_complex <cct_tag> <name>\n";

int MA_CLONE_COMPLEX_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, clone_complex_usage) || !parse_number(argv[1], cct_tag_))
        return 1;
    name_.set(argv[2]);
    return 0;
}

int MA_CLONE_COMPLEX_TASK::execute() {
    MM_CCT* cct = name_.is_set() ? find_cct(cct_tag_) : nullptr;
    if (!cct)
        return 1;
    MM_FRAG* complex = find_named_frag(cct, name_.get());
    // Unlike a missing circuit, a missing complex frag is a fatal error. Nothing below tests
    // complex again, so the code relies on issueFatal not returning.
    if (!complex)
        KOR_MSG->issueFatal(2, "can't find complex.\n");
    // Created only after the lookups, so a refused command leaves no empty doodle behind.
    auto* doodle = new MM_DOODLE_CCT();
    doodle->clone_frags_from_complex(complex);
    set_long_result(doodle->get_tag());
    return 0;
}

// ---- add_doodle_frag

static const char add_doodle_frag_usage[] =
    "usage: add_doodle_frag <doodle_tag> <frag_name> <model_name>\n";

int MA_ADD_DOODLE_FRAG_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 4, 4, add_doodle_frag_usage) || !parse_number(argv[1], doodle_tag_))
        return 1;
    frag_name_.set(argv[2]);
    model_name_.set(argv[3]);
    return 0;
}

int MA_ADD_DOODLE_FRAG_TASK::execute() {
    if (!frag_name_.is_set() || !model_name_.is_set())
        return 1;
    MM_DOODLE_CCT* doodle = find_doodle(doodle_tag_);
    if (!doodle)
        return 1;
    doodle->add_model_frag(frag_name_.get(), model_name_.get(), nullptr);
    return 0;
}

/*
 * Implements a circuit pin as two objects: the pin itself knows its frag and the signal it is
 * connected to, and hands questions about its name, marks and logical-pin references to a nugget
 * that it creates and deletes. A connection is recorded on both sides, in the pin and in the
 * signal, so the two halves have to change together. Setters that take a frag nugget have the frag
 * check it before they touch a mark. The last part writes a pin as text and reads it back, with
 * optional words in a fixed order that both directions share.
 */
#include "basmmpin.h"

#include "basmmctrl.h"
#include "basmmfrag.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmpinref.h"
#include "basmmsig.h"
#include "basmmtoken.h"
#include "basmmtype.h"
#include "basmmwalk.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmmpin";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmpin_msg_init;

// Only a starting size: a fifth reference makes the list grow.
static const std::int32_t PINREF_CAPACITY = 4;

// ---- MM_PIN

MM_PIN::MM_PIN(MM_FRAG* frag, const char* name, signed char is_output) : frag_(frag) {
    if (!frag)
        KOR_MSG->issueFatal(2, "Frag is null.\n");
    nugget_ = new MM_PIN_NUGGET(name, is_output);
}

MM_PIN::~MM_PIN() {
    // The signal was given this pin's address by connect, so disconnect has to come before
    // deletion.
    if (sig_)
        KOR_MSG->issueFatal(2, "pin still connected to sig.\n");
    // Trimming's table of global-key pins (basmmtrim) must never hand out a dead pin.
    MM_CCT_NUGGET::forget_global_pin(this);
    delete nugget_;
}

const char* MM_PIN::get_name() const {
    return nugget_->get_name();
}
const char* MM_PIN::get_pinlock() const {
    return nugget_->get_pinlock();
}
signed char MM_PIN::is_output() const {
    return nugget_->is_output();
}
signed char MM_PIN::is_inverted() const {
    return nugget_->is_inverted();
}
signed char MM_PIN::is_redundant() const {
    return nugget_->is_redundant();
}
signed char MM_PIN::no_toggle() const {
    return nugget_->no_toggle();
}
signed char MM_PIN::no_push_bufinv() const {
    return nugget_->no_push_bufinv();
}
signed char MM_PIN::no_collapse_lut() const {
    return nugget_->no_collapse_lut();
}

// The pin's half goes first because it refuses a second signal before the new one hears of the
// pin. The signal must not be null, since it is called right after.
void MM_PIN::connect(MM_SIG* sig) {
    link_to_sig(sig);
    sig->link_to_pin(this);
}

void MM_PIN::disconnect() {
    // Kept in a local because unlink_from_sig clears sig_, while the signal still has to be told.
    MM_SIG* sig = sig_;
    unlink_from_sig();
    sig->unlink_from_pin(this);
}

// Sets the pin's half only; connect adds the signal's half.
void MM_PIN::link_to_sig(MM_SIG* sig) {
    if (sig_)
        KOR_MSG->issueFatal(2, "set_sig, already have sig.\n");
    sig_ = sig;
}

void MM_PIN::unlink_from_sig() {
    if (!sig_)
        KOR_MSG->issueFatal(2, "already unlinked.\n");
    sig_ = nullptr;
}

// The index is not stored but looked up in the frag at each call, so it follows changes in the
// frag's pins.
unsigned short MM_PIN::get_idx() const {
    if (!frag_)
        KOR_MSG->issueFatal(2, "Frag is null.\n");
    std::int32_t idx = frag_->find_pin_idx(this);
    // Has to be tested before the cast, which would turn -1 into the plausible index 65535.
    if (idx < 0)
        KOR_MSG->issueFatal(2, "Cannot find pin.\n");
    return static_cast<unsigned short>(idx);
}

void MM_PIN::check_capability(MM_FRAG_NUGGET* cap) const {
    frag_->assert_nugget(cap);
}

void MM_PIN::set_redundant(MM_FRAG_NUGGET* cap, signed char on) {
    check_capability(cap);
    // A listed load's signal counts its loads that are not redundant.
    MM_SIG* counting = sig_ && !is_output() && !frag_->is_phantom() ? sig_ : nullptr;
    // The two calls stand on either side of the change so that the signal can judge the pin by its
    // old mark when subtracting and by its new one when adding. Setting the value the pin already
    // has cancels out, -1 and then +1.
    if (counting)
        counting->count_live_load(this, -1);
    nugget_->set_redundant(on);
    if (counting)
        counting->count_live_load(this, 1);
    // Vital has a meaning only beside redundant, and write and read_observe handle it only there,
    // so it goes when redundancy goes.
    if (!on)
        nugget_->set_vital(0);
}

void MM_PIN::set_vital(MM_FRAG_NUGGET* cap, signed char on) {
    check_capability(cap);
    nugget_->set_vital(on);
}

void MM_PIN::set_never_0(MM_FRAG_NUGGET* cap, signed char on) {
    check_capability(cap);
    nugget_->set_never_0(on);
}

void MM_PIN::set_never_1(MM_FRAG_NUGGET* cap, signed char on) {
    check_capability(cap);
    nugget_->set_never_1(on);
}

void MM_PIN::set_never_Z(MM_FRAG_NUGGET* cap, signed char on) {
    check_capability(cap);
    nugget_->set_never_Z(on);
}

// This mark and the next two need no frag nugget, and through the pin they can be set but not
// cleared.
void MM_PIN::set_no_toggle() {
    nugget_->set_no_toggle(1);
}
void MM_PIN::set_no_push_bufinv() {
    nugget_->set_no_push_bufinv(1);
}
void MM_PIN::set_no_collapse_lut() {
    nugget_->set_no_collapse_lut(1);
}

// The marks name the values a pin cannot take, so a constant is the one value left over: never_1
// and never_Z set with never_0 clear means 0. With all three set, none of these four tests holds.
signed char MM_PIN::is_always_0() const {
    return nugget_->is_never_1() && nugget_->is_never_Z() && !nugget_->is_never_0();
}

signed char MM_PIN::is_always_1() const {
    return nugget_->is_never_0() && nugget_->is_never_Z() && !nugget_->is_never_1();
}

signed char MM_PIN::is_always_Z() const {
    return nugget_->is_never_0() && nugget_->is_never_1() && !nugget_->is_never_Z();
}

// A new nugget starts in this state, with never_Z set and the other two clear.
signed char MM_PIN::is_either_0_or_1() const {
    return nugget_->is_never_Z() && !nugget_->is_never_0() && !nugget_->is_never_1();
}

std::int32_t MM_PIN::get_num_pinrefs() const {
    return nugget_->get_num_pinrefs();
}
void MM_PIN::push_pinref_iter(PLIST_ITER& it) const {
    nugget_->push_pinref_iter(it);
}
void MM_PIN::pop_pinref_iter(PLIST_ITER& it) const {
    nugget_->pop_pinref_iter(it);
}
MM_PINREF* MM_PIN::get_first_pinref(PLIST_ITER& it) const {
    return nugget_->get_first_pinref(it);
}
MM_PINREF* MM_PIN::get_next_pinref(PLIST_ITER& it) const {
    return nugget_->get_next_pinref(it);
}
MM_PINREF* MM_PIN::get_single_pinref() const {
    return nugget_->get_single_pinref();
}
// Both the block and the index must match; another pin of the same block does not count.
bool MM_PIN::is_correlated_to_logpin(const Qdm_Block* blk, unsigned short idx) const {
    return nugget_->find_pinref(blk, idx) != nullptr;
}
std::int32_t MM_PIN::get_num_tsrefs() const {
    return nugget_->get_num_tsrefs();
}

void MM_PIN::set_cycle_start() {
    nugget_->set_cycle_start();
}
void MM_PIN::unset_cycle_start() {
    nugget_->unset_cycle_start();
}
signed char MM_PIN::is_cycle_start() const {
    return nugget_->is_cycle_start();
}

// ---- MM_PIN_NUGGET

MM_PIN_NUGGET::MM_PIN_NUGGET(const char* name, signed char is_output)
    : name_(nullptr), is_output_(is_output != 0), inv_(0), redundant_(0), vital_(0), never_Z_(1),
      never_0_(0), never_1_(0), no_toggle_(0), no_push_bufinv_(0), no_collapse_lut_(0) {
    if (!name)
        KOR_MSG->issueFatal(2, "name is null.\n");
    // The cached string is stored, not the caller's pointer. read_pin compares names by address,
    // which relies on equal names giving the same cached string.
    name_ = MM_TYPE_CACHE::find_create_type(name);
}

MM_PIN_NUGGET::~MM_PIN_NUGGET() {
    delete pinrefs_;
}

void MM_PIN_NUGGET::set_name(const char* name) {
    name_ = MM_TYPE_CACHE::find_create_type(name);
}

void MM_PIN_NUGGET::set_pinlock(const char* lock) {
    pinlock_ = MM_TYPE_CACHE::find_create_type(lock);
}

// The list is made on the first addition. Until then pinrefs_ is null, which the queries below
// answer as no references.
MM_PINREF_LIST* MM_PIN_NUGGET::make_pinrefs() {
    if (!pinrefs_)
        pinrefs_ = new MM_PINREF_LIST(PINREF_CAPACITY);
    return pinrefs_;
}

// The reference belongs to the list from here on, and the list's destructor deletes it.
void MM_PIN_NUGGET::add_pinref(MM_PINREF* ref) {
    make_pinrefs()->add_pinref(ref);
}

void MM_PIN_NUGGET::add_pinref(std::int32_t logblk_tag, unsigned short lndpin_idx,
                               signed char phys_inv) {
    make_pinrefs()->add_pinref(static_cast<std::uint32_t>(logblk_tag), lndpin_idx, phys_inv);
}

void MM_PIN_NUGGET::remove_pinref(MM_PINREF* ref) {
    if (!pinrefs_)
        KOR_MSG->issueFatal(2, "remove_pinref, no pinrefs.\n");
    pinrefs_->remove_pinref(ref);
}

void MM_PIN_NUGGET::remove_all_pinrefs() {
    if (pinrefs_)
        pinrefs_->remove_all_pinrefs();
}

std::int32_t MM_PIN_NUGGET::get_num_pinrefs() const {
    return pinrefs_ ? pinrefs_->get_num_pinrefs() : 0;
}

// Without a list the iterator stays unbound, and pop_pinref_iter skips it by the same test. So a
// pin's first reference must not be added between the two calls, or pop would reach a list that
// never saw the push.
void MM_PIN_NUGGET::push_pinref_iter(PLIST_ITER& it) const {
    if (pinrefs_)
        pinrefs_->push_pinref_iter(it);
}

void MM_PIN_NUGGET::pop_pinref_iter(PLIST_ITER& it) const {
    if (pinrefs_)
        pinrefs_->pop_pinref_iter(it);
}

MM_PINREF* MM_PIN_NUGGET::get_first_pinref(PLIST_ITER& it) const {
    return pinrefs_ ? pinrefs_->get_first_pinref(it) : nullptr;
}

MM_PINREF* MM_PIN_NUGGET::get_next_pinref(PLIST_ITER& it) const {
    return pinrefs_ ? pinrefs_->get_next_pinref(it) : nullptr;
}

MM_PINREF* MM_PIN_NUGGET::get_single_pinref() const {
    return pinrefs_ ? pinrefs_->get_single_pinref() : nullptr;
}

void MM_PIN_NUGGET::replicate_pinrefs(MM_PIN_NUGGET* other) {
    // Only the references present now: a pin replicated onto itself must not chase its copies.
    std::int32_t left = get_num_pinrefs();
    for (MM_PINREF* ref : mm_pinrefs(this)) {
        // With two references replicated onto the same pin, left runs 2, 1, 0 and the loop stops
        // at the first copy, leaving four. The copies are new objects, because each list deletes
        // its own.
        if (left-- <= 0)
            break;
        other->make_pinrefs()->add_pinref(ref->get_logblk_tag(), ref->get_lndpin_idx(),
                                          ref->is_phys_inv());
    }
}

void MM_PIN_NUGGET::toggle_phys_inv() {
    if (pinrefs_)
        pinrefs_->toggle_phys_inv();
}

MM_PINREF* MM_PIN_NUGGET::find_pinref(const Qdm_Block* blk, unsigned short idx) const {
    return pinrefs_ ? pinrefs_->find_pinref(blk, idx) : nullptr;
}

void MM_PIN_NUGGET::modify_correlation(const Qdm_Block* from, unsigned short from_idx,
                                       const Qdm_Block* to, unsigned short to_idx) {
    // A missing list is fatal, but a list in which nothing matches is left unchanged without a
    // message.
    if (!pinrefs_)
        KOR_MSG->issueFatal(2, "pinref is null.\n");
    pinrefs_->modify_pinrefs(from, from_idx, to, to_idx);
}

// ---- circuit text dump

void MM_PIN::write(MM_TOKEN_STREAM* ts) const {
    ts->write_indent(2);
    ts->write_token(get_name());
    if (sig_)
        ts->write_long(sig_->get_tag());
    else
        ts->write_token("no_sig");
    if (nugget_->is_inverted())
        ts->write_token("INV");
    // Outputs carry a control word and inputs the redundancy marks; read_pin picks its reader by
    // the same test.
    if (nugget_->is_output()) {
        const char* control =
            mm_control_token({nugget_->is_never_0(), nugget_->is_never_1(), nugget_->is_never_Z()});
        // No word exists for this combination of never marks, so the pin could not be read back.
        if (!control)
            KOR_MSG->issueFatal(2, "bad pin control.\n");
        ts->write_token(control);
    } else if (nugget_->is_redundant()) {
        ts->write_token("redundant");
        if (nugget_->is_vital())
            ts->write_token("vital");
    }
    if (nugget_->no_toggle())
        ts->write_token("no_toggle");
    if (nugget_->no_push_bufinv())
        ts->write_token("no_push_bufinv");
    if (nugget_->no_collapse_lut())
        ts->write_token("no_collapse_lut");
    if (nugget_->get_pinlock()) {
        ts->write_token("pinlock");
        ts->write_token(nugget_->get_pinlock());
    }
    // The name is there for people; read_pin finds the signal by the tag written above.
    if (sig_) {
        ts->write_comment_open();
        ts->write_token(sig_->get_name() ? sig_->get_name() : "NULL");
    }
    ts->write_newline();
    nugget_->write_pinrefs(ts);
}

// The stream's destructor flushes what is left.
void MM_PIN::dump() const {
    auto* ts = new MM_TOKEN_STREAM();
    ts->write_newline();
    write(ts);
    delete ts;
}

void MM_PIN_NUGGET::write_pinrefs(MM_TOKEN_STREAM* ts) const {
    // An emptied list is written like a missing one, so it comes back as null. Both count zero
    // references.
    if (get_num_pinrefs() > 0)
        pinrefs_->write(ts);
}

void MM_PIN_NUGGET::read_observe(MM_TOKEN_STREAM* ts) {
    set_redundant(ts->may_match_token("redundant"));
    // The word vital is looked for only after redundant has matched. Both marks are assigned
    // either way, so absent words clear them.
    set_vital(redundant_ && ts->may_match_token("vital"));
}

void MM_PIN_NUGGET::read_control(MM_TOKEN_STREAM* ts) {
    MM_CONTROL control;
    const char* token = ts->peek_token();
    // The token is only peeked at until it proves to be a control word, so the message can still
    // quote it.
    if (!mm_read_control(token, control))
        KOR_MSG->issueFatal(2, "expecting pin control, got %s.\n", token);
    ts->shift_token();
    set_never_0(control.never_0);
    set_never_1(control.never_1);
    set_never_Z(control.never_Z);
}

// Each word is tried once, in the order write uses. Given no_push_bufinv before no_toggle, the
// second word would stay unread and read_pinrefs would not see its opening token.
void MM_PIN_NUGGET::read_constraints(MM_TOKEN_STREAM* ts) {
    if (ts->may_match_token("no_toggle"))
        set_no_toggle(1);
    if (ts->may_match_token("no_push_bufinv"))
        set_no_push_bufinv(1);
    if (ts->may_match_token("no_collapse_lut"))
        set_no_collapse_lut(1);
    if (ts->may_match_token("pinlock")) {
        set_pinlock(ts->peek_token());
        ts->shift_token();
    }
}

void MM_PIN_NUGGET::read_pinrefs(MM_TOKEN_STREAM* ts) {
    // Assigning over an existing list would lose it along with the references it owns.
    if (pinrefs_)
        KOR_MSG->issueFatal(2, "read_pinrefs, pin already has pinrefs.\n");
    pinrefs_ = MM_PINREF_LIST::read(ts);
}

// Fills in a pin that already exists with its name and direction; the text only confirms the name,
// and the direction decides how the marks are read.
void MM_CCT_NUGGET::read_pin(MM_PIN* pin, MM_TOKEN_STREAM* ts) {
    MM_PIN_NUGGET* pin_nugget = get_nugget(pin);
    const char* name = MM_TYPE_CACHE::find_create_type(ts->peek_token());
    ts->shift_token();
    if (name != pin_nugget->get_name())
        KOR_MSG->issueFatal(2, "name is not consistent.\n");
    MM_SIG* sig = nullptr;
    if (!ts->may_match_token("no_sig")) {
        std::int32_t tag = ts->get_long();
        // Signals have to be known by tag before the pins that name them are read.
        sig = find_sig_by_tag(tag);
        if (!sig)
            KOR_MSG->issueFatal(2,
                                "Pin %s of frag %d %s names signal tag %d, which the dump "
                                "does not hold.\n",
                                name, pin->get_frag()->get_tag(), pin->get_frag()->get_name(), tag);
    }
    // This flips the inversion instead of setting it, so it counts on the pin arriving as
    // constructed, not inverted.
    if (ts->may_match_token("INV"))
        pin_nugget->toggle();
    if (pin_nugget->is_output())
        pin_nugget->read_control(ts);
    else
        pin_nugget->read_observe(ts);
    pin_nugget->read_constraints(ts);
    pin_nugget->read_pinrefs(ts);
    // Connected once its marks are read, so that the signal counts the load as it is.
    if (sig)
        connect(pin, sig);
}

/*
 * Keeps the connections of a signal and what is known about its value, and converts both to and
 * from circuit text. Pins enter and leave through link_to_pin and unlink_from_pin, which sort them
 * into drivers, loads and phantoms and keep the live load counts in step. Flags, cross reference
 * and annotations sit in a nugget that the signal owns, and most queries are passed on to it. The
 * stuck-at answers are derived from three "never" flags. All pins must be unlinked, and the cross
 * reference must have let go, before a signal is deleted.
 */
#include "basmmsig.h"

#include "basmmctrl.h"
#include "basmmfrag.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmsignug.h"
#include "basmmtoken.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmmsig";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmsig_msg_init;

// Loads get the larger figures of the two lists: a net tends to have few drivers and many loads.
static const std::int32_t DRIVE_CAPACITY = 1;
static const std::int32_t DRIVE_STEP = 4;
static const std::int32_t LOAD_CAPACITY = 4;
static const std::int32_t LOAD_STEP = 16;

// ---- MM_SIG

MM_SIG::MM_SIG(std::int32_t tag, MM_XREF* xref)
    : drive_pins_(DRIVE_CAPACITY), load_pins_(LOAD_CAPACITY), nugget_(new MM_SIG_NUGGET(xref)) {
    tag_ = tag;
    // Pins leave a high-fanout net one by one: find them without a scan.
    drive_pins_.enable_index();
    load_pins_.enable_index();
}

// Deletion requires that nothing refers to the signal any more: no cross reference, no pins and no
// running iterators. The nugget goes last because the first check reads the cross reference
// through it.
MM_SIG::~MM_SIG() {
    MM_XREF* xref = nugget_->get_xref();
    if (xref && xref->get_sig())
        KOR_MSG->issueFatal(2, "deleting sig, xref still points to sig.\n");
    if (drive_pins_.get_num_live() > 0)
        KOR_MSG->issueFatal(2, "sig still has connected drive pins.\n");
    if (load_pins_.get_num_live() > 0)
        KOR_MSG->issueFatal(2, "sig still has connected load pins.\n");
    if (drive_pins_.has_iter())
        KOR_MSG->issueFatal(2, "outstanding drive iter.\n");
    if (load_pins_.has_iter())
        KOR_MSG->issueFatal(2, "outstanding load iter.\n");
    delete nugget_;
}

// The phantom test comes first, so a phantom frag's pin is merely counted, whatever its direction,
// and does not appear in the drive or load list.
void MM_SIG::link_to_pin(MM_PIN* pin) {
    if (pin->get_frag()->is_phantom())
        nugget_->add_phantom_connection();
    else if (pin->is_output())
        drive_pins_.append(pin, DRIVE_STEP);
    else {
        load_pins_.append(pin, LOAD_STEP);
        count_live_load(pin, 1);
    }
}

// Takes the same branches as link_to_pin, so the frag's phantom state and the pin's direction must
// not change while the pin is linked.
void MM_SIG::unlink_from_pin(MM_PIN* pin) {
    if (pin->get_frag()->is_phantom())
        nugget_->remove_phantom_connection();
    else if (pin->is_output())
        drive_pins_.remove_first(pin);
    else {
        load_pins_.remove_first(pin);
        count_live_load(pin, -1);
    }
}

// Reads the pin's redundant flag at the time of the call. For the count to return to zero, a pin
// linked as live must be unlinked as live, or the change of its flag must be counted in between.
void MM_SIG::count_live_load(MM_PIN* pin, std::int32_t step) {
    if (pin->is_redundant())
        return;
    num_live_loads_ += step;
    // A kind's answer only turns from yes to no (a model that completes its pins), so
    // this count may run high, never low: a high count only sends the rule to its scan.
    if (pin->get_frag()->may_have_two_sided_pins())
        num_live_two_sided_loads_ += step;
}

std::uint16_t MM_SIG::get_num_phantom_connections() const {
    return nugget_->get_num_phantom_connections();
}

const char* MM_SIG::get_name() const {
    return nugget_->get_name();
}

// Null for a signal without a cross reference.
Qdh_PrimNetwork* MM_SIG::get_lndnet() {
    MM_XREF* xref = nugget_->get_xref();
    return xref ? xref->get_network() : nullptr;
}

// Null stands for no pin as well as for several; callers that need to tell these apart must look
// at the list.
static MM_PIN* single_pin(const PLIST& pins) {
    return pins.get_num_live() == 1 ? static_cast<MM_PIN*>(pins.get_by_counting(0)) : nullptr;
}

MM_PIN* MM_SIG::get_single_drive_pin() const {
    return single_pin(drive_pins_);
}
MM_PIN* MM_SIG::get_single_load_pin() const {
    return single_pin(load_pins_);
}

// Walks the list from the start and stops at the first pin of another frag.
static signed char has_other_frag(const PLIST& pins, MM_FRAG* frag) {
    return mm_any(mm_entries<MM_PIN>(&pins),
                  [frag](MM_PIN* pin) { return pin->get_frag() != frag; });
}

// Several pins of the given frag do not count as another driver, and an empty list gives 0.
signed char MM_SIG::has_other_driver(MM_FRAG* frag) const {
    return has_other_frag(drive_pins_, frag);
}
signed char MM_SIG::has_other_load(MM_FRAG* frag) const {
    return has_other_frag(load_pins_, frag);
}

signed char MM_SIG::is_redundant() const {
    return nugget_->is_redundant();
}
signed char MM_SIG::is_never_0() const {
    return nugget_->is_never_0();
}
signed char MM_SIG::is_never_1() const {
    return nugget_->is_never_1();
}
signed char MM_SIG::is_never_Z() const {
    return nugget_->is_never_Z();
}

// True when 0 is the one value left. The test that 0 itself is still possible matters: with all
// three flags set, the signal would otherwise appear stuck at 0, 1 and Z at once.
signed char MM_SIG::is_stuck_at_0() const {
    return nugget_->is_never_1() && nugget_->is_never_Z() && !nugget_->is_never_0();
}

signed char MM_SIG::is_stuck_at_1() const {
    return nugget_->is_never_0() && nugget_->is_never_Z() && !nugget_->is_never_1();
}

// Also the answer for a new signal: its nugget starts with never_0 and never_1 set and never_Z
// clear, as befits a net without drivers.
signed char MM_SIG::is_stuck_at_Z() const {
    return nugget_->is_never_0() && nugget_->is_never_1() && !nugget_->is_never_Z();
}

signed char MM_SIG::no_clip() const {
    return nugget_->no_clip();
}
signed char MM_SIG::no_merge() const {
    return nugget_->no_merge();
}
signed char MM_SIG::no_trim() const {
    return nugget_->no_trim();
}
signed char MM_SIG::no_constant_propagate() const {
    return nugget_->no_constant_propagate();
}
void MM_SIG::set_no_merge() {
    nugget_->set_no_merge();
}
void MM_SIG::set_no_trim() {
    nugget_->set_no_trim();
}

std::int32_t MM_SIG::get_num_tsrefs() const {
    return nugget_->get_num_tsrefs();
}
Qdm_Signal* MM_SIG::get_physsig() {
    return nugget_->get_physsig();
}
void MM_SIG::set_physsig(Qdm_Signal* physsig) {
    nugget_->set_physsig(physsig);
}
MM_ANNO* MM_SIG::get_anno() {
    return nugget_->get_anno();
}
MM_DLY* MM_SIG::get_dly() {
    return nugget_->get_dly();
}
void MM_SIG::set_dly(MM_DLY* dly) {
    nugget_->set_dly(dly);
}

// ---- MM_SIG_NUGGET

MM_SIG_NUGGET::MM_SIG_NUGGET(MM_XREF* xref)
    : xref_(xref), redundant_(1), never_0_(1), never_1_(1), never_Z_(0), no_clip_(0), no_merge_(0),
      no_trim_(0), no_constant_propagate_(0) {}

// Null when there is no cross reference, so writers pass the result through name_or_null.
const char* MM_SIG_NUGGET::get_name() const {
    return xref_ ? xref_->get_name() : nullptr;
}

// ---- circuit text dump

static const char* name_or_null(const char* name) {
    // Keeps the name's place in the text filled, since read_sig takes exactly one token as the
    // name.
    return name ? name : "NULL";
}

// One comment line per pin of the list: the frag's tag, the pin's name, the frag's name.
static void write_pin_comments(const PLIST& pins, MM_TOKEN_STREAM* ts) {
    for (MM_PIN* pin : mm_entries<MM_PIN>(&pins)) {
        ts->write_indent(2);
        ts->write_comment_open();
        ts->write_long(pin->get_frag()->get_tag());
        ts->write_token(pin->get_name());
        ts->write_token(name_or_null(pin->get_frag()->get_name()));
        ts->write_newline();
    }
}

// The keyword brings its own opening parenthesis, so just the closing one is written here.
static void write_pin_section(const char* keyword, const PLIST& pins, MM_TOKEN_STREAM* ts) {
    ts->write_indent(1);
    ts->write_token(keyword);
    ts->write_newline();
    write_pin_comments(pins, ts);
    ts->write_indent(1);
    ts->write_token(")");
    ts->write_newline();
}

// The order of the tokens is a contract with read_sig, which expects tag, name, "redundant",
// control, constraints and the two pin sections in this sequence. Of the constraint flags, no_clip
// and no_merge are the ones that go into the text.
void MM_SIG::write(MM_TOKEN_STREAM* ts) const {
    ts->write_token("MM_SIG(");
    ts->write_long(get_tag());
    ts->write_token(name_or_null(get_name()));
    ts->write_newline();
    ts->write_indent(1);
    if (nugget_->is_redundant())
        ts->write_token("redundant");
    // Null means that this combination of the three flags has no token, which is fatal because the
    // reader requires one.
    const char* control =
        mm_control_token({nugget_->is_never_0(), nugget_->is_never_1(), nugget_->is_never_Z()});
    if (!control)
        KOR_MSG->issueFatal(2, "bad sig control.\n");
    ts->write_token(control);
    if (nugget_->no_clip())
        ts->write_token("no_clip");
    if (nugget_->no_merge())
        ts->write_token("no_merge");
    ts->write_newline();
    write_pin_section("MM_DRIVE_PINS(", drive_pins_, ts);
    write_pin_section("MM_LOAD_PINS(", load_pins_, ts);
    ts->write_token(")");
    ts->write_newline();
}

// The stream is flushed before it is deleted.
void MM_SIG::dump() const {
    auto* ts = new MM_TOKEN_STREAM();
    ts->write_newline();
    write(ts);
    ts->flush();
    delete ts;
}

// A missing "redundant" clears the flag, which matters because a new nugget starts with it set.
void MM_SIG_NUGGET::read_observe(MM_TOKEN_STREAM* ts) {
    set_redundant(ts->may_match_token("redundant"));
    // Accepted after "redundant" and ignored; never written.
    if (redundant_)
        ts->may_match_token("antecedent");
}

// Unlike the words around it, the control token is mandatory. It replaces all three "never" flags
// together, so nothing remains of the stuck-at-Z state of a new nugget.
void MM_SIG_NUGGET::read_control(MM_TOKEN_STREAM* ts) {
    MM_CONTROL control;
    if (!mm_read_control(ts->peek_token(), control))
        KOR_MSG->issueFatal(2, "was expecting sig control.\n");
    ts->shift_token();
    set_never_0(control.never_0);
    set_never_1(control.never_1);
    set_never_Z(control.never_Z);
}

// Both words are optional, but their order is fixed: a "no_clip" after "no_merge" would stay in
// the stream and fail the match of "MM_DRIVE_PINS(". A missing word leaves its flag as it was.
void MM_SIG_NUGGET::read_constraints(MM_TOKEN_STREAM* ts) {
    if (ts->may_match_token("no_clip"))
        set_no_clip();
    if (ts->may_match_token("no_merge"))
        set_no_merge();
}

// The pins listed in the block are comments: connections come from the pin lines.
MM_SIG* MM_CCT_NUGGET::read_sig(MM_TOKEN_STREAM* ts) {
    ts->match_token("MM_SIG(");
    std::int32_t tag = ts->get_long();
    // The name is used while it is still the current token; the shift follows once the cross
    // reference is found or created.
    MM_XREF* xref = xref_cache_->find_create_xref(ts->peek_token());
    ts->shift_token();
    MM_SIG* sig = create_sig(tag, xref);
    MM_SIG_NUGGET* sig_nugget = get_nugget(sig);
    sig_nugget->read_observe(ts);
    sig_nugget->read_control(ts);
    sig_nugget->read_constraints(ts);
    ts->match_token("MM_DRIVE_PINS(");
    ts->match_token(")");
    ts->match_token("MM_LOAD_PINS(");
    ts->match_token(")");
    ts->match_token(")");
    return sig;
}

/*
 * Gives each frag its two ordered pin lists and ties it to one nugget, the object that decides
 * what kind of frag it is. Construction takes the pin names from the nugget, and destruction
 * deletes the pins and then the nugget. Most questions about function, type, flags and constraints
 * are passed on to the nugget, whose base class supplies neutral answers for kinds that have
 * nothing of their own to say. The text dump writes a frag as tag, name, flags, nugget and pins,
 * and the circuit nugget reads it back in exactly that order, so the two sides must change
 * together.
 */
#include "basmmfrag.h"

#include "basmmanno.h"
#include "basmmbdd.h"
#include "basmmfragcorr.h"
#include "basmmfragnug.h"
#include "basmmlut.h"
#include "basmmlutmap.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmruler.h"
#include "basmmsig.h"
#include "basmmtoken.h"
#include "basmmtype.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "pc/pc_constraint.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmfrag";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmfrag_msg_init;

static const std::int32_t PIN_CAPACITY = 4;
static const std::int32_t PIN_STEP = 4;

// ---- MM_FRAG: construction and pins

MM_FRAG::MM_FRAG(MM_FRAG_NUGGET* nugget)
    : in_pins_(PIN_CAPACITY), out_pins_(PIN_CAPACITY), nugget_(nugget) {
    // read_frag() sets the tag from the text later, through set_frag_tag().
    tag_ = 0;
    if (!nugget)
        KOR_MSG->issueFatal(2, "null nugget.\n");
    // List order follows the nugget's numbering, so the first known input becomes input 0. A
    // nugget that keeps the base counts of 0 starts its frag without pins.
    for (unsigned short i = 0; i < nugget->get_num_known_in_pins(); ++i)
        add_pin(new MM_PIN(this, nugget->get_known_in_pin_name(i), 0));
    for (unsigned short i = 0; i < nugget->get_num_known_out_pins(); ++i)
        add_pin(new MM_PIN(this, nugget->get_known_out_pin_name(i), 1));
}

// The first pin of the list still connected to a signal, or null.
static MM_PIN* first_connected(const PLIST& pins) {
    for (std::int32_t i = 0; i < pins.get_num_busy(); ++i) {
        auto* pin = static_cast<MM_PIN*>(pins.get_by_idx(i));
        // A slot of the list can be null, so every scan by index tests the entry before using it.
        if (pin && pin->get_sig())
            return pin;
    }
    return nullptr;
}

// The frag must be fully detached first: its xref no longer points back, no iterator is open on
// either list and no pin has a signal. All these checks come before the first delete. The nugget
// goes last and takes its pack constraint with it.
MM_FRAG::~MM_FRAG() {
    MM_XREF* xref = nugget_->get_xref();
    // The xref may still exist and may already point to another frag; just a link back to this one
    // is refused.
    if (xref && xref->get_frag() == this)
        KOR_MSG->issueFatal(2, " xref still points to frag.\n");
    if (in_pins_.has_iter())
        KOR_MSG->issueFatal(2, "outstanding in pin iter.\n");
    if (out_pins_.has_iter())
        KOR_MSG->issueFatal(2, "outstanding out pin iter.\n");
    if (first_connected(in_pins_) || first_connected(out_pins_))
        KOR_MSG->issueFatal(2, "pin still connected to sig.\n");
    // Null slots need no test here, since deleting a null pointer does nothing.
    for (PLIST* pins : {&in_pins_, &out_pins_})
        for (std::int32_t i = 0; i < pins->get_num_busy(); ++i)
            delete static_cast<MM_PIN*>(pins->get_by_idx(i));
    delete nugget_;
}

// The frag takes ownership of the pin. The pin must have been built for this frag, and its own
// side picks the list, so callers cannot put it on the wrong one.
void MM_FRAG::add_pin(MM_PIN* pin) {
    if (pin->get_frag() != this)
        KOR_MSG->issueFatal(2, "Frag doesn't correspond to pin.\n");
    (pin->is_output() ? out_pins_ : in_pins_).append(pin, PIN_STEP);
}

MM_PIN* MM_FRAG::get_in_pin_by_count(std::int32_t n) const {
    return static_cast<MM_PIN*>(in_pins_.get_by_counting(n));
}

MM_PIN* MM_FRAG::get_out_pin_by_count(std::int32_t n) const {
    return static_cast<MM_PIN*>(out_pins_.get_by_counting(n));
}

// Ignores case and returns the first match in list order, or null. Inputs and outputs are searched
// separately, so a name found on one side says nothing about the other.
static MM_PIN* find_pin_by_name(const PLIST& pins, const char* name) {
    for (std::int32_t i = 0; i < pins.get_num_busy(); ++i) {
        auto* pin = static_cast<MM_PIN*>(pins.get_by_idx(i));
        if (pin && UT_STR::ICompare(pin->get_name(), name) == 0)
            return pin;
    }
    return nullptr;
}

MM_PIN* MM_FRAG::find_in_pin_by_name(const char* name) const {
    return find_pin_by_name(in_pins_, name);
}

MM_PIN* MM_FRAG::find_out_pin_by_name(const char* name) const {
    return find_pin_by_name(out_pins_, name);
}

// Zero pins is as fatal as two, so callers use this only where the kind of frag guarantees exactly
// one.
MM_PIN* MM_FRAG::get_single_in_pin() const {
    if (get_num_in_pins() != 1)
        KOR_MSG->issueFatal(2, "Number of in pins not equal to 1.\n ");
    return get_in_pin_by_count(0);
}

MM_PIN* MM_FRAG::get_single_out_pin() const {
    if (get_num_out_pins() != 1)
        KOR_MSG->issueFatal(2, "Number of out pins not equal to 1.\n");
    return get_out_pin_by_count(0);
}

// The position among the live pins of the pin's own side, not the slot index: with slots A, null,
// B the result for B is 1, although its slot is 2. Returns -1 when the pin is not in the list.
std::int32_t MM_FRAG::find_pin_idx(const MM_PIN* pin) const {
    const PLIST& pins = pin->is_output() ? out_pins_ : in_pins_;
    std::int32_t live = 0;
    for (std::int32_t i = 0; i < pins.get_num_busy(); ++i) {
        const void* entry = pins.get_by_idx(i);
        if (entry == pin)
            return live;
        if (entry)
            ++live;
    }
    return -1;
}

// A null sig would match the first unconnected pin; both callers call through sig beforehand, so
// it must not be null.
static MM_PIN* find_pin_connected(const PLIST& pins, MM_SIG* sig) {
    for (std::int32_t i = 0; i < pins.get_num_busy(); ++i) {
        auto* pin = static_cast<MM_PIN*>(pins.get_by_idx(i));
        if (pin && pin->get_sig() == sig)
            return pin;
    }
    return nullptr;
}

// Walks the shorter of two lists. For a frag with 4 inputs, a signal with 1000 loads is searched
// through the 4 pins, and a signal with 2 loads through those loads. If several inputs share the
// signal, the route decides which one is returned, so callers must not count on the lowest
// position.
MM_PIN* MM_FRAG::find_in_pin_connected_to_sig(MM_SIG* sig) const {
    if (sig->get_num_load_pins() > get_num_in_pins())
        return find_pin_connected(in_pins_, sig);
    return mm_find(mm_load_pins(sig), [this](MM_PIN* pin) { return pin->get_frag() == this; });
}

// The same choice of route as for inputs, here between the signal's drivers and the frag's
// outputs.
MM_PIN* MM_FRAG::find_out_pin_connected_to_sig(MM_SIG* sig) const {
    if (sig->get_num_drive_pins() > get_num_out_pins())
        return find_pin_connected(out_pins_, sig);
    return mm_find(mm_drive_pins(sig), [this](MM_PIN* pin) { return pin->get_frag() == this; });
}

// The count test matters: an undriven signal has no other driver either, and would otherwise be
// reported as driven by this frag.
signed char MM_FRAG::is_only_driver(MM_SIG* sig) const {
    return sig->get_num_drive_pins() > 0 && !sig->has_other_driver(const_cast<MM_FRAG*>(this));
}

signed char MM_FRAG::is_only_load(MM_SIG* sig) const {
    return sig->get_num_load_pins() > 0 && !sig->has_other_load(const_cast<MM_FRAG*>(this));
}

// True when every output is always Z. A frag without outputs is not disabled; without the early
// return the loop would find no counterexample and answer 1.
signed char MM_FRAG::is_disabled() const {
    if (get_num_out_pins() == 0)
        return 0;
    for (std::int32_t i = 0; i < out_pins_.get_num_busy(); ++i) {
        auto* pin = static_cast<MM_PIN*>(out_pins_.get_by_idx(i));
        if (pin && !pin->is_always_Z())
            return 0;
    }
    return 1;
}

void MM_FRAG::assert_nugget(MM_FRAG_NUGGET* nugget) const {
    if (nugget != nugget_)
        KOR_MSG->issueFatal(2, "Not the same nugget.\n");
}

// ---- MM_FRAG: forwarders to the nugget

const char* MM_FRAG::get_name() const {
    // A frag has no name of its own: it is null until the nugget has an xref, so callers must
    // allow for that, as write() does.
    MM_XREF* xref = nugget_->get_xref();
    return xref ? xref->get_name() : nullptr;
}

MM_ANNO* MM_FRAG::get_anno() const {
    return nugget_->get_anno();
}
Qdh_PrimBlock* MM_FRAG::get_orig_blk() const {
    return nugget_->get_orig_blk();
}

Qdh_PrimBlock* MM_FRAG::get_root_logblk() {
    MM_ANNO* anno = nugget_->get_anno();
    return anno ? anno->get_root_logblk() : nullptr;
}

const char* MM_FRAG::get_pm_type() const {
    return nugget_->get_pm_type();
}
std::int32_t MM_FRAG::get_num_tsrefs() const {
    return nugget_->get_num_tsrefs();
}
PC_CONSTRAINT* MM_FRAG::get_pack_constraint() {
    return nugget_->get_pack_constraint();
}
void MM_FRAG::set_pack_constraint(PC_CONSTRAINT* c) {
    nugget_->set_pack_constraint(c);
}
signed char MM_FRAG::drives_weak_0() const {
    return nugget_->drives_weak_0();
}
signed char MM_FRAG::drives_weak_1() const {
    return nugget_->drives_weak_1();
}
signed char MM_FRAG::is_0() const {
    return nugget_->is_0();
}
signed char MM_FRAG::is_1() const {
    return nugget_->is_1();
}
signed char MM_FRAG::is_0_or_1() const {
    return nugget_->is_0_or_1();
}
signed char MM_FRAG::is_buf() const {
    return nugget_->is_buf();
}
signed char MM_FRAG::is_inv() const {
    return nugget_->is_inv();
}
signed char MM_FRAG::is_buf_or_inv() const {
    return nugget_->is_buf_or_inv();
}
MM_PIN* MM_FRAG::get_bufinv_in_pin() const {
    return nugget_->get_bufinv_in_pin();
}
signed char MM_FRAG::is_reconfig() const {
    return nugget_->is_reconfig();
}
signed char MM_FRAG::was_guided() const {
    return nugget_->was_guided();
}
signed char MM_FRAG::no_trim() const {
    return nugget_->no_trim();
}
signed char MM_FRAG::is_iob_in() const {
    return nugget_->is_iob_in();
}
signed char MM_FRAG::is_iob_out() const {
    return nugget_->is_iob_out();
}
void MM_FRAG::set_reconfig() {
    nugget_->set_reconfig();
}
void MM_FRAG::set_was_guided() {
    nugget_->set_was_guided();
}
void MM_FRAG::set_no_trim() {
    nugget_->set_no_trim();
}
void MM_FRAG::set_iob_in() {
    nugget_->set_iob_in();
}
void MM_FRAG::set_iob_out() {
    nugget_->set_iob_out();
}

const char* MM_FRAG::get_nugget_type() const {
    return nugget_->get_nugget_type();
}
const char* MM_FRAG::get_model_type() const {
    return nugget_->get_model_type();
}
MM_MODEL* MM_FRAG::get_model() const {
    return nugget_->get_model();
}
const char* MM_FRAG::get_config() {
    return nugget_->get_config();
}
void MM_FRAG::set_config(const char* config) {
    nugget_->set_config(config);
}
unsigned short MM_FRAG::get_num_lnm_pins() {
    return nugget_->get_num_lnm_pins();
}
Qdm_Pin::PIN_DIRECTION MM_FRAG::get_lnm_pintype(unsigned short i) {
    return nugget_->get_lnm_pintype(i);
}

const char* MM_FRAG::get_lnm_pinname(unsigned short i) {
    return nugget_->get_lnm_pinname(i);
}

unsigned short MM_FRAG::get_in_pin_lnm_pinidx(unsigned short i) {
    return nugget_->get_in_pin_lnm_pinidx(i);
}

unsigned short MM_FRAG::get_out_pin_lnm_pinidx(unsigned short i) {
    return nugget_->get_out_pin_lnm_pinidx(i);
}

signed char MM_FRAG::may_have_two_sided_pins() {
    return nugget_->may_have_two_sided_pins();
}

signed char MM_FRAG::is_reduced() {
    return nugget_->is_reduced(this);
}
signed char MM_FRAG::can_boot_cycle() {
    return nugget_->can_boot_cycle();
}
signed char MM_FRAG::funky_no_trim() {
    return nugget_->funky_no_trim();
}

// Leaves the string untouched when the nugget has no equivalent function, which is the base
// answer.
void MM_FRAG::write_equiv_func_string(UT_STROBJ* out) {
    if (MM_BDD_FUNC* func = nugget_->get_equiv_func())
        func->write_to_string(out);
}

// The kind tests compare the nugget's interned type name, as each kind's cast does.
signed char MM_FRAG::is_lut() const {
    // Looked up once, on the first call. Comparing pointers works because both names come from the
    // type cache; a new kind must return its type name from there too, or these tests fail even
    // for equal text.
    static const char* const lut = MM_TYPE_CACHE::find_create_type("LUT");
    return get_nugget_type() == lut;
}

signed char MM_FRAG::is_phantom() const {
    static const char* const lutmap = MM_TYPE_CACHE::find_create_type("LUTMAP");
    return get_nugget_type() == lutmap;
}

signed char MM_FRAG::is_complex() const {
    static const char* const complex = MM_TYPE_CACHE::find_create_type("COMPLEX");
    return get_nugget_type() == complex;
}

// A missing constraint on either side forbids nothing here, but it also compels nothing in
// must_packer_combine(). Two frags without constraints therefore give 1 here and 0 there.
signed char MM_FRAG::can_packer_combine(MM_FRAG* other) {
    PC_CONSTRAINT* mine = get_pack_constraint();
    PC_CONSTRAINT* theirs = other->get_pack_constraint();
    return !mine || !theirs || mine->canCombine(theirs, false);
}

signed char MM_FRAG::must_packer_combine(MM_FRAG* other) {
    PC_CONSTRAINT* mine = get_pack_constraint();
    PC_CONSTRAINT* theirs = other->get_pack_constraint();
    return mine && theirs && mine->mustCombine(theirs, false);
}

// ---- MM_FRAG_NUGGET

MM_FRAG_NUGGET::MM_FRAG_NUGGET(signed char drives_weak_0, signed char drives_weak_1)
    : no_trim_(0), was_guided_(0), iob_in_(0), iob_out_(0), drives_weak_0_(drives_weak_0 != 0),
      drives_weak_1_(drives_weak_1 != 0), is_0_(0), is_1_(0), inv_(0), reconfig_(0),
      locked_pins_(0) {}

// Of the objects the nugget points to, just the pack constraint is deleted here; the xref and the
// annotation are left alone.
MM_FRAG_NUGGET::~MM_FRAG_NUGGET() {
    delete pack_constraint_;
}

// A kind that overrides a pin count must override the matching name method as well, because the
// base versions of those are fatal.
unsigned short MM_FRAG_NUGGET::get_num_known_in_pins() const {
    return 0;
}
unsigned short MM_FRAG_NUGGET::get_num_known_out_pins() const {
    return 0;
}

const char* MM_FRAG_NUGGET::get_known_in_pin_name(unsigned short) const {
    // No return follows because issueFatal() does not come back; other checks in these methods
    // rely on that too.
    KOR_MSG->issueFatal(2, "MM_FRAG_NUGGET::get_known_in_pin_name called.\n");
}

const char* MM_FRAG_NUGGET::get_known_out_pin_name(unsigned short) const {
    KOR_MSG->issueFatal(2, "MM_FRAG_NUGGET::get_known_out_pin_name called.\n");
}

void MM_FRAG_NUGGET::simulate(MM_FRAG*) {}
signed char MM_FRAG_NUGGET::is_reduced(MM_FRAG*) {
    return 0;
}
signed char MM_FRAG_NUGGET::toggle_in_pin(unsigned short) {
    return 0;
}
signed char MM_FRAG_NUGGET::toggle_out_pin(unsigned short) {
    return 0;
}
const char* MM_FRAG_NUGGET::get_config() {
    return config_;
}

// Can be set once; a second call is fatal even with the same text. The pointer kept is the type
// cache's, not the caller's.
void MM_FRAG_NUGGET::set_config(const char* config) {
    if (config_)
        KOR_MSG->issueFatal(2, "config already set.\n");
    config_ = MM_TYPE_CACHE::find_create_type(config);
}

// The default numbering puts all known inputs first and the known outputs after them. With 3
// inputs and 2 outputs, numbers 0 to 2 are inputs and 3 and 4 are outputs. The methods below share
// this layout, so a kind that changes one must keep the others in step.
unsigned short MM_FRAG_NUGGET::get_num_lnm_pins() {
    return static_cast<unsigned short>(get_num_known_in_pins() + get_num_known_out_pins());
}

Qdm_Pin::PIN_DIRECTION MM_FRAG_NUGGET::get_lnm_pintype(unsigned short i) {
    // There is no upper check: any number from the input count upwards is taken for an output.
    return i < get_num_known_in_pins() ? Qdm_Pin::PIN_INPUT : Qdm_Pin::PIN_OUTPUT;
}

const char* MM_FRAG_NUGGET::get_lnm_pinname(unsigned short i) {
    unsigned short num_in = get_num_known_in_pins();
    if (i < num_in)
        return get_known_in_pin_name(i);
    // With 3 inputs, number 4 becomes known output 1.
    return get_known_out_pin_name(static_cast<unsigned short>(i - num_in));
}

unsigned short MM_FRAG_NUGGET::get_in_pin_lnm_pinidx(unsigned short i) {
    return i;
}

unsigned short MM_FRAG_NUGGET::get_out_pin_lnm_pinidx(unsigned short i) {
    // The reverse step: with 3 inputs, output 1 gets number 4.
    return static_cast<unsigned short>(get_num_known_in_pins() + i);
}

// Known inputs and outputs are library pins of one side each.
signed char MM_FRAG_NUGGET::may_have_two_sided_pins() {
    return 0;
}

MM_BDD_FUNC* MM_FRAG_NUGGET::get_equiv_func() {
    return nullptr;
}
signed char MM_FRAG_NUGGET::can_boot_cycle() {
    return 0;
}
signed char MM_FRAG_NUGGET::constant_stopper() {
    return 0;
}
signed char MM_FRAG_NUGGET::funky_no_trim() {
    return 0;
}
signed char MM_FRAG_NUGGET::can_swap_in_pins(unsigned short, unsigned short) {
    return 0;
}
MM_MODEL* MM_FRAG_NUGGET::get_model() {
    return nullptr;
}

// An xref can be replaced once it no longer points to a frag. This sets the nugget's side of the
// link alone; the xref's pointer to the frag is not touched here.
void MM_FRAG_NUGGET::set_xref(MM_XREF* xref) {
    if (xref_ && xref_->get_frag())
        KOR_MSG->issueFatal(2, "xref already set.\n");
    xref_ = xref;
}

// Falls back to the model type until set_pm_type() has been called, as create_lutmap_frag() does
// with the block's TYPE.
const char* MM_FRAG_NUGGET::get_pm_type() const {
    return pm_type_ ? pm_type_ : get_model_type();
}

void MM_FRAG_NUGGET::set_pm_type(const char* type) {
    if (pm_type_)
        KOR_MSG->issueFatal(2, " attempt to reset frag nugget pm_type_.\n");
    pm_type_ = MM_TYPE_CACHE::find_create_type(type);
}

// A nugget takes one annotation; a second is fatal, neither merged nor swapped in.
void MM_FRAG_NUGGET::add_anno(MM_ANNO* anno) {
    if (anno_)
        KOR_MSG->issueFatal(2, "frag already has anno.\n");
    anno_ = anno;
}

// Takes ownership, so one constraint must not be given to two nuggets. Passing null drops the
// current one, and pointers fetched earlier with get_pack_constraint() are dead after a
// replacement.
void MM_FRAG_NUGGET::set_pack_constraint(PC_CONSTRAINT* constraint) {
    // Setting the same constraint again must not delete it, or the line below would store a
    // dangling pointer.
    if (constraint != pack_constraint_)
        delete pack_constraint_;
    pack_constraint_ = constraint;
}

// ---- toggling pins (operations of the circuit nugget)

void MM_CCT_NUGGET::toggle_pin(MM_PIN* pin) {
    ::toggle_pin(get_nugget(pin->get_frag()), pin, get_nugget(pin));
}

// Works on the pin's nugget alone, whereas toggle_pin() also involves the frag's nugget. Callers
// must test no_toggle() first; the output of a constant made by create_prim_constant(), for one,
// is marked that way.
void MM_CCT_NUGGET::toggle_phys_inv(MM_PIN* pin) {
    if (pin->no_toggle())
        KOR_MSG->issueFatal(2, "pin cannot be toggled.\n");
    get_nugget(pin)->toggle_phys_inv();
}

// ---- circuit text dump

static void write_pin_lines(const char* keyword, const MM_FRAG* frag, bool outputs,
                            MM_TOKEN_STREAM* ts) {
    ts->write_indent(1);
    // The keyword brings its own opening parenthesis, which the ")" below closes. No pin count is
    // written, since the reader takes it from the frag it has built.
    ts->write_token(keyword);
    ts->write_newline();
    std::int32_t n = mm_num_pins(frag, outputs);
    for (std::int32_t i = 0; i < n; ++i)
        mm_pin(frag, outputs, i)->write(ts);
    ts->write_indent(1);
    ts->write_token(")");
    ts->write_newline();
}

void MM_FRAG::write(MM_TOKEN_STREAM* ts) const {
    ts->write_token("MM_FRAG(");
    ts->write_long(get_tag());
    // A nameless frag still writes a token, because the reader takes whatever follows the tag as
    // the name.
    ts->write_token(get_name() ? get_name() : "NULL");
    // The order of the two flags is part of the format. The reader tries no_trim and then
    // was_guided, once each; written the other way round, no_trim would be left over in front of
    // the nugget.
    if (nugget_->no_trim())
        ts->write_token("no_trim");
    if (nugget_->was_guided())
        ts->write_token("was_guided");
    ts->write_newline();
    ts->write_indent(1);
    nugget_->write(ts);
    write_pin_lines("MM_IN_PINS(", this, false, ts);
    write_pin_lines("MM_OUT_PINS(", this, true, ts);
    ts->write_token(")");
    ts->write_newline();
}

void MM_FRAG::dump() const {
    auto* ts = new MM_TOKEN_STREAM();
    ts->write_newline();
    write(ts);
    ts->flush();
    delete ts;
}

// The nugget of the block that follows, made by the first kind that knows its
// keyword; null, with nothing consumed, when none does.
static MM_FRAG_NUGGET* read_nugget(MM_TOKEN_STREAM* ts) {
    if (MM_FRAG_NUGGET* nugget = MM_LUT_NUGGET::read(ts))
        return nugget;
    if (MM_FRAG_NUGGET* nugget = MM_RULE_NUGGET::read(ts))
        return nugget;
    return MM_LUTMAP_NUGGET::read(ts);
}

// Rebuilds a frag from the text of MM_FRAG::write(). The nugget has to be read before the frag can
// exist, because its known pins determine the pins that the last two steps fill in.
MM_FRAG* MM_CCT_NUGGET::read_frag(MM_TOKEN_STREAM* ts) {
    ts->match_token("MM_FRAG(");
    std::int32_t tag = ts->get_long();
    // The name is looked up while it is still the current token, and shifted past afterwards.
    MM_XREF* xref = xref_cache_->find_create_xref(ts->peek_token());
    ts->shift_token();
    // The flags are held in locals, as there is no frag yet to set them on.
    signed char no_trim = ts->may_match_token("no_trim");
    signed char was_guided = ts->may_match_token("was_guided");
    MM_FRAG_NUGGET* frag_nugget = read_nugget(ts);
    // The xref was found first, so the message can name the frag whose kind is unknown.
    if (!frag_nugget)
        KOR_MSG->issueFatal(2, "unknown frag %s.\n", xref->get_name());
    MM_FRAG* frag = create_frag(frag_nugget);
    set_frag_tag(frag, tag);
    frag_nugget->set_xref(xref);
    if (no_trim)
        frag->set_no_trim();
    if (was_guided)
        frag->set_was_guided();
    read_in_pins(frag, ts);
    read_out_pins(frag, ts);
    ts->match_token(")");
    return frag;
}

// Fills pins that already exist and creates none. A frag with 4 inputs reads exactly 4 entries, so
// the text must list as many, in list order, before the closing parenthesis.
void MM_CCT_NUGGET::read_in_pins(MM_FRAG* frag, MM_TOKEN_STREAM* ts) {
    ts->match_token("MM_IN_PINS(");
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
        read_pin(frag->get_in_pin_by_count(i), ts);
    ts->match_token(")");
}

// A frag without outputs still needs both the keyword and the ")" in the text.
void MM_CCT_NUGGET::read_out_pins(MM_FRAG* frag, MM_TOKEN_STREAM* ts) {
    ts->match_token("MM_OUT_PINS(");
    for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i)
        read_pin(frag->get_out_pin_by_count(i), ts);
    ts->match_token(")");
}

#include "basmmsig.h"

#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsignug.h"
#include "basmmxref.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "basmmsig";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmsig_msg_init;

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

void MM_SIG::link_to_pin(MM_PIN* pin) {
    if (pin->get_frag()->is_phantom())
        nugget_->add_phantom_connection();
    else if (pin->is_output())
        drive_pins_.append(pin, DRIVE_STEP);
    else
        load_pins_.append(pin, LOAD_STEP);
}

void MM_SIG::unlink_from_pin(MM_PIN* pin) {
    if (pin->get_frag()->is_phantom())
        nugget_->remove_phantom_connection();
    else
        (pin->is_output() ? drive_pins_ : load_pins_).remove_first(pin);
}

std::uint16_t MM_SIG::get_num_phantom_connections() const {
    return nugget_->get_num_phantom_connections();
}

const char* MM_SIG::get_name() const {
    return nugget_->get_name();
}

Qdh_PrimNetwork* MM_SIG::get_lndnet() {
    MM_XREF* xref = nugget_->get_xref();
    return xref ? xref->get_network() : nullptr;
}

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
    PLIST_ITER it;
    pins.push_iter(it);
    auto* pin = static_cast<MM_PIN*>(pins.first(it));
    while (pin && pin->get_frag() == frag)
        pin = static_cast<MM_PIN*>(pins.next(it));
    pins.pop_iter(it);
    return pin != nullptr;
}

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

signed char MM_SIG::is_stuck_at_0() const {
    return nugget_->is_never_1() && nugget_->is_never_Z() && !nugget_->is_never_0();
}

signed char MM_SIG::is_stuck_at_1() const {
    return nugget_->is_never_0() && nugget_->is_never_Z() && !nugget_->is_never_1();
}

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

const char* MM_SIG_NUGGET::get_name() const {
    return xref_ ? xref_->get_name() : nullptr;
}

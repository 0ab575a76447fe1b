// Correlation of a frag with the logical block it implements: pin references
// to the logical pins, with their inversions taken over; and the frag's
// personality type, checked against the library model of that name.
#include "basmmfragcorr.h"

#include <cstring>
#include <string>

#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmlnwrap.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "port/port_msg.h"
#include "qdh/qdh_tagmgr.h"
#include "ut/ut_str.h"

// Links frag pins to logical pins and settles the polarity of each link. The lookups by name,
// type, direction or list end in one of two pin-level functions, which store the block's tag and
// pin index in the frag pin's nugget, then hand any inversion to take_inversion and from there to
// toggle_pin. Correlation has to happen while get_anno() is still null, and once per frag pin.
// set_pm_type belongs before it, because the no-toggle flags it copies from the model decide
// whether an inversion is accepted. A result of 0 means a pin was not fully correlated, while
// structural errors are issued as fatal.
static const char KOR_UNIT[] = "basmmfragcorr";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmfragcorr_msg_init;

namespace {

// Frags have no name until the import names them.
const char* name_or_null(const char* name) {
    // Keeps null pointers out of the %s conversions of the messages.
    return name ? name : "NULL";
}

// The frag's library pins must be the model's: same count, and at each
// position the same direction and the same name (ignoring case).
void check_lnm_pins(MM_FRAG* frag, const MM_MODEL* model) {
    unsigned short num = frag->get_num_lnm_pins();
    // Counts are compared first because the loop below uses one index for both pin lists.
    if (num != model->get_num_lnm_pins())
        KOR_MSG->issueFatal(2, "%s pin count mismatch.\n", frag->formatblk(0));
    for (unsigned short i = 0; i < num; ++i) {
        if (frag->get_lnm_pintype(i) != model->get_lnm_pintype(i))
            KOR_MSG->issueFatal(2, "%s pin type mismatch.\n", frag->formatblk(0));
        if (UT_STR::ICompare(frag->get_lnm_pinname(i), model->get_lnm_pinname(i)) != 0)
            KOR_MSG->issueFatal(2, "%s pin name mismatch.\n", frag->formatblk(0));
    }
}

// Position of the block's first pin of that name, ignoring case; no_pin when
// none. Read from the block at every call: the caller looks the frag's pin up
// by name just as long, and positions kept from an earlier call could belong
// to a block freed since, whose address a new block has taken.
unsigned short find_first_pin(const Qdm_Block* block, const char* name) {
    const std::vector<Qdm_Pin*>& pins = block->pins();
    for (std::size_t i = 0; i < pins.size(); ++i)
        if (UT_STR::ICompare(pins[i]->GetName(), name) == 0)
            return static_cast<unsigned short>(i);
    return LNW::no_pin;
}

// Position of the block's n-th pin (from 0) of that direction; no_pin when none.
unsigned short find_pin_by_direction(const Qdm_Block* block, Qdm_Pin::PIN_DIRECTION dir,
                                     unsigned short n) {
    const std::vector<Qdm_Pin*>& pins = block->pins();
    // The direction test comes first, so n counts down on matching pins only. With pins in, out,
    // in and n = 1 for inputs, position 0 lowers n to 0, position 1 is passed over and position 2
    // is returned.
    for (std::size_t i = 0; i < pins.size(); ++i)
        if (pins[i]->GetDirection() == dir && n-- == 0)
            return static_cast<unsigned short>(i);
    return LNW::no_pin;
}

bool is_inverted(const Qdm_Pin* pin) {
    // Presence alone counts, whatever the property's value, and a null pin reads as not inverted.
    return pin && (pin->GetPropertyByName("INVERTED") || pin->GetPropertyByName("inverted"));
}

// A bus pin's model name: the part before "<" and the part between the brackets.
bool bracket_free(const char* name, std::string& result) {
    const char* open = std::strchr(name, '<');
    // The closing bracket is sought from the opening one onward. "D<3>" gives "D3"; text after ">"
    // is dropped, and result is left unchanged when false is returned.
    const char* close = open ? std::strchr(open, '>') : nullptr;
    if (!close)
        return false;
    result = std::string(name, open) + std::string(open + 1, close);
    return true;
}

} // namespace

void toggle_pin(MM_FRAG_NUGGET* frag_nugget, MM_PIN* pin, MM_PIN_NUGGET* pin_nugget) {
    MM_FRAG* frag = pin->get_frag();
    if (pin->no_toggle())
        KOR_MSG->issueFatal(2, "pin %s on frag %s cannot be toggled.\n",
                            name_or_null(pin->get_name()), name_or_null(frag->get_name()));
    unsigned short idx = pin->get_idx();
    // The frag nugget gets the first chance to absorb the inversion into its own function. Only if
    // it declines is the inversion kept on the pin nugget, so it is not recorded in both places.
    signed char absorbed =
        pin->is_output() ? frag_nugget->toggle_out_pin(idx) : frag_nugget->toggle_in_pin(idx);
    if (!absorbed)
        pin_nugget->toggle();
    // Inverting either end of a buffer makes it an inverter and the reverse, so the kind is
    // swapped: set_inv receives true for a buffer and false for an inverter.
    if (frag->is_buf_or_inv() &&
        (pin == frag->get_bufinv_in_pin() || pin == frag->get_single_out_pin()))
        frag_nugget->set_inv(frag_nugget->is_buf());
}

// Splits "D I0" into head "D" and tail "I0"; further blanks before the tail are skipped. A null
// separator means a blank, and the step past the separator is one character. On success the caller
// owns both copies and releases them with delete[]; on false neither output is assigned.
bool parse_mult_val(const char* text, char*& head, char*& tail, const char* separator) {
    const char* at = UT_STR::FindString(text, separator ? separator : " ");
    if (!at)
        return false;
    const char* rest = at + 1;
    while (*rest == ' ')
        ++rest;
    head = UT_STR::Dup(std::string(text, at).c_str());
    tail = UT_STR::Dup(rest);
    return true;
}

// ---- personality type

void MM_FRAG::set_pm_type(const char* type) {
    nugget_->set_pm_type(type);
    // Look-up tables and phantoms keep the type just stored but are not compared with a library
    // model. A type without a model is accepted unchecked as well.
    if (is_lut() || is_phantom())
        return;
    const MM_MODEL* model = MM_MODEL::find_model(type);
    if (!model)
        return;
    check_lnm_pins(this, model);
    // The flags are only ever added here, never cleared, and model positions without a frag pin
    // are skipped.
    for (unsigned short i = 0; i < model->get_num_in(); ++i)
        if (model->no_toggle_in(i))
            if (MM_PIN* pin = get_in_pin_by_count(i))
                pin->set_no_toggle();
    for (unsigned short i = 0; i < model->get_num_out(); ++i)
        if (model->no_toggle_out(i))
            if (MM_PIN* pin = get_out_pin_by_count(i))
                pin->set_no_toggle();
}

// ---- pin correlation

MM_PIN* MM_FRAG::find_named_pin(const char* name) const {
    // Outputs are searched first, so a name present on both sides resolves to the output pin.
    MM_PIN* pin = find_out_pin_by_name(name);
    return pin ? pin : find_in_pin_by_name(name);
}

signed char MM_FRAG::take_inversion(MM_PIN* pin, Qdh_PrimBlock* blk, unsigned short index,
                                    signed char inverted) {
    if (!inverted)
        return 1;
    // Testing the flag here turns a forbidden inversion into an ordinary error and a 0, before
    // toggle_pin would issue it as fatal. The callers have already added the pin reference by
    // then, and it stays.
    if (pin->no_toggle()) {
        KOR_MSG->issueError("Inversion on pin %d of logical block %s not allowed\n", index,
                            blk->GetNativeQdmBlock()->GetName());
        return 0;
    }
    toggle_pin(nugget_, pin, pin->nugget_);
    return 1;
}

signed char MM_FRAG::correlate_prim_pin(MM_PIN* pin, Qdh_PrimBlock* blk, unsigned short index) {
    if (get_anno())
        KOR_MSG->issueFatal(2, "cannot add_prim_pinref after connect_frag.\n");
    if (!pin)
        KOR_MSG->issueFatal(2, "NULL pin.\n");
    // A pin nugget takes a single reference at this stage, so correlating the same frag pin twice
    // is fatal.
    if (pin->nugget_->get_num_pinrefs() != 0)
        KOR_MSG->issueFatal(2, "nugget already has pinrefs.\n");
    pin->nugget_->add_pinref(Qdh_TagManager::GetTag(blk->GetNativeQdmBlock()), index, 0);
    const Qdh_PrimPin* logical = LNW::get_prim_pin(blk, index);
    // A missing logical pin counts as not inverted.
    return take_inversion(pin, blk, index, logical && logical->IsInverted());
}

signed char MM_FRAG::correlate_prim_pin(const char* name, Qdh_PrimBlock* blk, unsigned short index,
                                        signed char) {
    MM_PIN* pin = find_named_pin(name);
    if (!pin)
        KOR_MSG->issueFatal(2, "Cannot find in pin %s.\n", name_or_null(name));
    return correlate_prim_pin(pin, blk, index);
}

signed char MM_FRAG::correlate_prim_pin(const char* name, Qdh_PrimBlock* blk,
                                        Qdh_PrimPin::PRIMITIVE_TYPE type, unsigned short n,
                                        signed char) {
    MM_PIN* pin = find_named_pin(name);
    if (!pin)
        KOR_MSG->issueFatal(2, "Cannot find in pin %s.\n", name_or_null(name));
    unsigned short index = LNW::get_prim_index(blk, type, n);
    // An unknown frag pin name is fatal, but a logical pin the block lacks just yields 0, with no
    // message and no reference added.
    return index == LNW::no_pin ? 0 : correlate_prim_pin(pin, blk, index);
}

signed char MM_FRAG::correlate_nonprim_pin(MM_PIN* pin, Qdh_PrimBlock* blk, unsigned short index,
                                           signed char invert) {
    // Primitives must go through correlate_prim_pin, which reads the inversion from the primitive
    // pin rather than from properties.
    if (blk->IsPrim())
        KOR_MSG->issueFatal(2, "primitive logblk in correlate_non_primpin().\n");
    if (get_anno())
        KOR_MSG->issueFatal(2, "cannot add_nonprim_pinref after connect_frag.\n");
    if (!pin)
        KOR_MSG->issueFatal(2, "NULL pin.\n");
    if (pin->nugget_->get_num_pinrefs() != 0)
        KOR_MSG->issueFatal(2, "nugget has pinres.\n");
    Qdm_Block* native = blk->GetNativeQdmBlock();
    pin->nugget_->add_pinref(Qdh_TagManager::GetTag(native), index, 0);
    // The caller's inversion and the pin's own cancel out: invert = 1 on a pin marked INVERTED
    // gives false, on an unmarked pin true. Comparing with 0 first makes any nonzero invert count
    // as one.
    const bool inverted = (invert != 0) != is_inverted(LNW::get_pin(native, index));
    return take_inversion(pin, blk, index, inverted);
}

signed char MM_FRAG::correlate_nonprim_pin(const char* name, Qdh_PrimBlock* blk,
                                           Qdm_Pin::PIN_DIRECTION dir, unsigned short n,
                                           signed char, signed char invert) {
    MM_PIN* pin = find_named_pin(name);
    if (!pin)
        KOR_MSG->issueFatal(2, "Cannot find pin %s.\n", name_or_null(name));
    unsigned short index = find_pin_by_direction(blk->GetNativeQdmBlock(), dir, n);
    return index == LNW::no_pin ? 0 : correlate_nonprim_pin(pin, blk, index, invert);
}

signed char MM_FRAG::correlate_nonprim_pin_by_name(const char* name, Qdh_PrimBlock* blk,
                                                   Qdm_Pin::PIN_DIRECTION, const char* logical_name,
                                                   signed char, signed char invert) {
    MM_PIN* pin = find_named_pin(name);
    if (!pin)
        KOR_MSG->issueFatal(2, "Cannot find in pin %s.\n", name_or_null(name));
    // The direction argument is unused; the logical name alone selects the pin.
    unsigned short index = find_first_pin(blk->GetNativeQdmBlock(), logical_name);
    return index == LNW::no_pin ? 0 : correlate_nonprim_pin(pin, blk, index, invert);
}

signed char MM_FRAG::auto_correlate_pins(Qdh_PrimBlock* blk) {
    if (!get_model())
        return 0;
    signed char all = 1;
    const std::vector<Qdm_Pin*>& pins = blk->GetNativeQdmBlock()->pins();
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const char* name = pins[i]->GetName();
        std::string tried = name;
        // Pins marked as bus members must carry brackets and are looked up without them, "D<3>" as
        // "D3".
        if (pins[i]->GetPropertyByName("PIN_BUSIDX") || pins[i]->GetPropertyByName("NB_BUSIDX")) {
            if (!bracket_free(name, tried))
                KOR_MSG->issueFatal(2, "Logical bus pin %s missing bracket\n", name);
        }
        MM_PIN* pin = find_named_pin(tried.c_str());
        // Other pins are tried under their exact name first, then without brackets. The fatal
        // message below shows the last form tried.
        if (!pin && bracket_free(name, tried))
            pin = find_named_pin(tried.c_str());
        if (!pin)
            KOR_MSG->issueFatal(2, "Cannot find pin %s from model.\n", tried.c_str());
        if (!correlate_nonprim_pin(pin, blk, static_cast<unsigned short>(i), 0)) {
            KOR_MSG->issueError("Cannot correlate pin %s.\n", name);
            // The loop goes on after a failure, so one run reports each refused pin; a block
            // without pins returns 1.
            all = 0;
        }
    }
    return all;
}

signed char MM_FRAG::correlate_nonprim_pins_from_list(Qdh_PrimBlock* blk, const char** inputs,
                                                      const char** outputs, long n_inputs,
                                                      long n_outputs) {
    if (!get_model())
        return 0;
    signed char all = 1;
    auto correlate = [&](const char* entry, Qdm_Pin::PIN_DIRECTION dir) {
        char* logical = nullptr;
        char* frag_pin = nullptr;
        // An entry holds the logical name first and the frag pin second, the reverse of the
        // argument order in the call below.
        if (!parse_mult_val(entry, logical, frag_pin, nullptr))
            KOR_MSG->issueFatal(2, "Cannot parse pin name array of %s.\n",
                                name_or_null(get_name()));
        if (!correlate_nonprim_pin_by_name(frag_pin, blk, dir, logical, 0, 0)) {
            KOR_MSG->issueError("Fail to correlate pin %s %s\n", frag_pin, logical);
            all = 0;
        }
        // Both copies are released only after the error message has used them.
        delete[] logical;
        delete[] frag_pin;
    };
    for (long i = 0; i < n_inputs; ++i)
        correlate(inputs[i], Qdm_Pin::PIN_INPUT);
    for (long i = 0; i < n_outputs; ++i)
        correlate(outputs[i], Qdm_Pin::PIN_OUTPUT);
    return all;
}

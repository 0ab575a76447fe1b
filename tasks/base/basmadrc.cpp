// The logical design-rule check.
//
// Circuit operations used: MM_FRAG::get_model, get_model_type, get_orig_blk,
// formatblk, the single-pin accessors; MM_MODEL::get_dangle_err_key;
// MM_SIG::is_stuck_at_Z. Design database: Qdh_PrimBlock::GetParentBlock and
// GetPropertyByName, Qdm_Property::GetPropertyType and GetInt32Value.
#include "basmadrc.h"

#include <cstring>

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_property.h"
#include "ut/ut_str.h"

// Walks the frags of a circuit once and reports wiring faults and poor output choices. The circuit
// is found by the tag that parseargs stored; each frag then gets the required-pin check and at
// most one further check chosen by its type. During the same walk three flags about outputs are
// gathered, and they decide the two design-wide messages issued after the loop. Findings go out
// through KOR_MSG and do not change the return value.
static const char KOR_UNIT[] = "basmadrc";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmadrc_msg_init;

// The SLEW value the design database gives a fast output.
static const std::int32_t fast_slew = 80;

static bool is_type(MM_FRAG* frag, const char* type) {
    return UT_STR::ICompare(frag->get_model_type(), type) == 0;
}

// The frags whose slew rate is looked at. OBUF counts here but not in is_output_pad, and UPAD the
// other way round, so neither test can stand in for the other.
static bool is_output(MM_FRAG* frag) {
    return is_type(frag, "OPAD") || is_type(frag, "BIPAD") || is_type(frag, "OBUF");
}

// A pad through which the design's logic is observed from outside.
static bool is_output_pad(MM_FRAG* frag) {
    return is_type(frag, "OPAD") || is_type(frag, "BIPAD") || is_type(frag, "UPAD");
}

static bool is_rom(MM_FRAG* frag) {
    return is_type(frag, "ROM16x1") || is_type(frag, "ROM32x1");
}

// The nearest block up from the frag's logical block that carries SLEW decides: an
// int32 80 is fast, any other value or kind slow. No such block (or no logical
// block at all): slow.
static bool is_fast_output(MM_FRAG* frag) {
    if (!is_output(frag))
        return false;
    // The first SLEW found ends the climb, so an inner one hides an outer one: a block with int32
    // 12 under a parent with int32 80 is slow.
    for (Qdh_PrimBlock* blk = frag->get_orig_blk(); blk; blk = blk->GetParentBlock()) {
        Qdm_Property* slew = blk->GetPropertyByName("SLEW");
        if (!slew)
            continue;
        return slew->GetPropertyType() == Qdm_Property::QDM_PROPERTY_INT32 &&
               slew->GetInt32Value() == fast_slew;
    }
    return false;
}

static const char logical_drc_usage[] = "usage: logical_drc <cct_tag>\n";
int MA_LOGICAL_DRC_TASK::parseargs(int argc, char** argv) {
    // The count includes the command name and is tested first, so argv[1] is read only when it
    // exists.
    return check_word_count(argc, 2, 2, logical_drc_usage) && parse_number(argv[1], cct_tag_) ? 0
                                                                                              : 1;
}

int MA_LOGICAL_DRC_TASK::execute() {
    cct_ = find_cct(cct_tag_);
    if (!cct_)
        return 1;
    bool output_seen = false;
    bool fast_seen = false;
    bool output_pad_seen = false;
    for (MM_FRAG* frag : mm_frags(cct_)) {
        // Runs before the type is looked at, so a pad or ROM can be reported here and again by its
        // own check.
        required_pin_drc(frag);
        if (is_type(frag, "IPAD"))
            ipad_drc(frag);
        else if (is_type(frag, "OPAD"))
            opad_drc(frag);
        else if (is_type(frag, "BIPAD") || is_type(frag, "UPAD"))
            iopad_drc(frag);
        else if (is_rom(frag))
            rom_drc(frag);
        output_pad_seen = output_pad_seen || is_output_pad(frag);
        // The slew lookups stop at the first fast output. output_seen cannot be missed that way,
        // because the frag that sets fast_seen has just set it too. Two slow OBUFs end as true and
        // false and bring the slew message; a design without outputs ends with both false and
        // brings none.
        if (!fast_seen && is_output(frag)) {
            output_seen = true;
            fast_seen = is_fast_output(frag);
        }
    }
    cct_ = nullptr;
    if (!output_pad_seen)
        KOR_MSG->issueWarning(
            "The design has no output pad (OPAD, BIPAD or UPAD): nothing observes "
            "its logic from outside, so trimming will remove all logic that no "
            "NOCLIP net keeps.\n");
    if (output_seen && !fast_seen)
        KOR_MSG->issueInfo(
            "All of the external outputs in this design are using slew rate limited output "
            "drivers. The delay on speed critical outputs can be dramatically reduced by "
            "designating them as fast outputs in the schematic.\n");
    // Zero says that the check ran, even if it issued errors; an unknown circuit tag gives 1.
    return 0;
}

void MA_LOGICAL_DRC_TASK::required_pin_drc(MM_FRAG* frag) {
    MM_MODEL* model = frag->get_model();
    if (!model)
        return;
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i) {
        MM_PIN* pin = frag->get_in_pin_by_count(i);
        const char* key = model->get_dangle_err_key(static_cast<unsigned short>(i));
        // A pin without a key may dangle. A key other than ERROR or WARN passes in silence as
        // well.
        if (!key || pin->get_sig())
            continue;
        if (std::strcmp(key, "ERROR") == 0)
            KOR_MSG->issueError(
                "%s pin of %s is not connected. %s is a required pin for this component.\n",
                pin->get_name(), frag->formatblk(1), pin->get_name());
        else if (std::strcmp(key, "WARN") == 0)
            KOR_MSG->issueWarning("%s pin of %s is not connected. ", pin->get_name(),
                                  frag->formatblk(1));
    }
}

void MA_LOGICAL_DRC_TASK::rom_drc(MM_FRAG* frag) {
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i) {
        MM_PIN* pin = frag->get_in_pin_by_count(i);
        MM_SIG* sig = pin->get_sig();
        // The missing signal must be ruled out first, since is_stuck_at_Z is called on the signal
        // itself.
        if (!sig)
            KOR_MSG->issueError(
                "Pin %s of %s is not connected. All input pins of a ROM must be connected.\n",
                pin->get_name(), frag->formatblk(1));
        else if (sig->is_stuck_at_Z())
            KOR_MSG->issueError("Pin %s of %s is floating. All input pins of a ROM must be "
                                "driven or marked as 'S'ave.\n",
                                pin->get_name(), frag->formatblk(1));
    }
}

void MA_LOGICAL_DRC_TASK::ipad_drc(MM_FRAG* frag) {
    MM_SIG* sig = frag->get_single_out_pin()->get_sig();
    // A signal that no pin reads counts as unconnected too, since the pad then feeds nothing.
    if (!sig || sig->get_num_load_pins() == 0)
        KOR_MSG->issueError("%s is unconnected.\n", frag->formatblk(1));
}

void MA_LOGICAL_DRC_TASK::opad_drc(MM_FRAG* frag) {
    MM_SIG* sig = frag->get_single_in_pin()->get_sig();
    // The mirror of the IPAD test: here the signal needs a driver, as the pad reads it.
    if (!sig || sig->get_num_drive_pins() == 0)
        KOR_MSG->issueError("%s is unconnected.\n", frag->formatblk(1));
}

void MA_LOGICAL_DRC_TASK::iopad_drc(MM_FRAG* frag) {
    // Each side is tested by itself, so a pad with neither signal gets two warnings. Loads and
    // drivers are not counted here, unlike for IPAD and OPAD.
    if (!frag->get_single_out_pin()->get_sig())
        KOR_MSG->issueWarning("%s is unconnected at output.\n", frag->formatblk(1));
    if (!frag->get_single_in_pin()->get_sig())
        KOR_MSG->issueWarning("%s is unconnected at input.\n", frag->formatblk(1));
}

// Correlation of a frag with the logical block it implements: its
// personality type, checked against the library model of that name.
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "port_msg.h"
#include "ut_str.h"

static const char KOR_UNIT[] = "basmmfragcorr";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmfragcorr_msg_init;

namespace {

// The frag's library pins must be the model's: same count, and at each
// position the same direction and the same name (ignoring case).
void check_lnm_pins(MM_FRAG* frag, const MM_MODEL* model) {
    unsigned short num = frag->get_num_lnm_pins();
    if (num != model->get_num_lnm_pins())
        KOR_MSG->issueFatal(2, "%s pin count mismatch.\n", frag->formatblk(0));
    for (unsigned short i = 0; i < num; ++i) {
        if (frag->get_lnm_pintype(i) != model->get_lnm_pintype(i))
            KOR_MSG->issueFatal(2, "%s pin type mismatch.\n", frag->formatblk(0));
        if (UT_STR::ICompare(frag->get_lnm_pinname(i), model->get_lnm_pinname(i)) != 0)
            KOR_MSG->issueFatal(2, "%s pin name mismatch.\n", frag->formatblk(0));
    }
}

} // namespace

void MM_FRAG::set_pm_type(const char* type) {
    nugget_->set_pm_type(type);
    if (is_lut() || is_phantom())
        return;
    const MM_MODEL* model = MM_MODEL::find_model(type);
    if (!model)
        return;
    check_lnm_pins(this, model);
    for (unsigned short i = 0; i < model->get_num_in(); ++i)
        if (model->no_toggle_in(i))
            if (MM_PIN* pin = get_in_pin_by_count(i))
                pin->set_no_toggle();
    for (unsigned short i = 0; i < model->get_num_out(); ++i)
        if (model->no_toggle_out(i))
            if (MM_PIN* pin = get_out_pin_by_count(i))
                pin->set_no_toggle();
}

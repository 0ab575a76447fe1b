// Phantom frags of user look-up-table maps.
#include "basmmlutmap.h"

#include "basmmtype.h"
#include "port_msg.h"
#include "vorform.h"

static const char KOR_UNIT[] = "basmmlutmap";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmlutmap_msg_init;

namespace {

const char* lutmap_nugget_type() {
    static const char* type = MM_TYPE_CACHE::find_create_type("LUTMAP");
    return type;
}

} // namespace

MM_LUTMAP_NUGGET::MM_LUTMAP_NUGGET(unsigned short n_in, unsigned short n_out)
    : MM_FRAG_NUGGET(0, 0), n_in_(n_in), n_out_(n_out) {}

MM_LUTMAP_NUGGET* MM_LUTMAP_NUGGET::cast(MM_FRAG_NUGGET* nugget) {
    if (!nugget || nugget->get_nugget_type() != lutmap_nugget_type())
        return nullptr;
    return static_cast<MM_LUTMAP_NUGGET*>(nugget);
}

const char* MM_LUTMAP_NUGGET::get_nugget_type() const { return lutmap_nugget_type(); }
const char* MM_LUTMAP_NUGGET::get_model_type() const { return get_nugget_type(); }

const char* MM_LUTMAP_NUGGET::get_known_in_pin_name(unsigned short i) const {
    return MM_TYPE_CACHE::find_create_type(vorform("I%d", i));
}

const char* MM_LUTMAP_NUGGET::get_known_out_pin_name(unsigned short i) const {
    return MM_TYPE_CACHE::find_create_type(vorform("O%d", i));
}

void MM_LUTMAP_NUGGET::simulate(MM_FRAG*) { KOR_MSG->issueFatal(2, "can't simulate a LUTMAP.\n"); }

signed char MM_LUTMAP_NUGGET::toggle_in_pin(unsigned short) {
    KOR_MSG->issueFatal(2, "can't toggle a LUTMAP.\n");
}

signed char MM_LUTMAP_NUGGET::toggle_out_pin(unsigned short) {
    KOR_MSG->issueFatal(2, "can't toggle a LUTMAP.\n");
}

// Replication of a look-up table: a copy on the same inputs takes over some of
// the loads of the original's output, and the two form one replica group.
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "basmmrep";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmrep_msg_init;

bool MM_CCT::can_replicate_lut(MM_FRAG* frag, unsigned short n, const char* name) const {
    if (!MM_LUT_NUGGET::cast(nugget_->get_nugget(frag)))
        return false;
    MM_SIG* sig = frag->get_single_out_pin()->get_sig();
    if (!sig || n > sig->get_num_load_pins())
        return false;
    return name && !find_sig_by_name(name) && !find_frag_by_name(name);
}

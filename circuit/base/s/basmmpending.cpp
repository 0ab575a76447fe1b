// The factory's replaceable operations that are not built yet: each one stops the run.
#include "basmmfactory.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "basmmpending";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmpending_msg_init;

[[noreturn]] static void not_built(const char* operation) {
    KOR_MSG->issueFatal(2, "%s is not built yet.\n", operation);
}

void MM_FACTORY::write_frag_info(MM_FRAG*, Qdm_Block*) {
    not_built("MM_FACTORY::write_frag_info");
}
void MM_FACTORY::write_frag_constraints(MM_FRAG*, Qdm_Block*) {
    not_built("MM_FACTORY::write_frag_constraints");
}
void MM_FACTORY::write_pin_constraints(MM_PIN*, Qdm_Pin*) {
    not_built("MM_FACTORY::write_pin_constraints");
}

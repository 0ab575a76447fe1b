// Operations of the modular design that are not built yet: the predicates stop the
// run on a module port net, and no network gets a module property.
#include "basmmlnm.h"
#include "basmmsig.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "basmmpending";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmpending_msg_init;

[[noreturn]] static void not_built(const char* operation) {
    KOR_MSG->issueFatal(2, "%s is not built yet.\n", operation);
}

signed char MM_SIG::only_active() const {
    not_built("MM_SIG::only_active");
}
signed char MM_SIG::only_unique_pim() const {
    not_built("MM_SIG::only_unique_pim");
}
void add_qmodule_porttype_prop(MM_SIG*, Qdm_Network*) {}
void add_inactive_port_net_prop(MM_SIG*, Qdm_Network*) {}
void add_physnet_module_name_prop(MM_SIG*, Qdh_PrimDesign*) {}

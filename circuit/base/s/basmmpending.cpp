// The factory's replaceable operations that are not built yet: each one stops the run.
#include "basmmfactory.h"
#include "basmmlnm.h"
#include "basmmsig.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "basmmpending";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmpending_msg_init;

[[noreturn]] static void not_built(const char* operation) {
    KOR_MSG->issueFatal(2, "%s is not built yet.\n", operation);
}

signed char MM_FACTORY::is_terminal(Qdh_PrimBlock*) {
    not_built("MM_FACTORY::is_terminal");
}
signed char MM_FACTORY::is_trash(Qdh_PrimBlock*) {
    not_built("MM_FACTORY::is_trash");
}
MM_FRAG* MM_FACTORY::create_frag(Qdh_PrimBlock*) {
    not_built("MM_FACTORY::create_frag");
}
void MM_FACTORY::read_frag_constraints(MM_CCT_NUGGET*, MM_FRAG*, Qdh_PrimBlock*) {
    not_built("MM_FACTORY::read_frag_constraints");
}
PC_CONSTRAINT* MM_FACTORY::create_frag_const_from_props(Qdh_PrimBlock*) {
    not_built("MM_FACTORY::create_frag_const_from_props");
}

// The module predicates and module properties of the physical view are not built
// yet: a module port net stops the run, and no network gets a module property.
signed char MM_SIG::only_active() const {
    not_built("MM_SIG::only_active");
}
signed char MM_SIG::only_unique_pim() const {
    not_built("MM_SIG::only_unique_pim");
}
void add_qmodule_porttype_prop(MM_SIG*, Qdm_Network*) {}
void add_inactive_port_net_prop(MM_SIG*, Qdm_Network*) {}
void add_physnet_module_name_prop(MM_SIG*, Qdh_PrimDesign*) {}

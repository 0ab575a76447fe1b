// Operations declared by their own units but not built yet: each one stops the run.
#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmcomplex.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmsig.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "basmmpending";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmpending_msg_init;

[[noreturn]] static void not_built(const char* operation) {
    KOR_MSG->issueFatal(2, "%s is not built yet.\n", operation);
}

signed char MM_SIG::has_pad_load() {
    not_built("MM_SIG::has_pad_load");
}
signed char MM_SIG::has_context_pseudo() {
    not_built("MM_SIG::has_context_pseudo");
}
signed char MM_SIG::only_active() {
    not_built("MM_SIG::only_active");
}
signed char MM_SIG::only_unique_pim() {
    not_built("MM_SIG::only_unique_pim");
}

signed char MM_ANNO::is_interior(MM_FRAG*) {
    not_built("MM_ANNO::is_interior");
}

// The factory's replaceable operations that the import and the export will use.
signed char MM_FACTORY::is_terminal(Qdh_PrimBlock*) {
    not_built("MM_FACTORY::is_terminal");
}
signed char MM_FACTORY::is_trash(Qdh_PrimBlock*) {
    not_built("MM_FACTORY::is_trash");
}
MM_FRAG* MM_FACTORY::create_frag(Qdh_PrimBlock*) {
    not_built("MM_FACTORY::create_frag");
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
void MM_FACTORY::read_frag_constraints(MM_CCT_NUGGET*, MM_FRAG*, Qdh_PrimBlock*) {
    not_built("MM_FACTORY::read_frag_constraints");
}
PC_CONSTRAINT* MM_FACTORY::create_frag_const_from_props(Qdh_PrimBlock*) {
    not_built("MM_FACTORY::create_frag_const_from_props");
}

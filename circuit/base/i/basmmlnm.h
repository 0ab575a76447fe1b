// Module properties of the physical view's networks, written as each one is made.
#pragma once

class MM_SIG;
class Qdh_PrimDesign;
class Qdm_Network;

void add_qmodule_porttype_prop(MM_SIG* sig, Qdm_Network* net);
void add_inactive_port_net_prop(MM_SIG* sig, Qdm_Network* net);
void add_physnet_module_name_prop(MM_SIG* sig, Qdh_PrimDesign* design);

// The physical export's modular-design steps: the module properties written into the
// physical view.
#pragma once

class MM_CCT;
class MM_SIG;
class Qdh_MapCorr;
class Qdh_PrimDesign;
class Qdm_Network;
class Qdm_View;

// Records whether the logical view has an active module and whether it is in the PIM
// phase (design state 3); without either, the module names and cell types are not written.
void read_module_state(Qdm_View* mapexp);

// For each new physical network of a signal, in this order.
void add_qmodule_porttype_prop(MM_SIG* sig, Qdm_Network* net);
void add_inactive_port_net_prop(MM_SIG* sig, Qdm_Network* net);
void add_physnet_module_name_prop(MM_SIG* sig, Qdh_PrimDesign* design);
// Once the physical blocks and trashcans exist.
void add_qmodule_celltype_props(Qdh_PrimDesign* design, Qdh_MapCorr* corr);
void constant_portnet_warning(MM_CCT* cct, Qdh_PrimDesign* design);

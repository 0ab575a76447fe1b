// The physical export: its driver (MM_CCT::write_qdm) with the view's top block, and its
// modular-design steps: the pseudo logic added to the circuit before the physical view is
// written, with the trim of protected signals that lost all their pins, and the module
// properties written into the physical view.
#pragma once

class MM_CCT;
class MM_CCT_NUGGET;
class MM_SIG;
class Qdh_MapCorr;
class Qdh_PrimBlock;
class Qdh_PrimDesign;
class Qdm_Block;
class Qdm_Network;
class Qdm_View;

// The physical view's top block: the logical top block's name and its pins, in order and
// with their directions, left unconnected.
Qdm_Block* create_fragcovered_root(Qdm_View* view, Qdh_PrimBlock* top);

// Records whether the logical view (null: none) has an active module and whether it is in
// the PIM phase (design state 3); without either, the module names and cell types are not
// written.
void read_module_state(Qdm_View* mapexp);

// Removes protected signals without pins (a port net of the active module stays), then
// gives the active module's port nets pseudo drivers, loads and tristate buffers, and
// moves their port timing references onto that pseudo logic.
void add_pseudo_logic(MM_CCT_NUGGET* nugget);

// For each new physical network of a signal, in this order.
void add_qmodule_porttype_prop(MM_SIG* sig, Qdm_Network* net);
void add_inactive_port_net_prop(MM_SIG* sig, Qdm_Network* net);
void add_physnet_module_name_prop(MM_SIG* sig, Qdh_PrimDesign* design);
// Once the physical blocks and trashcans exist.
void add_qmodule_celltype_props(Qdh_PrimDesign* design, Qdh_MapCorr* corr);
void constant_portnet_warning(MM_CCT* cct, Qdh_PrimDesign* design);

// The import's marks on the port nets of module top blocks.
#pragma once

class MM_CCT_NUGGET;
class Qdh_PrimBlock;

// Reads the module noclip switches; a switch present turns its kind of mark off for good.
void module_noclip_options();
bool is_inactive_module(Qdh_PrimBlock* block);
bool is_active_module(Qdh_PrimBlock* block);
bool is_pim_module(Qdh_PrimBlock* block);
// The active module's port nets get its tag as QMODULE_TAG.
void mark_module_port_nets(MM_CCT_NUGGET* nugget, Qdh_PrimBlock* block);
// The port nets of a module whose noclips apply become protected signals, marked on the
// logical network for a PIM or an inactive module.
void add_module_noclips(MM_CCT_NUGGET* nugget, Qdh_PrimBlock* block);

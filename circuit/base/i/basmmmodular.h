// Which side of a module boundary a logical block, a frag or a signal lies on, in a
// modular design: the active module, a physically implemented module (PIM), the
// context (the rest of the design), or pseudo logic (a frag made for the export
// that implements no logical block). Queries only; nothing here changes the circuit.
#pragma once

class MM_FRAG;
class MM_SIG;
class Qdm_Block;

// Native logical blocks, walking up through their parent blocks.
// The block or an ancestor is the active module's top block.
bool is_module(Qdm_Block* blk);
// The nearest PIM top block, the block itself first; null when none.
Qdm_Block* get_pimblk(Qdm_Block* blk);
// The nearest top block of the active module or of a PIM, the block itself first.
Qdm_Block* get_modblk(Qdm_Block* blk);

// The module block of the first logical block of the frag's annotation; null without
// one. With VOR_MAP_MODULE_PARANOID set, every block must share that module block.
Qdm_Block* get_modblk(MM_FRAG* frag);
// A tristate buffer: model type TBUF, TBUF_W1 or OBUFT in any case.
bool is_tristate(MM_FRAG* frag);

// Scans of a signal's pins, stopping at the first frag that decides.
bool has_module_tbuf(MM_SIG* sig);     // a driver: tristate, in the active module
bool has_module_driver(MM_SIG* sig);   // a driver: not tristate, in the active module
bool has_module_load(MM_SIG* sig);     // a load in the active module
bool has_context_tbuf(MM_SIG* sig);    // a driver: tristate, in the context
bool has_non_module_load(MM_SIG* sig); // a load in the context or in a PIM

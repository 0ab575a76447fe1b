// The frag factory: turns logical blocks into frags and moves constraints
// between the design database and the circuit model. Factories are registered
// by tag; a device module may derive its own and replace any virtual operation.
#pragma once

#include <cstdint>

#include "basmmtag.h"

class MM_CCT_NUGGET;
class MM_FRAG;
class MM_PIN;
class MM_SIG;
class PC_CONSTMGR;
class PC_CONSTRAINT;
class PC_DEVPKG;
class Qdh_PrimBlock;
class Qdh_PrimNetwork;
class Qdh_PrimPin;
class Qdm_Block;
class Qdm_Network;
class Qdm_Pin;
class Qdm_Property;

class MM_FACTORY : public MM_TAGGED {
public:
    // The first factory of the process reads the cell-model library.
    MM_FACTORY();
    MM_FACTORY(const MM_FACTORY&) = delete;
    MM_FACTORY& operator=(const MM_FACTORY&) = delete;
    // Leaves the registry; a factory that still carries circuits is fatal.
    ~MM_FACTORY() override;

    // ---- the operations a device factory may replace, in slot order
    virtual signed char is_terminal(Qdh_PrimBlock* blk);
    virtual signed char is_trash(Qdh_PrimBlock* blk);
    virtual MM_FRAG* create_frag(Qdh_PrimBlock* blk);
    virtual void write_frag_info(MM_FRAG* frag, Qdm_Block* blk);
    virtual void write_frag_constraints(MM_FRAG* frag, Qdm_Block* blk);
    virtual void write_pin_constraints(MM_PIN* pin, Qdm_Pin* qpin);
    virtual void read_sig_constraints(MM_CCT_NUGGET* nugget, MM_SIG* sig, Qdh_PrimNetwork* net);
    virtual void read_frag_constraints(MM_CCT_NUGGET* nugget, MM_FRAG* frag, Qdh_PrimBlock* blk);
    virtual void read_pin_constraints(MM_CCT_NUGGET* nugget, MM_PIN* pin, Qdh_PrimPin* qpin);
    // The pin lock that satisfies both, or null when they are incompatible.
    virtual const char* combine_pinlocks(const char* old_lock, const char* new_lock);
    virtual PC_CONSTRAINT* create_frag_const_from_props(Qdh_PrimBlock* blk);

    // Writers of the physical view that device factories keep: a pin's marks, and a
    // signal's constant value, priority and routing constraints.
    void write_pin_info(MM_PIN* pin, Qdm_Pin* qpin);
    void write_sig_info(MM_SIG* sig, Qdm_Network* net);
    void write_sig_constraints(MM_SIG* sig, Qdm_Network* net);

    // ---- block classification and frag creation, offered to device factories
    // TYPE names a user look-up-table map, an equation, an I/O latch.
    signed char is_lutmap(Qdh_PrimBlock* blk);
    signed char is_eqn(Qdh_PrimBlock* blk);
    signed char is_io_flop_latch(Qdh_PrimBlock* blk);
    // Each creator gives a new frag that belongs to no circuit, its pins
    // correlated with the logical pins; null when the block is not its kind or
    // a correlation was refused.
    MM_FRAG* create_prim_frag(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_aox(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_ibuf(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_obuf(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_obuft(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_clkbuf(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_buf(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_constant(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_pad(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_flop(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_latch(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_tbuf(Qdh_PrimBlock* blk);
    // No RAM is ever made.
    MM_FRAG* create_prim_ram(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_rom(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_pullup(Qdh_PrimBlock* blk);
    MM_FRAG* create_prim_pulldown(Qdh_PrimBlock* blk);
    // A look-up table of n inputs over a primitive: output with its output,
    // input i with its i-th data input.
    MM_FRAG* create_lut_frag(Qdh_PrimBlock* blk, unsigned short n, const char* eqn);
    MM_FRAG* create_lutmap_frag(Qdh_PrimBlock* blk);
    MM_FRAG* create_eqn_frag(Qdh_PrimBlock* blk);
    // Any other leaf or hard-macro block, as a cell of a model named by its
    // HMQFILE or by the block, made on first need.
    MM_FRAG* create_dumb_frag(Qdh_PrimBlock* blk);

    // Readers offered to device factories; the import calls none of them.
    void read_sig_info(MM_CCT_NUGGET* nugget, MM_SIG* sig, Qdh_PrimNetwork* net);
    void read_frag_info(MM_CCT_NUGGET* nugget, MM_FRAG* frag, Qdh_PrimBlock* blk);
    void read_pin_info(MM_CCT_NUGGET* nugget, MM_PIN* pin, Qdh_PrimPin* qpin);

    // ---- constraints from logical properties (basmmconst)
    // A new pack constraint from the block's own and inherited properties, or null;
    // simple gates take none but an area group unless allow_gates is set.
    PC_CONSTRAINT* make_const_from_props(Qdh_PrimBlock* blk, signed char allow_gates);
    // Gives a frag that has no pack constraint one holding only the location.
    void add_loc_constraint(MM_CCT_NUGGET* nugget, MM_FRAG* frag, const char* loc);
    // Whether the block's constraint properties are acceptable; builds nothing.
    signed char is_valid_constraint(Qdh_PrimBlock* blk);
    // The property on the nearest (lowest) or outermost (highest) block that holds
    // it, the block itself included, and its string value.
    Qdm_Property* get_lowest_prop(Qdh_PrimBlock* blk, const char* name);
    const char* get_lowest_string_prop(Qdh_PrimBlock* blk, const char* name);
    Qdm_Property* get_highest_prop(Qdh_PrimBlock* blk, const char* name);
    const char* get_highest_string_prop(Qdh_PrimBlock* blk, const char* name);
    // Whether the property may give the block a constraint (simple gates may not).
    signed char checkforgate(Qdh_PrimBlock* blk, const char* property);
    // Whether an unparsable location names a chip corner of an I/O component.
    signed char ioedgeloc(Qdh_PrimBlock* blk, const char* loc);

    static MM_FACTORY* find_factory_by_tag(std::int32_t tag);
    // False when VOR_MAP_NO_STUCK_AT was set at load: the export then writes no STUCK_AT.
    static signed char get_write_stuck_at();

    // Counts a circuit of this factory in or out.
    void link_cct(MM_CCT_NUGGET* nugget);
    void unlink_cct(MM_CCT_NUGGET* nugget);
    std::int32_t get_num_ccts() const { return num_ccts_; }

    void set_device_package(PC_DEVPKG* devpkg) { devpkg_ = devpkg; }
    PC_CONSTMGR* get_constraints_manager() const { return constmgr_; }
    // Holds the given manager, which stays the caller's; the factory's own manager, when
    // it is the one held so far, is destroyed.
    void set_constraints_manager(PC_CONSTMGR* constmgr);
    // The factory keeps copies of its own; null until set.
    void set_partname(const char* name);
    const char* get_partname() const { return partname_; }
    void set_family(const char* name);
    const char* get_family() const { return family_; }

private:
    std::int32_t num_ccts_ = 0;
    PC_DEVPKG* devpkg_ = nullptr;
    PC_CONSTMGR* constmgr_;
    // The held manager is the one the constructor made (the destructor frees it).
    bool owns_constmgr_ = true;
    char* partname_ = nullptr;
    char* family_ = nullptr;
};

// Whether a load of the signal is an IBUF.
signed char has_ibuf_load(MM_SIG* sig);

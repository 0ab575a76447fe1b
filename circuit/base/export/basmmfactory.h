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

    // Readers offered to device factories; the import calls none of them.
    void read_sig_info(MM_CCT_NUGGET* nugget, MM_SIG* sig, Qdh_PrimNetwork* net);
    void read_frag_info(MM_CCT_NUGGET* nugget, MM_FRAG* frag, Qdh_PrimBlock* blk);
    void read_pin_info(MM_CCT_NUGGET* nugget, MM_PIN* pin, Qdh_PrimPin* qpin);

    static MM_FACTORY* find_factory_by_tag(std::int32_t tag);
    // False when VOR_MAP_NO_STUCK_AT was set at load: the export then writes no STUCK_AT.
    static signed char get_write_stuck_at();

    // Counts a circuit of this factory in or out.
    void link_cct(MM_CCT_NUGGET* nugget);
    void unlink_cct(MM_CCT_NUGGET* nugget);
    std::int32_t get_num_ccts() const { return num_ccts_; }

    void set_device_package(PC_DEVPKG* devpkg) { devpkg_ = devpkg; }
    PC_CONSTMGR* get_constraints_manager() const { return constmgr_; }
    // Destroys the manager held so far and holds the given one, which stays the caller's.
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

// Implementation of a pin: interned name and lock, marks, pin references and
// timing references. Reached through the circuit proxy.
#pragma once

#include <cstdint>

#include "basmmtsref.h"

class MM_PINREF;
class MM_PINREF_LIST;
class MM_TOKEN_STREAM;
class PLIST_ITER;
class Qdm_Block;

class MM_PIN_NUGGET : public MM_TSREF_HOLDER {
public:
    MM_PIN_NUGGET(const char* name, signed char is_output);
    ~MM_PIN_NUGGET();

    const char* get_name() const { return name_; }
    void set_name(const char* name);
    const char* get_pinlock() const { return pinlock_; }
    // Interned; null clears the lock.
    void set_pinlock(const char* lock);

    signed char is_output() const { return is_output_; }
    signed char is_inverted() const { return inv_; }
    signed char is_redundant() const { return redundant_; }
    signed char is_vital() const { return vital_; }
    signed char is_never_Z() const { return never_Z_; }
    signed char is_never_0() const { return never_0_; }
    signed char is_never_1() const { return never_1_; }
    signed char no_toggle() const { return no_toggle_; }
    signed char no_push_bufinv() const { return no_push_bufinv_; }
    signed char no_collapse_lut() const { return no_collapse_lut_; }

    void toggle() { inv_ = !inv_; }
    void set_redundant(signed char on) { redundant_ = on != 0; }
    void set_vital(signed char on) { vital_ = on != 0; }
    void set_never_0(signed char on) { never_0_ = on != 0; }
    void set_never_1(signed char on) { never_1_ = on != 0; }
    void set_never_Z(signed char on) { never_Z_ = on != 0; }
    void set_no_toggle(signed char on) { no_toggle_ = on != 0; }
    void set_no_push_bufinv(signed char on) { no_push_bufinv_ = on != 0; }
    void set_no_collapse_lut(signed char on) { no_collapse_lut_ = on != 0; }

    void add_pinref(MM_PINREF* ref);
    void add_pinref(std::int32_t logblk_tag, unsigned short lndpin_idx, signed char phys_inv);
    // The reference goes back to the caller.
    void remove_pinref(MM_PINREF* ref);
    // Empties the list; the references have been handed to another pin.
    void remove_all_pinrefs();
    std::int32_t get_num_pinrefs() const;
    void push_pinref_iter(PLIST_ITER& it) const;
    void pop_pinref_iter(PLIST_ITER& it) const;
    MM_PINREF* get_first_pinref(PLIST_ITER& it) const;
    MM_PINREF* get_next_pinref(PLIST_ITER& it) const;
    MM_PINREF* get_single_pinref() const;
    // Hands every reference of this pin, in order, to `to`, which then owns them.
    void transfer_pinrefs(MM_PIN_NUGGET* to);
    // Gives other a copy of every reference of this pin.
    void replicate_pinrefs(MM_PIN_NUGGET* other);
    void toggle_phys_inv();
    // The first reference to pin idx of the logical block; null without one.
    MM_PINREF* find_pinref(const Qdm_Block* blk, unsigned short idx) const;
    // Retargets every reference to (from, from_idx); a pin without references is fatal.
    void modify_correlation(const Qdm_Block* from, unsigned short from_idx, const Qdm_Block* to,
                            unsigned short to_idx);

    // ---- circuit text dump
    // The reference block; nothing when the pin has no references.
    void write_pinrefs(MM_TOKEN_STREAM* ts) const;
    // Readers of a pin line after the signal and "INV"; input and output pins differ.
    void read_observe(MM_TOKEN_STREAM* ts);
    void read_control(MM_TOKEN_STREAM* ts);
    void read_constraints(MM_TOKEN_STREAM* ts);
    void read_pinrefs(MM_TOKEN_STREAM* ts);

    void set_cycle_start() { cycle_start_ = 1; }
    void unset_cycle_start() { cycle_start_ = 0; }
    signed char is_cycle_start() const { return cycle_start_; }

private:
    MM_PINREF_LIST* make_pinrefs();

    const char* name_;
    const char* pinlock_ = nullptr;
    MM_PINREF_LIST* pinrefs_ = nullptr;
    signed char cycle_start_ = 0;
    unsigned is_output_ : 1;
    unsigned inv_ : 1;
    unsigned redundant_ : 1;
    unsigned vital_ : 1;
    unsigned never_Z_ : 1;
    unsigned never_0_ : 1;
    unsigned never_1_ : 1;
    unsigned no_toggle_ : 1;
    unsigned no_push_bufinv_ : 1;
    unsigned no_collapse_lut_ : 1;
};

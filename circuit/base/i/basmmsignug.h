// Implementation of a signal: name record, phantom count, marks, links and
// timing references. Reached through the circuit proxy.
#pragma once

#include <cstdint>

#include "basmmtsref.h"

class MM_ANNO;
class MM_DLY;
class MM_TOKEN_STREAM;
class MM_XREF;
class Qdm_Signal;

class MM_SIG_NUGGET : public MM_TSREF_HOLDER {
public:
    explicit MM_SIG_NUGGET(MM_XREF* xref);

    MM_XREF* get_xref() const { return xref_; }
    void set_xref(MM_XREF* xref) { xref_ = xref; }
    const char* get_name() const;

    std::uint16_t get_num_phantom_connections() const { return num_phantoms_; }
    void add_phantom_connection() { ++num_phantoms_; }
    // Adds and removals have to pair up: the count is an unsigned 16-bit value, so a removal at 0
    // would wrap it to 65535.
    void remove_phantom_connection() { --num_phantoms_; }

    // A non-zero argument is stored as 1. The comparison matters because a one-bit field keeps
    // just the lowest bit: set_redundant(2) without it would store 0.
    void set_redundant(signed char on) { redundant_ = on != 0; }
    void set_never_0(signed char on) { never_0_ = on != 0; }
    void set_never_1(signed char on) { never_1_ = on != 0; }
    void set_never_Z(signed char on) { never_Z_ = on != 0; }
    // The mark fields are unsigned, so a set mark reads as 1; a signed one-bit field would read as
    // -1.
    signed char is_redundant() const { return redundant_; }
    signed char is_never_0() const { return never_0_; }
    signed char is_never_1() const { return never_1_; }
    signed char is_never_Z() const { return never_Z_; }
    // These setters take no argument, so they cannot take a mark back, unlike the four above.
    void set_no_clip() { no_clip_ = 1; }
    void set_no_merge() { no_merge_ = 1; }
    void set_no_trim() { no_trim_ = 1; }
    void set_no_constant_propagate() { no_constant_propagate_ = 1; }
    signed char no_clip() const { return no_clip_; }
    signed char no_merge() const { return no_merge_; }
    signed char no_trim() const { return no_trim_; }
    signed char no_constant_propagate() const { return no_constant_propagate_; }

    // Readers of the second line of a signal block.
    void read_observe(MM_TOKEN_STREAM* ts);
    void read_control(MM_TOKEN_STREAM* ts);
    void read_constraints(MM_TOKEN_STREAM* ts);

    // On the simulation's pulled list.
    signed char is_pulled() const { return pulled_; }
    // Sets the flag alone: whoever changes the pulled list has to keep the two in step.
    void set_pulled(signed char on) { pulled_ = on != 0; }
    // The simulation reported the signal's conflicting drivers, or a short on
    // it (once each is enough: every later simulation would find them again).
    bool is_conflict_reported() const { return conflict_reported_; }
    void set_conflict_reported() { conflict_reported_ = 1; }
    bool is_short_reported() const { return short_reported_; }
    void set_short_reported() { short_reported_ = 1; }

    // Plain links: the setters do not free the object they replace, and the class declares no
    // destructor that would delete the linked ones.
    MM_ANNO* get_anno() const { return anno_; }
    void set_anno(MM_ANNO* anno) { anno_ = anno; }
    Qdm_Signal* get_physsig() const { return physsig_; }
    void set_physsig(Qdm_Signal* physsig) { physsig_ = physsig; }
    MM_DLY* get_dly() const { return dly_; }
    void set_dly(MM_DLY* dly) { dly_ = dly; }
    std::int32_t get_idx() const { return idx_; }
    void set_idx(std::int32_t idx) { idx_ = idx; }

private:
    std::uint16_t num_phantoms_ = 0;
    MM_XREF* xref_;
    MM_ANNO* anno_ = nullptr;
    Qdm_Signal* physsig_ = nullptr;
    MM_DLY* dly_ = nullptr;
    // Stays -1 until set_idx is called.
    std::int32_t idx_ = -1;
    // These eight marks have no initialiser here, so the constructor must give each a value before
    // it is read; the last three fields start at 0 by themselves.
    unsigned redundant_ : 1;
    unsigned never_0_ : 1;
    unsigned never_1_ : 1;
    unsigned never_Z_ : 1;
    unsigned no_clip_ : 1;
    unsigned no_merge_ : 1;
    unsigned no_trim_ : 1;
    unsigned no_constant_propagate_ : 1;
    unsigned pulled_ : 1 = 0;
    unsigned conflict_reported_ : 1 = 0;
    unsigned short_reported_ : 1 = 0;
};

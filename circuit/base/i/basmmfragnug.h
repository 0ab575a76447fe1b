// The frag nugget: marks, links and the table of operations that each kind of
// frag (look-up table, rule-based cell, look-up-table-map phantom, complex)
// fills in. Reached through the circuit proxy.
#pragma once

#include <cstdint>

#include "basmmtsref.h"
#include "qdm/qdm.h"

class MM_ANNO;
class MM_BDD_FUNC;
class MM_FRAG;
class MM_MODEL;
class MM_PIN;
class MM_TOKEN_STREAM;
class MM_XREF;
class PC_CONSTRAINT;
class Qdh_PrimBlock;

class MM_FRAG_NUGGET : public MM_TSREF_HOLDER {
public:
    MM_FRAG_NUGGET(signed char drives_weak_0, signed char drives_weak_1);
    MM_FRAG_NUGGET(const MM_FRAG_NUGGET&) = delete;
    MM_FRAG_NUGGET& operator=(const MM_FRAG_NUGGET&) = delete;
    virtual ~MM_FRAG_NUGGET();

    // ---- what each kind fills in
    virtual const char* get_nugget_type() const = 0;
    virtual const char* get_model_type() const = 0;
    // The pins a frag of this kind is born with.
    virtual unsigned short get_num_known_in_pins() const;
    virtual unsigned short get_num_known_out_pins() const;
    virtual const char* get_known_in_pin_name(unsigned short i) const;
    virtual const char* get_known_out_pin_name(unsigned short i) const;
    virtual void simulate(MM_FRAG* frag);
    virtual signed char is_reduced(MM_FRAG* frag);
    // True when the kind absorbed the pin's inversion into its own function.
    virtual signed char toggle_in_pin(unsigned short i);
    virtual signed char toggle_out_pin(unsigned short i);
    virtual const char* get_config();
    virtual void set_config(const char* config);
    virtual void write(MM_TOKEN_STREAM* stream) = 0;
    // Library pin order: all known inputs, then all known outputs, unless a kind says otherwise.
    virtual unsigned short get_num_lnm_pins();
    virtual Qdm_Pin::PIN_DIRECTION get_lnm_pintype(unsigned short i);
    virtual const char* get_lnm_pinname(unsigned short i);
    virtual unsigned short get_in_pin_lnm_pinidx(unsigned short i);
    virtual unsigned short get_out_pin_lnm_pinidx(unsigned short i);
    // Whether a library pin may have both an input and an output pin (bidirectional or
    // untyped). A kind that overrides the library pin types must answer this too: a
    // signal's observability count trusts a "no" for as long as the frag's pins are connected.
    virtual signed char may_have_two_sided_pins();
    virtual MM_BDD_FUNC* get_equiv_func();
    virtual signed char can_boot_cycle();
    virtual signed char constant_stopper();
    virtual signed char funky_no_trim();
    virtual signed char can_swap_in_pins(unsigned short i, unsigned short j);
    virtual MM_MODEL* get_model();

    // ---- links
    MM_XREF* get_xref() const { return xref_; }
    // Replacing a record that still names a frag is fatal.
    void set_xref(MM_XREF* xref);
    // The personality type when set, else the model type.
    const char* get_pm_type() const;
    void set_pm_type(const char* type);
    MM_ANNO* get_anno() const { return anno_; }
    void set_anno(MM_ANNO* anno) { anno_ = anno; }
    void add_anno(MM_ANNO* anno);
    Qdh_PrimBlock* get_orig_blk() const { return orig_blk_; }
    void set_orig_blk(Qdh_PrimBlock* blk) { orig_blk_ = blk; }
    PC_CONSTRAINT* get_pack_constraint() { return pack_constraint_; }
    // Takes ownership.
    void set_pack_constraint(PC_CONSTRAINT* constraint);
    MM_PIN* get_bufinv_in_pin() const { return bufinv_in_pin_; }
    void set_bufinv_in_pin(MM_PIN* pin) { bufinv_in_pin_ = pin; }
    std::int32_t get_idx() const { return idx_; }
    void set_idx(std::int32_t idx) { idx_ = idx; }

    // ---- marks
    signed char is_buf_or_inv() const { return bufinv_in_pin_ != nullptr; }
    signed char is_inv() const { return inv_; }
    signed char is_buf() const { return is_buf_or_inv() && !inv_; }
    void set_inv(signed char on) { inv_ = on != 0; }
    void set_0(signed char on) { is_0_ = on != 0; }
    void set_1(signed char on) { is_1_ = on != 0; }
    signed char is_0() const { return is_0_; }
    signed char is_1() const { return is_1_; }
    signed char is_0_or_1() const { return is_0_ || is_1_; }
    void set_no_trim() { no_trim_ = 1; }
    void set_was_guided() { was_guided_ = 1; }
    void set_iob_in() { iob_in_ = 1; }
    void set_iob_out() { iob_out_ = 1; }
    void set_reconfig() { reconfig_ = 1; }
    void set_locked_pins() { locked_pins_ = 1; }
    signed char no_trim() const { return no_trim_; }
    signed char was_guided() const { return was_guided_; }
    signed char is_iob_in() const { return iob_in_; }
    signed char is_iob_out() const { return iob_out_; }
    signed char is_reconfig() const { return reconfig_; }
    signed char locked_pins() const { return locked_pins_; }
    signed char drives_weak_0() const { return drives_weak_0_; }
    signed char drives_weak_1() const { return drives_weak_1_; }

private:
    MM_XREF* xref_ = nullptr;
    const char* pm_type_ = nullptr;
    MM_PIN* bufinv_in_pin_ = nullptr;
    PC_CONSTRAINT* pack_constraint_ = nullptr;
    MM_ANNO* anno_ = nullptr;
    Qdh_PrimBlock* orig_blk_ = nullptr;
    std::int32_t idx_ = -1;
    unsigned no_trim_ : 1;
    unsigned was_guided_ : 1;
    unsigned iob_in_ : 1;
    unsigned iob_out_ : 1;
    unsigned drives_weak_0_ : 1;
    unsigned drives_weak_1_ : 1;
    unsigned is_0_ : 1;
    unsigned is_1_ : 1;
    unsigned inv_ : 1;
    unsigned reconfig_ : 1;
    unsigned locked_pins_ : 1;
    const char* config_ = nullptr;
};

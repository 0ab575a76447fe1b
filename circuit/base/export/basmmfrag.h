// A frag: one mapped cell of a circuit, with ordered input and output pins, over
// a nugget whose kind decides what the cell does. Only the circuit proxy makes
// and deletes frags.
#pragma once

#include <cstdint>

#include "basmmplist.h"
#include "basmmtag.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm.h"

class MM_ANNO;
class MM_CCT_PROXY;
class MM_FRAG_NUGGET;
class MM_MODEL;
class MM_PIN;
class MM_SIG;
class MM_TOKEN_STREAM;
class PC_CONSTRAINT;
class UT_STROBJ;

class MM_FRAG : public MM_TAGGED {
public:
    // ---- pins
    // Appends the pin to the output or input list, as it is.
    void add_pin(MM_PIN* pin);
    std::int32_t get_num_in_pins() const { return in_pins_.get_num_live(); }
    std::int32_t get_num_out_pins() const { return out_pins_.get_num_live(); }
    MM_PIN* get_in_pin_by_count(std::int32_t n) const;
    MM_PIN* get_out_pin_by_count(std::int32_t n) const;
    // First pin whose name matches without regard to case.
    MM_PIN* find_in_pin_by_name(const char* name) const;
    MM_PIN* find_out_pin_by_name(const char* name) const;
    MM_PIN* get_single_in_pin() const;
    MM_PIN* get_single_out_pin() const;
    MM_PIN* find_in_pin_connected_to_sig(MM_SIG* sig) const;
    MM_PIN* find_out_pin_connected_to_sig(MM_SIG* sig) const;
    signed char is_only_driver(MM_SIG* sig) const;
    signed char is_only_load(MM_SIG* sig) const;
    // Every output pin is always Z (false without outputs).
    signed char is_disabled() const;
    void assert_nugget(MM_FRAG_NUGGET* nugget) const;

    void push_in_pin_iter(PLIST_ITER& it) const { in_pins_.push_iter(it); }
    void pop_in_pin_iter(PLIST_ITER& it) const { in_pins_.pop_iter(it); }
    MM_PIN* get_first_in_pin(PLIST_ITER& it) const {
        return static_cast<MM_PIN*>(in_pins_.first(it));
    }
    MM_PIN* get_next_in_pin(PLIST_ITER& it) const {
        return static_cast<MM_PIN*>(in_pins_.next(it));
    }
    void push_out_pin_iter(PLIST_ITER& it) const { out_pins_.push_iter(it); }
    void pop_out_pin_iter(PLIST_ITER& it) const { out_pins_.pop_iter(it); }
    MM_PIN* get_first_out_pin(PLIST_ITER& it) const {
        return static_cast<MM_PIN*>(out_pins_.first(it));
    }
    MM_PIN* get_next_out_pin(PLIST_ITER& it) const {
        return static_cast<MM_PIN*>(out_pins_.next(it));
    }

    // ---- queries and marks of the nugget
    const char* get_name() const;
    MM_ANNO* get_anno() const;
    Qdh_PrimBlock* get_orig_blk() const;
    Qdh_PrimBlock* get_root_logblk();
    const char* get_pm_type() const;
    std::int32_t get_num_tsrefs() const;
    PC_CONSTRAINT* get_pack_constraint();
    void set_pack_constraint(PC_CONSTRAINT* constraint);
    signed char drives_weak_0() const;
    signed char drives_weak_1() const;
    signed char is_0() const;
    signed char is_1() const;
    signed char is_0_or_1() const;
    signed char is_buf() const;
    signed char is_inv() const;
    signed char is_buf_or_inv() const;
    MM_PIN* get_bufinv_in_pin() const;
    signed char is_reconfig() const;
    signed char was_guided() const;
    signed char no_trim() const;
    signed char is_iob_in() const;
    signed char is_iob_out() const;
    void set_reconfig();
    void set_was_guided();
    void set_no_trim();
    void set_iob_in();
    void set_iob_out();

    const char* get_nugget_type() const;
    const char* get_model_type() const;
    // The cell model of a rule frag; null for every other kind.
    MM_MODEL* get_model() const;
    const char* get_config();
    void set_config(const char* config);
    unsigned short get_num_lnm_pins();
    Qdm_Pin::PIN_DIRECTION get_lnm_pintype(unsigned short i);
    const char* get_lnm_pinname(unsigned short i);
    unsigned short get_in_pin_lnm_pinidx(unsigned short i);
    unsigned short get_out_pin_lnm_pinidx(unsigned short i);
    signed char may_have_two_sided_pins();
    signed char is_reduced();
    signed char can_boot_cycle();
    signed char funky_no_trim();
    // Appends the frag's Boolean function as an equation string; nothing without one.
    void write_equiv_func_string(UT_STROBJ* out);

    signed char is_lut() const;
    signed char is_phantom() const;
    signed char is_complex() const;

    // A look-up table's do-not-decompose mark; true for every other frag.
    signed char no_decompose_lut() const;
    // Marks a look-up table; other frags are left alone.
    void set_no_decompose_lut();
    // Whether a look-up table's function ignores input i; false for every other frag.
    signed char is_lut_var_redundant(unsigned short i) const;

    // Locked pins may not be swapped, rotated or re-ordered, nor buffers pushed across them.
    signed char locked_pins() const;
    void set_locked_pins();

    signed char can_packer_combine(MM_FRAG* other);
    signed char must_packer_combine(MM_FRAG* other);

    // ---- circuit text dump
    // The frag block: tag, name, marks, the nugget's block and the pin lines.
    void write(MM_TOKEN_STREAM* ts) const;
    // The block on standard output, after an empty line.
    void dump() const;

    // ---- services of the design-database bridge
    // Sets the personality type and checks the library pins against a model of that name.
    void set_pm_type(const char* type);

    // Pin correlation: ties a frag pin, before the frag is connected, to the
    // logical pin it implements, and takes over that pin's inversion. False
    // only when the inversion falls on a pin that may not toggle, or when the
    // logical pin asked for does not exist. Frag pins named are looked up among
    // the outputs first; the flag arguments are not used.
    signed char correlate_prim_pin(MM_PIN* pin, Qdh_PrimBlock* blk, unsigned short index);
    signed char correlate_prim_pin(const char* name, Qdh_PrimBlock* blk, unsigned short index,
                                   signed char flag);
    // With the block's n-th pin (from 0) of that primitive pin type.
    signed char correlate_prim_pin(const char* name, Qdh_PrimBlock* blk,
                                   Qdh_PrimPin::PRIMITIVE_TYPE type, unsigned short n,
                                   signed char flag);
    // A non-primitive block's pin is inverted by its INVERTED or inverted
    // property; invert asks for one more inversion.
    signed char correlate_nonprim_pin(MM_PIN* pin, Qdh_PrimBlock* blk, unsigned short index,
                                      signed char invert);
    // With the block's n-th pin (from 0) of that direction.
    signed char correlate_nonprim_pin(const char* name, Qdh_PrimBlock* blk,
                                      Qdm_Pin::PIN_DIRECTION dir, unsigned short n,
                                      signed char flag, signed char invert);
    // With the block's first pin named logical_name, ignoring case; dir is not used.
    signed char correlate_nonprim_pin_by_name(const char* name, Qdh_PrimBlock* blk,
                                              Qdm_Pin::PIN_DIRECTION dir, const char* logical_name,
                                              signed char flag, signed char invert);
    // Model frags only: every logical pin with the model pin of its name (a bus
    // pin D<3> with D3).
    signed char auto_correlate_pins(Qdh_PrimBlock* blk);
    // Model frags only: entries "<logical pin> <frag pin>", inputs then outputs.
    signed char correlate_nonprim_pins_from_list(Qdh_PrimBlock* blk, const char** inputs,
                                                 const char** outputs, long n_inputs,
                                                 long n_outputs);
    // Report text naming the frag's logical block; used at once, never freed.
    const char* formatblk(signed char with_global) const;
    signed char is_pad();
    signed char is_ipad();
    signed char is_opad();
    signed char is_bipad();
    signed char is_upad();
    signed char is_iopad();

    // Modular design, from the logical blocks of the annotation: a frag without one is
    // context; pseudo logic (an annotation without blocks) is neither module nor context,
    // and PIM logic is neither either. Blocks of the active module mixed with others are
    // fatal.
    signed char is_module() const;
    signed char is_context() const;
    signed char is_pseudo() const;
    // The PIM top block shared by every logical block; null when they differ, when one
    // lies in no PIM, and without blocks.
    Qdm_Block* get_pimblk() const;

private:
    friend class MM_CCT_PROXY;
    friend class MM_PIN;

    explicit MM_FRAG(MM_FRAG_NUGGET* nugget);
    ~MM_FRAG() override;

    MM_PIN* find_named_pin(const char* name) const;
    // Takes the logical pin's inversion over, or refuses it on a no-toggle pin.
    signed char take_inversion(MM_PIN* pin, Qdh_PrimBlock* blk, unsigned short index,
                               signed char inverted);

    // Position of the pin among the live pins of its list; -1 when absent.
    std::int32_t find_pin_idx(const MM_PIN* pin) const;

    PLIST in_pins_;
    PLIST out_pins_;
    MM_FRAG_NUGGET* nugget_;
};

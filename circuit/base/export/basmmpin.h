// A pin of a frag: its signal, and through its nugget its name, marks, pin
// references and timing references. Only the circuit proxy makes, connects and
// deletes pins.
#pragma once

#include <cstdint>

class MM_CCT_PROXY;
class MM_FRAG;
class MM_FRAG_NUGGET;
class MM_PIN_NUGGET;
class MM_PINREF;
class MM_SIG;
class MM_TOKEN_STREAM;
class PLIST_ITER;
class Qdm_Block;

class MM_PIN {
public:
    MM_PIN(const MM_PIN&) = delete;
    MM_PIN& operator=(const MM_PIN&) = delete;

    MM_SIG* get_sig() const { return sig_; }
    MM_FRAG* get_frag() const { return frag_; }
    const char* get_name() const;
    const char* get_pinlock() const;
    signed char is_output() const;
    signed char is_inverted() const;
    signed char is_redundant() const;
    signed char no_toggle() const;
    signed char no_push_bufinv() const;
    signed char no_collapse_lut() const;

    // Position among the live pins of the frag's input or output list.
    unsigned short get_idx() const;

    // Observability and control marks: only the holder of the frag's nugget may change them.
    void set_redundant(MM_FRAG_NUGGET* cap, signed char on);
    void set_vital(MM_FRAG_NUGGET* cap, signed char on);
    void set_never_0(MM_FRAG_NUGGET* cap, signed char on);
    void set_never_1(MM_FRAG_NUGGET* cap, signed char on);
    void set_never_Z(MM_FRAG_NUGGET* cap, signed char on);
    void set_no_toggle();
    void set_no_push_bufinv();
    void set_no_collapse_lut();

    signed char is_always_0() const;
    signed char is_always_1() const;
    signed char is_always_Z() const;
    signed char is_either_0_or_1() const;

    std::int32_t get_num_pinrefs() const;
    void push_pinref_iter(PLIST_ITER& it) const;
    void pop_pinref_iter(PLIST_ITER& it) const;
    MM_PINREF* get_first_pinref(PLIST_ITER& it) const;
    MM_PINREF* get_next_pinref(PLIST_ITER& it) const;
    MM_PINREF* get_single_pinref() const;
    // Whether one of the pin's references names pin idx of the logical block.
    bool is_correlated_to_logpin(const Qdm_Block* blk, unsigned short idx) const;
    std::int32_t get_num_tsrefs() const;

    // ---- circuit text dump
    // The pin line, then its reference block when it has references.
    void write(MM_TOKEN_STREAM* ts) const;
    // The pin line on standard output, after an empty line; not flushed.
    void dump() const;

    void set_cycle_start();
    void unset_cycle_start();
    signed char is_cycle_start() const;

private:
    friend class MM_CCT_PROXY;
    friend class MM_FRAG;

    MM_PIN(MM_FRAG* frag, const char* name, signed char is_output);
    // A pin still connected is fatal.
    ~MM_PIN();

    void connect(MM_SIG* sig);
    void disconnect();
    void link_to_sig(MM_SIG* sig);
    void unlink_from_sig();
    void check_capability(MM_FRAG_NUGGET* cap) const;

    MM_SIG* sig_ = nullptr;
    MM_FRAG* frag_;
    MM_PIN_NUGGET* nugget_;
};

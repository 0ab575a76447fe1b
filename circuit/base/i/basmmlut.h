// Look-up-table frags: the frag-nugget kind whose behaviour is one Boolean
// function of its inputs. Variable i of the function is the value of input pin
// i ("I<i>"); the one output pin is "OUT".
#pragma once

#include "basmmfragnug.h"

class MM_BDD_FUNC;
class MM_FRAG;
class MM_PIN;
class MM_TOKEN_STREAM;

class MM_LUT_NUGGET : public MM_FRAG_NUGGET {
public:
    // Reads the equation; fewer variables than n_in are padded with unused ones.
    MM_LUT_NUGGET(unsigned short n_in, const char* eqn);
    // Takes ownership of f.
    explicit MM_LUT_NUGGET(MM_BDD_FUNC* f);
    ~MM_LUT_NUGGET() override;

    const char* get_nugget_type() const override { return lut_nugget_type_; }
    const char* get_model_type() const override { return lut_nugget_type_; }
    unsigned short get_num_known_in_pins() const override;
    unsigned short get_num_known_out_pins() const override { return 1; }
    const char* get_known_in_pin_name(unsigned short i) const override;
    const char* get_known_out_pin_name(unsigned short i) const override;
    void simulate(MM_FRAG* frag) override;
    // Both absorb the inversion into the function.
    signed char toggle_in_pin(unsigned short i) override;
    signed char toggle_out_pin(unsigned short i) override;
    // "O=" and the packer form; valid until the next call or the nugget's end.
    const char* get_config() override;
    void set_config(const char* config) override;
    void write(MM_TOKEN_STREAM* stream) override;
    MM_BDD_FUNC* get_equiv_func() override { return func_; }
    signed char can_swap_in_pins(unsigned short i, unsigned short j) override;

    // The nugget as a look-up table, or null.
    static MM_LUT_NUGGET* cast(MM_FRAG_NUGGET* nugget);
    static MM_LUT_NUGGET* read(MM_TOKEN_STREAM* stream);

    MM_BDD_FUNC* get_func() const { return func_; }
    // The function edits behind adding, removing and swapping input pins; the
    // caller changes the pins to match.
    unsigned short add_in_pin();
    void remove_in_pin(unsigned short i);
    void swap_in_pins(unsigned short i, unsigned short j);
    signed char is_var_redundant(unsigned short i) const;
    // Whether the first n inputs form a bound set.
    signed char can_decompose(unsigned short n) const;
    // Splits off the bound function of the first n inputs as a new "DECOMP" look-up
    // table; this one keeps the rest, with the bound set's output on input 0.
    MM_LUT_NUGGET* decompose(unsigned short n);
    // On the destination: variable var becomes src's function (same variable count), which
    // src gives up for a constant 0 of its own.
    void collapse(unsigned short var, MM_LUT_NUGGET* src);
    // On the source: merges this function into dst over dst_frag's inputs, which already
    // read every signal src_frag's inputs read.
    void collapse(MM_FRAG* src_frag, MM_FRAG* dst_frag, MM_LUT_NUGGET* dst);
    // A "REP" look-up table over a copy of the function.
    MM_LUT_NUGGET* replicate();
    signed char no_decompose_lut() const { return no_decompose_lut_; }
    void set_no_decompose_lut() { no_decompose_lut_ = 1; }
    // Whether simulation substitutes constant inputs into the function for good (the
    // default). Off, it substitutes them into a copy only, which gives the same marks.
    static void set_fold_constants(signed char on) { fold_constants_ = on; }

private:
    struct SIM_INPUTS;
    static SIM_INPUTS& sim_scratch();
    bool merge_inputs_on_one_signal(SIM_INPUTS& in);
    static void intern_type();
    void simulate_locked(MM_FRAG* frag, MM_PIN* out);
    void reset_marks(MM_PIN* out);
    void set_floating(MM_FRAG* frag, MM_PIN* out);
    void set_all_redundant(MM_FRAG* frag, signed char on);

    static const char* lut_nugget_type_;
    static signed char fold_constants_;

    MM_BDD_FUNC* func_;
    signed char no_decompose_lut_ = 0;
    char* config_text_ = nullptr;
};

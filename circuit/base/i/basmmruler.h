// The nugget of a frag that is one cell of a library model: its pins are the
// model's, and it simulates by the model's rules.
#pragma once

#include "basmmfragnug.h"

class MM_IN_RULE;
class MM_MODEL;

class MM_RULE_NUGGET : public MM_FRAG_NUGGET {
public:
    explicit MM_RULE_NUGGET(MM_MODEL* model);
    ~MM_RULE_NUGGET() override;

    const char* get_nugget_type() const override;
    const char* get_model_type() const override;
    unsigned short get_num_known_in_pins() const override;
    unsigned short get_num_known_out_pins() const override;
    const char* get_known_in_pin_name(unsigned short i) const override;
    const char* get_known_out_pin_name(unsigned short i) const override;
    void simulate(MM_FRAG* frag) override;
    signed char is_reduced(MM_FRAG* frag) override;
    void write(MM_TOKEN_STREAM* stream) override;
    unsigned short get_num_lnm_pins() override;
    Qdm_Pin::PIN_DIRECTION get_lnm_pintype(unsigned short i) override;
    const char* get_lnm_pinname(unsigned short i) override;
    unsigned short get_in_pin_lnm_pinidx(unsigned short i) override;
    unsigned short get_out_pin_lnm_pinidx(unsigned short i) override;
    signed char may_have_two_sided_pins() override;
    MM_BDD_FUNC* get_equiv_func() override;
    signed char can_boot_cycle() override;
    signed char constant_stopper() override;
    signed char funky_no_trim() override;
    signed char can_swap_in_pins(unsigned short i, unsigned short j) override;
    MM_MODEL* get_model() override { return model_; }

    // The nugget of a "MM_RULE_FRAG(" block, whose model must be registered; null,
    // with nothing consumed, for another block.
    static MM_RULE_NUGGET* read(MM_TOKEN_STREAM* stream);

private:
    void apply_out_action(MM_FRAG* frag, const MM_IN_RULE* rule);
    void apply_bufinv(MM_FRAG* frag, const MM_IN_RULE* rule);
    void apply_boot_cycle(MM_FRAG* frag);
    void apply_in_actions(MM_FRAG* frag, const MM_IN_RULE* rule);

    MM_MODEL* model_;
};

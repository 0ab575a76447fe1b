// The nugget of a phantom frag that stands for a user look-up-table map: only
// input and output counts, no function; it refuses to be simulated or toggled.
#pragma once

#include "basmmfragnug.h"

class MM_LUTMAP_NUGGET : public MM_FRAG_NUGGET {
public:
    MM_LUTMAP_NUGGET(unsigned short n_in, unsigned short n_out);

    // The nugget itself when it is a look-up-table-map nugget, else null.
    static MM_LUTMAP_NUGGET* cast(MM_FRAG_NUGGET* nugget);
    // The nugget of a "MM_LUTMAP_FRAG(" block; null, with nothing consumed, for another block.
    static MM_LUTMAP_NUGGET* read(MM_TOKEN_STREAM* stream);

    const char* get_nugget_type() const override;
    const char* get_model_type() const override;
    unsigned short get_num_known_in_pins() const override { return n_in_; }
    unsigned short get_num_known_out_pins() const override { return n_out_; }
    const char* get_known_in_pin_name(unsigned short i) const override;
    const char* get_known_out_pin_name(unsigned short i) const override;
    void simulate(MM_FRAG* frag) override;
    signed char toggle_in_pin(unsigned short i) override;
    signed char toggle_out_pin(unsigned short i) override;
    void write(MM_TOKEN_STREAM* stream) override;

private:
    unsigned short n_in_;
    unsigned short n_out_;
};

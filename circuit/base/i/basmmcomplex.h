// Complex frags: the frag kind that owns an inner circuit. Frags of the circuit
// that holds the complex frag are pushed into the inner circuit, which grows
// boundary pins as needed, and popped out of it again.
#pragma once

#include "basmmfragnug.h"

class MM_CCT;
class MM_DOODLE_CCT;
class MM_FRAG;
class MM_TOKEN_STREAM;

class MM_COMPLEX_NUGGET : public MM_FRAG_NUGGET {
public:
    // Makes an empty inner circuit on ext's factory and logical design.
    explicit MM_COMPLEX_NUGGET(MM_CCT* ext);
    // Deletes the inner circuit.
    ~MM_COMPLEX_NUGGET() override;

    const char* get_nugget_type() const override;
    const char* get_model_type() const override;
    const char* get_known_in_pin_name(unsigned short i) const override;
    const char* get_known_out_pin_name(unsigned short i) const override;
    void simulate(MM_FRAG* frag) override;
    void write(MM_TOKEN_STREAM* stream) override;

    // The nugget itself when it is a complex nugget, else null.
    static MM_COMPLEX_NUGGET* cast(MM_FRAG_NUGGET* nugget);

    MM_CCT* get_int_cct() const { return int_cct_; }
    // Deletes the inner circuit and adopts the doodle circuit in its place.
    void replace_int_cct(MM_DOODLE_CCT* doodle);
    void assert_ext_cct(MM_CCT* cct) const;
    // The complex frag itself moved into another circuit (a push or a pop of an enclosing one).
    void set_ext_cct(MM_CCT* ext);

private:
    MM_CCT* int_cct_;
    MM_CCT* ext_cct_;
};

// Doodle circuits: scratch circuits without a factory, drawn by name frag by
// frag and signal by signal, or copied out of a complex frag, and then handed
// to a complex frag as its new body.
#pragma once

#include <cstdint>

#include "basmmcct.h"

class MM_FRAG;
class MM_PIN;
class MM_SIG;

class MM_DOODLE_CCT : public MM_CCT {
public:
    MM_DOODLE_CCT();
    ~MM_DOODLE_CCT() override;

    // The doodle circuit registered under the tag; null when there is none, and for an
    // ordinary circuit, which cannot stand in for a doodle circuit.
    static MM_DOODLE_CCT* find_doodle_by_tag(std::int32_t tag);

    // A frag of the named cell model under the name, taking the logical block of from
    // when from is given and has one.
    MM_FRAG* add_model_frag(const char* name, const char* model_type, MM_FRAG* from);
    MM_FRAG* add_lut_frag(const char* name, unsigned short num_in, const char* eqn);
    // The signal of that name, made when missing.
    MM_SIG* add_sig(const char* name);
    void connect(MM_PIN* pin, MM_SIG* sig, signed char invert);
    // Copies the complex frag's inner signals and frags, matching signals by name.
    void clone_frags_from_complex(MM_FRAG* complex);

    // Guarded forms of the circuit's removals: a null or foreign object is fatal.
    void remove_frag(MM_FRAG* frag);
    void remove_sig(MM_SIG* sig);
    void disconnect_pin(MM_PIN* pin);
};

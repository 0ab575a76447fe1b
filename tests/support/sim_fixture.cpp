/*
 * Builds frags around SIM_NUGGET and sets may-values on signals and pins. The circuit stores the
 * opposite sense, never-flags, so each may-value is negated on the way in.
 */
#include "sim_fixture.h"

#include "basmmsignug.h"
#include "sim_nugget.h"

void set_may(CctFixture& fx, MM_SIG* s, MAY may) {
    MM_SIG_NUGGET* n = fx.nug->get_nugget(s);
    n->set_never_0(!may.v0);
    n->set_never_1(!may.v1);
    n->set_never_Z(!may.z);
}

SIM_NUGGET* SimFixture::nugget_of(MM_FRAG* f) {
    // The cast is unchecked, so the frag must have been made by sim_frag, directly or through
    // driver or sink.
    return static_cast<SIM_NUGGET*>(nug->get_nugget(f));
}

MM_FRAG* SimFixture::sim_frag(const char* name, unsigned short n_in, unsigned short n_out,
                              SimMode mode, signed char weak0, signed char weak1) {
    auto* n = new SIM_NUGGET(n_in, n_out, weak0, weak1);
    n->mode = mode;
    MM_FRAG* f = nug->create_frag(n);
    name_frag(f, name);
    nug->add_frag(f);
    return f;
}

MM_FRAG* SimFixture::driver(const char* name, MAY may, signed char weak0, signed char weak1) {
    MM_FRAG* f = sim_frag(name, 0, 1, SimMode::Fixed, weak0, weak1);
    nugget_of(f)->fixed = may;
    return f;
}

// Writes the pin's flags directly; a later simulate of the frag overwrites them with what its mode
// gives.
void SimFixture::set_out(MM_FRAG* f, MAY may, int i) {
    MM_PIN* pin = out(f, i);
    pin->set_never_0(nug->get_nugget(f), !may.v0);
    pin->set_never_1(nug->get_nugget(f), !may.v1);
    pin->set_never_Z(nug->get_nugget(f), !may.z);
}

// A one-input buffer; for the name "k" its observed output signal is "k_o", so that name must be
// left free.
MM_FRAG* SimFixture::sink(const char* name, MM_SIG* s) {
    MM_FRAG* f = sim_frag(name, 1, 1, SimMode::Buf);
    connect(in(f, 0), s);
    MM_SIG* o = sig((std::string(name) + "_o").c_str());
    set_no_clip(o);
    connect(out(f, 0), o);
    return f;
}

void SimFixture::set_funky(MM_FRAG* f) {
    nugget_of(f)->funky = 1;
}

bool SimFixture::is_pulled(MM_SIG* s) {
    return nug->get_nugget(s)->is_pulled();
}

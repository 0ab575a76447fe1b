/*
 * Passes the ModelFixture calls on to the nuggets behind signals, pins and frags.
 */
#include "model_fixture.h"

#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"

void ModelFixture::set_value(MM_SIG* s, Val v) {
    MM_SIG_NUGGET* n = nug->get_nugget(s);
    // Z rules out both 0 and 1, V0 leaves only 0, and Any leaves 0 and 1 without Z.
    n->set_never_0(v == Val::Z || v == Val::V1);
    n->set_never_1(v == Val::Z || v == Val::V0);
    n->set_never_Z(v != Val::Z);
}

void ModelFixture::invert(MM_PIN* pin) {
    nug->get_nugget(pin)->toggle();
}

MM_FRAG_NUGGET* ModelFixture::fn(MM_FRAG* f) {
    return nug->get_nugget(f);
}

void ModelFixture::simulate(MM_FRAG* f) {
    fn(f)->simulate(f);
}

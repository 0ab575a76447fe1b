/*
 * Defines the LutCctFixture helpers that go through the circuit's nugget, where the table and
 * pin-reference data are reached.
 */
#include "lut_fixture.h"

#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpinnug.h"

MM_LUT_NUGGET* LutCctFixture::lut_of(MM_FRAG* f) {
    return MM_LUT_NUGGET::cast(nug->get_nugget(f));
}

void LutCctFixture::add_pinref(MM_PIN* p, unsigned tag, unsigned short idx, signed char inv) {
    nug->get_nugget(p)->add_pinref(static_cast<std::int32_t>(tag), idx, inv);
}

// Circuits of plain one-input, one-output cells for the circuit benchmarks.
#pragma once

#include <cstdint>
#include <string>

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmhash.h"
#include "basmmnug.h"
#include "basmmxref.h"
#include "test_nugget.h"

// Adds the i-th cell, named Fi, with one input I and one output O, to the circuit.
inline MM_FRAG* add_cell(MM_CCT_NUGGET* nug, std::int32_t i) {
    MM_FRAG* frag = nug->create_frag(new TEST_NUGGET("RULE", {"I"}, {"O"}));
    nug->set_frag_tag(frag, nug->get_frag_tag_hash()->get_next_tag());
    nug->get_nugget(frag)->set_xref(
        nug->get_xref_cache()->find_create_xref(("F" + std::to_string(i)).c_str()));
    nug->add_frag(frag);
    return frag;
}

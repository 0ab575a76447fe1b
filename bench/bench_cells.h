// Circuits of plain one-input, one-output cells for the circuit benchmarks.
#pragma once

#include <cstdint>
#include <string>

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmhash.h"
#include "basmmnug.h"
#include "basmmtype.h"
#include "basmmxref.h"

// A cell with one input I and one output O.
class CELL_NUGGET : public MM_FRAG_NUGGET {
public:
    CELL_NUGGET() : MM_FRAG_NUGGET(0, 0) {}
    const char* get_nugget_type() const override { return rule_; }
    const char* get_model_type() const override { return cell_; }
    unsigned short get_num_known_in_pins() const override { return 1; }
    unsigned short get_num_known_out_pins() const override { return 1; }
    const char* get_known_in_pin_name(unsigned short) const override { return "I"; }
    const char* get_known_out_pin_name(unsigned short) const override { return "O"; }
    void write(MM_TOKEN_STREAM*) override {}

private:
    const char* rule_ = MM_TYPE_CACHE::find_create_type("RULE");
    const char* cell_ = MM_TYPE_CACHE::find_create_type("CELL");
};

// Adds the i-th cell, named Fi, to the circuit.
inline MM_FRAG* add_cell(MM_CCT_NUGGET* nug, std::int32_t i) {
    MM_FRAG* frag = nug->create_frag(new CELL_NUGGET);
    nug->set_frag_tag(frag, nug->get_frag_tag_hash()->get_next_tag());
    nug->get_nugget(frag)->set_xref(
        nug->get_xref_cache()->find_create_xref(("F" + std::to_string(i)).c_str()));
    nug->add_frag(frag);
    return frag;
}

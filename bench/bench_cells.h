// Plain one-input, one-output cells for the circuit benchmarks: frags of the model
// CELL (input I, output O, no simulation rules), added to a doodle circuit or
// written as blocks of a circuit text dump.
#pragma once

#include <cstdint>
#include <string>

#include "basmmdoodle.h"
#include "basmmmodel.h"
#include "dump_text.h"

// Registers the model on first use.
inline void register_cell_model() {
    static MM_MODEL* cell = [] {
        auto* m = new MM_MODEL("CELL", 2, 0, 0);
        m->add_in_name("I", 0);
        m->add_out_name("O", 0);
        return m;
    }();
    (void)cell;
}

// Adds the i-th cell, named Fi, to the doodle circuit.
inline MM_FRAG* add_cell(MM_DOODLE_CCT* cct, std::int32_t i) {
    register_cell_model();
    return cct->add_model_frag(("F" + std::to_string(i)).c_str(), "CELL", nullptr);
}

// The dump block of the i-th cell under the tag, on the signals of the tags (0: none),
// its input marked as the marks say ("redundant", ...).
inline std::string cell_block(std::int32_t tag, std::int32_t i, std::int32_t in, std::int32_t out,
                              const std::string& in_marks = "") {
    register_cell_model();
    return mmm_text::frag(tag, "F" + std::to_string(i), "MM_RULE_FRAG( CELL )", {{"I", in}},
                          {{"O", out}}, in_marks);
}

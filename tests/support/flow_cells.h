// What the mapped-design checker knows of cells: Boolean functions read from
// their text (a look-up table's configuration "O=(I0*~I1)", an equation
// "((<0>*<1>)+!<2>)"), and the cell models of the library "mapfrags.qda" with
// their pins, dangle values, weak drives and input rules.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "flow_sim.h"
#include "qdm/qdm_property.h"

namespace flowcheck {

// Reads a function of num_inputs inputs: variables "I3" or "<3>", complements "~"
// or "!", constants "0" and "1", "*" (AND) over "@" (XOR) over "+" (OR), and
// parentheses. An error text for anything else, or a variable beyond num_inputs.
bool parse_function(const std::string& text, std::uint32_t num_inputs, Expr* expr,
                    std::string* error);

// An input rule of a model; a pattern that names another input ("=" or "!")
// keeps that input's index, and is decided per cell by the pins' nets.
struct ModelRule {
    enum Pattern : std::uint8_t { any, is0, is1, isZ, same, opposite };
    std::vector<Pattern> patterns;
    std::vector<std::uint16_t> shared;
    std::vector<Rule::Action> actions;
};

struct CellModel {
    std::string type;
    std::vector<std::string> inputs;  // in the model's order
    std::vector<std::string> outputs; // in the model's order
    std::vector<Value> dangle;        // per input: 0 or 1, else Z
    bool weak0 = false;
    bool weak1 = false;
    std::vector<ModelRule> rules;
    bool has_pad_pin = false; // a pin without direction or both ways

    // Some rule decides every output (a value, a buffer or an inverter).
    bool has_function() const;
    // Some rule lets an output float.
    bool can_float() const;
    Drive drive() const;
};

class CellLibrary {
public:
    // Reads the library; false with an error text.
    bool read(const std::string& path, std::string* error);
    // The model of a type, compared without regard to case; null when none.
    const CellModel* find(const std::string& type) const;

private:
    std::unordered_map<std::string, CellModel> models_;
};

// The library's file, looked up as the mapper looks it up; empty when none.
std::string find_cell_library();

std::string upper(std::string text);
// The property of that name when it is of that kind, else null.
const Qdm_Property* typed(const Qdm_PropertyHolder* holder, const char* name,
                          Qdm_Property::QDM_PROPERTY_TYPE type);

} // namespace flowcheck

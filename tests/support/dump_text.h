// Circuit text dumps written block by block and read straight into a circuit:
// how the netlist generators and the benchmarks build circuits through the
// circuit's public reader, without its nuggets.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "basmmcct.h"
#include "basmmtoken.h"

namespace mmm_text {

// A pin line: the pin's name and its signal's tag (0: unconnected).
using Pin = std::pair<std::string, std::int32_t>;

// A signal block: values are the ones it may take ("01", "0", "1", ...).
inline std::string sig(std::int32_t tag, const std::string& name, const char* values,
                       bool no_clip) {
    std::string t = "MM_SIG( " + std::to_string(tag) + " " + name + " \n    ";
    t += std::string(values) + " " + (no_clip ? "no_clip \n" : "\n");
    return t + "    MM_DRIVE_PINS( \n    ) \n    MM_LOAD_PINS( \n    ) \n) \n";
}

// A frag block of the given kind block ("MM_LUT_FRAG( LUT 2 (<0>*<1>) )",
// "MM_RULE_FRAG( FDCE )", ...); output pins may take 0 and 1, input pins carry
// the marks given ("redundant", ...).
inline std::string frag(std::int32_t tag, const std::string& name, const std::string& kind,
                        const std::vector<Pin>& ins, const std::vector<Pin>& outs,
                        const std::string& in_marks = "") {
    auto pin = [](const Pin& p, const std::string& marks) {
        const std::string sig = p.second ? std::to_string(p.second) : "no_sig";
        return "        " + p.first + " " + sig + marks + " \n";
    };
    std::string t = "MM_FRAG( " + std::to_string(tag) + " " + name + " \n    " + kind + " \n";
    t += "    MM_IN_PINS( \n";
    for (const Pin& p : ins)
        t += pin(p, in_marks.empty() ? in_marks : " " + in_marks);
    t += "    ) \n    MM_OUT_PINS( \n";
    for (const Pin& p : outs)
        t += pin(p, " 01");
    return t + "    ) \n) \n";
}

inline std::string lut_kind(std::size_t num_in, const std::string& eqn) {
    return "MM_LUT_FRAG( LUT " + std::to_string(num_in) + " " + eqn + " )";
}

// The whole dump from its sections (each a run of blocks); no phantom section
// when phantoms is empty, annos the blocks of the annotation list.
inline std::string cct(const std::string& sigs, const std::string& frags,
                       const std::string& phantoms = "", const std::string& annos = "") {
    std::string t = "MM_CCT( \nMM_CCT_SIGS( \n" + sigs + ") \nMM_CCT_FRAGS( \n" + frags + ") \n";
    if (!phantoms.empty())
        t += "MM_CCT_PHANTOMS( \n" + phantoms + ") \n";
    return t + "MM_ANNO_LIST( \n" + annos + ") \n) \n";
}

// Reads the dump into the (empty) circuit.
inline void read(MM_CCT* cct, const std::string& text) {
    cct->read_mmm(new MM_TOKEN_STREAM(text.c_str()), static_cast<Qdh_PrimDesign*>(nullptr));
}

} // namespace mmm_text

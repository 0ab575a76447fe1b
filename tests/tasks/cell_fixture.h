// Circuits of LUTs between cells of library models (input and output buffers,
// flip-flops): the LUT builder of the cover fixture, with cells whose model
// the test names.
#pragma once

#include <string>
#include <vector>

#include "basmmmodel.h"
#include "cover_fixture.h"
#include "model_fixture.h"

struct CellCctFixture : CoverFixture {
    // The model of that type, made with the pin names on first use.
    static MM_MODEL* model(const char* type, std::vector<std::string> ins = {"I"},
                           std::vector<std::string> outs = {"O"}) {
        MM_MODEL* m = MM_MODEL::find_model(type);
        return m ? m : make_model(type, std::move(ins), std::move(outs));
    }
    // A cell of the model with its inputs and outputs, in the model's order,
    // connected to the signals (null leaves a pin unconnected).
    MM_FRAG* cell_of(const char* name, MM_MODEL* m, std::vector<MM_SIG*> ins,
                     std::vector<MM_SIG*> outs = {}) {
        MM_FRAG* f = model_frag(name, m);
        for (std::size_t i = 0; i < ins.size(); ++i)
            if (ins[i])
                connect(in(f, static_cast<int>(i)), ins[i]);
        for (std::size_t i = 0; i < outs.size(); ++i)
            if (outs[i])
                connect(out(f, static_cast<int>(i)), outs[i]);
        return f;
    }
    // An input buffer from a new undriven signal onto a new signal `name`.
    MM_SIG* ibuf(const char* name) {
        MM_SIG* s = sig(name);
        cell_of(("ib_" + std::string(name)).c_str(), model("IBUF"),
                {sig(("pad_" + std::string(name)).c_str())}, {s});
        return s;
    }
    // An output buffer reading the signal.
    MM_FRAG* obuf(MM_SIG* s) {
        return cell_of(("ob_" + std::string(s->get_name())).c_str(), model("OBUF"), {s}, {});
    }
};

// Frags of library models and phantoms on a circuit, and signals with values.
#pragma once

#include "basmmmodel.h"
#include "basmmrule.h"
#include "cct_fixture.h"

// The values a signal may carry, as simulation leaves them.
enum class Val { Z, V0, V1, Any };

struct ModelFixture : CctFixture {
    MM_FRAG* cell(const char* name, MM_MODEL* model) { return model_frag(name, model); }
    MM_SIG* valued(const char* name, Val v) {
        MM_SIG* s = sig(name);
        set_value(s, v);
        return s;
    }
    void set_value(MM_SIG* s, Val v);
    void invert(MM_PIN* pin);
    MM_FRAG_NUGGET* fn(MM_FRAG* f);
    void simulate(MM_FRAG* f);
};

// A model built in library order from its pin names: inputs, then outputs.
inline MM_MODEL* make_model(const char* type, std::vector<std::string> ins,
                            std::vector<std::string> outs, std::vector<std::string> in_rules = {}) {
    auto* m = new MM_MODEL(type, static_cast<unsigned short>(ins.size() + outs.size()), 0, 0);
    for (const std::string& name : ins)
        m->add_in_name(name.c_str(), 0);
    for (const std::string& name : outs)
        m->add_out_name(name.c_str(), 0);
    for (const std::string& text : in_rules) {
        auto* r = new MM_IN_RULE(m);
        r->read(text.c_str());
        m->add_in_rule(r);
    }
    return m;
}

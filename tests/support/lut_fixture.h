// Circuits of look-up tables for the restructuring tests: primary inputs
// driven by frags that may give 0 or 1, tables built from equation strings on
// named signals, and observed outputs.
#pragma once

#include <string>
#include <vector>

#include "basmmbdd.h"
#include "basmmpinref.h"
#include "basmmwalk.h"
#include "lut_eval.h"
#include "sim_fixture.h"

class MM_LUT_NUGGET;

struct LutCctFixture : SimFixture {
    // A signal driven by a frag that may put 0 or 1 on it.
    MM_SIG* input(const char* name) {
        MM_SIG* s = sig(name);
        connect(out(driver((std::string("drv_") + name).c_str(), MAY{})), s);
        return s;
    }
    // The signal of that name, made when missing.
    MM_SIG* net(const std::string& name) {
        MM_SIG* s = cct->find_sig_by_name(name.c_str());
        return s ? s : sig(name.c_str());
    }
    // A table over the equation with one input per entry of `ins` (signal names,
    // "" for an unconnected input), driving the signal `out_sig` ("" for none).
    MM_FRAG* lut(const char* name, const char* eqn, std::vector<std::string> ins,
                 const std::string& out_sig = "") {
        MM_FRAG* f = lut_frag(name, static_cast<unsigned short>(ins.size()), eqn);
        for (std::size_t i = 0; i < ins.size(); ++i)
            if (!ins[i].empty())
                connect(in(f, static_cast<int>(i)), net(ins[i]));
        if (!out_sig.empty())
            connect(out(f), net(out_sig));
        return f;
    }
    // Marks the signal no_clip, so that whatever drives it is observed.
    void observe(const char* name) { set_no_clip(net(name)); }

    MM_LUT_NUGGET* lut_of(MM_FRAG* f);
    // Whether the table computes the equation over its inputs.
    bool computes(MM_FRAG* f, const char* eqn) {
        MM_BDD_FUNC* g = MM_BDD_FUNC::read_from_name(eqn);
        MM_BDD_FUNC* mine = get_lut_func(f);
        if (g->get_num_vars() < mine->get_num_vars())
            g->expand_vars(mine->get_num_vars());
        const bool same = g->get_num_vars() == mine->get_num_vars() && mine->is_equivalent(g);
        delete g;
        return same;
    }
    // "name:signal" for every input, "-" for an unconnected one.
    static std::string inputs(MM_FRAG* f) {
        std::string t;
        for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i) {
            MM_PIN* p = f->get_in_pin_by_count(i);
            t += std::string(i ? " " : "") + p->get_name() + ":" +
                 (p->get_sig() ? p->get_sig()->get_name() : "-");
        }
        return t;
    }
    // "tag.index" for every pin reference, "~" before a physically inverted one.
    static std::string pinrefs(MM_PIN* p) {
        std::string t;
        for (MM_PINREF* r : mm_pinrefs(p))
            t += std::string(t.empty() ? "" : " ") + (r->is_phys_inv() ? "~" : "") +
                 std::to_string(r->get_logblk_tag()) + "." + std::to_string(r->get_lndpin_idx());
        return t;
    }
    void add_pinref(MM_PIN* p, unsigned tag, unsigned short idx, signed char inv = 0);

    std::map<std::string, std::string> tables() {
        return lut_eval::eval_cct(cct, lut_eval::free_sig_names(cct));
    }
};

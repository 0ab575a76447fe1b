// Cover fixtures: LUT circuits built through the circuit API, and texts of what
// the cover decided (kept solutions, sub-circuits, cut lists).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "basmalutmp.h"
#include "basmmwalk.h"
#include "cct_fixture.h"
#include "cover_netlist.h"

struct CoverFixture : CctFixture {
    // A primary input: a signal nothing drives.
    MM_SIG* input(const char* name) { return sig(name); }

    // A LUT on the inputs driving a new signal `name`; the default function is the
    // XOR of every input, so that it depends on all of them.
    MM_SIG* lut(const char* name, std::vector<MM_SIG*> ins, std::string eqn = "") {
        return lut_onto(sig(name), ins, eqn);
    }
    // The same, driving a signal made before (to close a loop).
    MM_SIG* lut_onto(MM_SIG* s, std::vector<MM_SIG*> ins, std::string eqn = "") {
        if (eqn.empty())
            eqn = xor_of(ins.size());
        MM_FRAG* f = lut_frag(("L" + std::string(s->get_name())).c_str(),
                              static_cast<unsigned short>(ins.size()), eqn.c_str());
        for (std::size_t i = 0; i < ins.size(); ++i)
            if (ins[i])
                connect(in(f, static_cast<int>(i)), ins[i]);
        connect(out(f), s);
        return s;
    }
    // A frag that is not a LUT (a flip-flop, say) reading the signals.
    MM_FRAG* cell(const char* name, std::vector<MM_SIG*> ins) {
        std::vector<std::string> pins;
        for (std::size_t i = 0; i < ins.size(); ++i)
            pins.push_back("D" + std::to_string(i));
        MM_FRAG* f = frag(name, pins, {"Q"});
        for (std::size_t i = 0; i < ins.size(); ++i)
            connect(in(f, static_cast<int>(i)), ins[i]);
        return f;
    }
    MM_FRAG* driver(MM_SIG* s) { return s->get_single_drive_pin()->get_frag(); }
    MM_SIG* named(const char* name) { return cct->find_sig_by_name(name); }

    static std::string xor_of(std::size_t n) {
        std::string e = "<0>";
        for (std::size_t i = 1; i < n; ++i)
            e = "(" + e + "@<" + std::to_string(i) + ">)";
        return e;
    }
};

inline std::string names(const DARRAY_MMSIGPTR& sigs) {
    std::string t;
    for (std::int32_t i = 0; i < sigs.get_count(); ++i)
        t += (i ? " " : "") + std::string(sigs.get(i)->get_name());
    return t;
}

// "leaves/interiors" of a cut, names separated by blanks.
inline std::string cut_text(const MA_CUT* c) {
    std::string t;
    for (std::int32_t i = 0; i < c->get_num_leafsigs(); ++i)
        t += (i ? " " : "") + std::string(c->get_leafsig(i)->get_name());
    t += "/";
    for (std::int32_t i = 0; i < c->get_num_interiorsigs(); ++i)
        t += (i ? " " : "") + std::string(c->get_interiorsig(i)->get_name());
    return t;
}

inline std::vector<std::string> cutlist_text(const DARRAY_CUTPTR* list) {
    std::vector<std::string> t;
    for (std::int32_t i = 0; list && i < list->get_count(); ++i)
        t.push_back(cut_text(list->get(i)));
    return t;
}

// The cover of a circuit up to its kept solutions, which it lists in cover order as
// "root: leaves/interiors".
struct CoverPlan {
    MA_LUT_DYNAM dynam;
    DARRAY_MMSIGPTR* cover_list = nullptr;

    CoverPlan(MM_CCT* cct, unsigned short k, const char* mode = "area", unsigned short fg = 0)
        : dynam(cct, MA_COVER_SETTINGS{k, fg, mode}) {
        cover_list = dynam.select_cover();
    }
    ~CoverPlan() { delete cover_list; }

    std::vector<std::string> kept() const {
        std::vector<std::string> t;
        for (std::int32_t i = 0; i < cover_list->get_count(); ++i) {
            MM_SIG* s = cover_list->get(i);
            if (MA_LUT_SOL* sol = dynam.get_keepsol(s))
                t.push_back(std::string(s->get_name()) + ": " + cut_text(sol));
        }
        return t;
    }
    MA_LUT_SOL* kept(MM_SIG* s) const { return dynam.get_keepsol(s); }
};

// Every signal's values over all assignments of the circuit's inputs (at most 12
// of them, numbered in name order, so that the numbering survives a cover).
inline std::unordered_map<std::string, LutSim::Words> exhaustive_values(MM_CCT* cct) {
    std::vector<std::string> inputs;
    for (MM_SIG* s : mm_sigs(cct))
        if (!LutSim::lut_driver(s))
            inputs.push_back(s->get_name());
    std::sort(inputs.begin(), inputs.end());
    EXPECT_LE(inputs.size(), 12u);
    const auto words =
        static_cast<std::int32_t>(std::max<std::size_t>(1, (1u << inputs.size()) / 64));
    LutSim sim(cct, words, [&](const std::string& name, std::int32_t w) {
        const auto at = std::find(inputs.begin(), inputs.end(), name) - inputs.begin();
        return LutSim::exhaustive_word(static_cast<std::int32_t>(at), w);
    });
    return sim.values();
}

// Names of the signals still in the circuit whose values differ from before.
inline std::vector<std::string>
changed_sigs(const std::unordered_map<std::string, LutSim::Words>& before, MM_CCT* cct) {
    std::vector<std::string> changed;
    for (const auto& [name, words] : exhaustive_values(cct))
        if (before.count(name) && before.at(name) != words)
            changed.push_back(name);
    std::sort(changed.begin(), changed.end());
    return changed;
}

// Input counts of the circuit's LUTs, in frag order.
inline std::vector<std::int32_t> lut_widths(MM_CCT* cct) {
    std::vector<std::int32_t> widths;
    for (MM_FRAG* f : mm_frags(cct))
        if (f->is_lut())
            widths.push_back(f->get_num_in_pins());
    return widths;
}

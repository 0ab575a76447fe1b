// Seeded netlists of 2-input gates and inverters as look-up tables (ripple-carry
// adders, array multipliers, random logic), written as circuit text dumps or built
// straight into a circuit, with the evaluator that checks them (lut_sim.h). Shared
// by the cover benchmark and the cover tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "basmmbdd.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmhash.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmxref.h"
#include "lut_sim.h"
#include "ut_strobj.h"

struct GenGate {
    std::vector<std::int32_t> ins; // signal indices
    std::string eqn;               // over <0>, <1>
};

// Signals 0 .. num_inputs-1 are primary inputs (some of them constants); gate g
// drives signal num_inputs + g. Primary inputs and outputs are no_clip.
struct GenNetlist {
    std::string kind;
    std::int32_t num_inputs = 0;
    std::vector<signed char> constant; // per input: -1 none, else its value
    std::vector<GenGate> gates;
    std::vector<std::int32_t> outputs;

    std::int32_t num_sigs() const { return num_inputs + static_cast<std::int32_t>(gates.size()); }
    static std::string sig_name(std::int32_t s) { return "s" + std::to_string(s); }
    std::int32_t add_input(signed char value = -1) {
        constant.push_back(value);
        return num_inputs++;
    }
    std::int32_t add_gate(std::vector<std::int32_t> ins, std::string eqn) {
        gates.push_back({std::move(ins), std::move(eqn)});
        return num_sigs() - 1;
    }
};

namespace gen_detail {

inline const char* const and2 = "(<0>*<1>)";
inline const char* const or2 = "(<0>+<1>)";
inline const char* const xor2 = "(<0>@<1>)";

// Sum and carry of x + y (+ c when c >= 0), as five gates (two without c).
inline std::pair<std::int32_t, std::int32_t> add_bits(GenNetlist& n, std::int32_t x, std::int32_t y,
                                                      std::int32_t c) {
    const std::int32_t p = n.add_gate({x, y}, xor2);
    const std::int32_t g = n.add_gate({x, y}, and2);
    if (c < 0)
        return {p, g};
    const std::int32_t s = n.add_gate({p, c}, xor2);
    const std::int32_t t = n.add_gate({p, c}, and2);
    return {s, n.add_gate({g, t}, or2)};
}

} // namespace gen_detail

// A ripple-carry adder of two width-bit words and a carry in: 5 gates a bit.
inline GenNetlist gen_adder(std::int32_t width) {
    GenNetlist n;
    n.kind = "adder";
    std::vector<std::int32_t> a, b;
    for (std::int32_t i = 0; i < width; ++i) {
        a.push_back(n.add_input());
        b.push_back(n.add_input());
    }
    std::int32_t carry = n.add_input();
    for (std::int32_t i = 0; i < width; ++i) {
        auto [sum, next] = gen_detail::add_bits(n, a[i], b[i], carry);
        n.outputs.push_back(sum);
        carry = next;
    }
    n.outputs.push_back(carry);
    return n;
}

// An size x size array multiplier: partial products, then one ripple row per
// multiplier bit; about 6 size^2 gates.
inline GenNetlist gen_multiplier(std::int32_t size) {
    GenNetlist n;
    n.kind = "multiplier";
    std::vector<std::int32_t> a, b;
    for (std::int32_t i = 0; i < size; ++i) {
        a.push_back(n.add_input());
        b.push_back(n.add_input());
    }
    std::vector<std::int32_t> acc(static_cast<std::size_t>(2 * size), -1);
    for (std::int32_t j = 0; j < size; ++j) {
        std::int32_t carry = -1;
        for (std::int32_t i = 0; i < size; ++i) {
            const std::int32_t pp = n.add_gate({a[i], b[j]}, gen_detail::and2);
            std::int32_t& bit = acc[static_cast<std::size_t>(i + j)];
            if (bit < 0 && carry < 0) {
                bit = pp;
                continue;
            }
            std::int32_t other = bit < 0 ? carry : bit;
            std::int32_t third = bit < 0 ? -1 : carry;
            auto [sum, next] = gen_detail::add_bits(n, pp, other, third);
            bit = sum;
            carry = next;
        }
        acc[static_cast<std::size_t>(j + size)] = carry;
    }
    for (std::int32_t bit : acc)
        if (bit >= 0)
            n.outputs.push_back(bit);
    return n;
}

// The equation string of the function of n variables whose truth table is init.
inline std::string gen_init_eqn(std::uint32_t init, unsigned short n) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", init);
    MM_BDD_FUNC* f = MM_BDD_FUNC::read_from_init(hex, n);
    UT_STROBJ text;
    f->write_to_string(&text);
    delete f;
    return text.get_text();
}

// Random logic: each gate reads one or two signals from the last `window` ones,
// with a random non-trivial function; a few inputs are constants. Gates without
// loads and a few others are outputs. With max_inputs above 2, a gate reads 1 to
// max_inputs (at most 5) distinct signals with a random truth table instead.
inline GenNetlist gen_random(std::int32_t num_gates, std::uint64_t seed, std::int32_t window = 48,
                             std::int32_t num_inputs = 0, std::int32_t max_inputs = 2) {
    static const char* const funcs[] = {"(<0>*<1>)",  "(<0>+<1>)",  "(<0>@<1>)",  "(!<0>*<1>)",
                                        "(<0>*!<1>)", "!(<0>*<1>)", "!(<0>+<1>)", "(!<0>+<1>)",
                                        "!(<0>@<1>)", "(!<0>*!<1>)"};
    std::mt19937_64 rng(seed);
    auto pick = [&rng](std::int32_t n) {
        return static_cast<std::int32_t>(rng() % static_cast<std::uint64_t>(n));
    };
    GenNetlist n;
    n.kind = "random";
    if (num_inputs == 0)
        num_inputs = std::max<std::int32_t>(8, num_gates / 20);
    for (std::int32_t i = 0; i < num_inputs; ++i)
        n.add_input(pick(40) == 0 ? static_cast<signed char>(pick(2)) : -1);
    std::vector<std::int32_t> loads(static_cast<std::size_t>(num_inputs), 0);
    for (std::int32_t g = 0; g < num_gates; ++g) {
        const std::int32_t span = std::min(window, n.num_sigs());
        if (max_inputs > 2) {
            const std::int32_t width = 1 + pick(std::min(max_inputs, span));
            std::vector<std::int32_t> ins;
            while (static_cast<std::int32_t>(ins.size()) < width) {
                const std::int32_t in = n.num_sigs() - 1 - pick(span);
                if (std::find(ins.begin(), ins.end(), in) == ins.end())
                    ins.push_back(in);
            }
            const auto table = static_cast<std::uint32_t>(rng());
            for (std::int32_t in : ins)
                ++loads[static_cast<std::size_t>(in)];
            n.add_gate(ins, gen_init_eqn(table, static_cast<unsigned short>(width)));
            loads.push_back(0);
            continue;
        }
        const std::int32_t x = n.num_sigs() - 1 - pick(span);
        if (span < 2 || pick(8) == 0) {
            n.add_gate({x}, "!<0>");
            ++loads[static_cast<std::size_t>(x)];
        } else {
            std::int32_t y = n.num_sigs() - 1 - pick(span);
            while (y == x)
                y = n.num_sigs() - 1 - pick(span);
            n.add_gate({x, y}, funcs[pick(10)]);
            ++loads[static_cast<std::size_t>(x)];
            ++loads[static_cast<std::size_t>(y)];
        }
        loads.push_back(0);
    }
    for (std::int32_t s = num_inputs; s < n.num_sigs(); ++s)
        if (loads[static_cast<std::size_t>(s)] == 0 || pick(50) == 0)
            n.outputs.push_back(s);
    return n;
}

// The netlist as a circuit text dump. Signal s has tag s + 1, gate g tag g + 1.
inline std::string gen_dump(const GenNetlist& n) {
    std::vector<bool> observed(static_cast<std::size_t>(n.num_sigs()), false);
    for (std::int32_t s = 0; s < n.num_inputs; ++s)
        observed[static_cast<std::size_t>(s)] = true;
    for (std::int32_t s : n.outputs)
        observed[static_cast<std::size_t>(s)] = true;
    std::string t = "// generated " + n.kind + "\nMM_CCT( \nMM_CCT_SIGS( \n";
    for (std::int32_t s = 0; s < n.num_sigs(); ++s) {
        const signed char c = s < n.num_inputs ? n.constant[static_cast<std::size_t>(s)] : -1;
        t += "MM_SIG( " + std::to_string(s + 1) + " " + GenNetlist::sig_name(s) + " \n    ";
        t += c < 0 ? "01 " : c ? "1 " : "0 ";
        t += observed[static_cast<std::size_t>(s)] ? "no_clip \n" : "\n";
        t += "    MM_DRIVE_PINS( \n    ) \n    MM_LOAD_PINS( \n    ) \n) \n";
    }
    t += ") \nMM_CCT_FRAGS( \n";
    for (std::size_t g = 0; g < n.gates.size(); ++g) {
        const GenGate& gate = n.gates[g];
        const std::int32_t out = n.num_inputs + static_cast<std::int32_t>(g);
        t += "MM_FRAG( " + std::to_string(g + 1) + " g" + std::to_string(g) + " \n";
        t += "    MM_LUT_FRAG( LUT " + std::to_string(gate.ins.size()) + " " + gate.eqn + " ) \n";
        t += "    MM_IN_PINS( \n";
        for (std::size_t i = 0; i < gate.ins.size(); ++i)
            t += "        I" + std::to_string(i) + " " + std::to_string(gate.ins[i] + 1) + " \n";
        t += "    ) \n    MM_OUT_PINS( \n        OUT " + std::to_string(out + 1) + " 01 \n";
        t += "    ) \n) \n";
    }
    t += ") \nMM_ANNO_LIST( \n) \n) \n";
    return t;
}

// The netlist built straight into an empty circuit, through the circuit nugget.
inline void gen_build(MM_CCT* cct, const GenNetlist& n) {
    MM_CCT_NUGGET* nug = cct->get_nugget(cct);
    std::vector<MM_SIG*> sigs;
    for (std::int32_t s = 0; s < n.num_sigs(); ++s) {
        MM_SIG* sig = nug->create_sig(GenNetlist::sig_name(s).c_str());
        const signed char c = s < n.num_inputs ? n.constant[static_cast<std::size_t>(s)] : -1;
        MM_SIG_NUGGET* sn = nug->get_nugget(sig);
        sn->set_never_Z(1);
        if (c >= 0) {
            sn->set_never_0(c == 1);
            sn->set_never_1(c == 0);
        }
        if (s < n.num_inputs)
            sn->set_no_clip();
        sigs.push_back(sig);
    }
    for (std::int32_t s : n.outputs)
        nug->get_nugget(sigs[static_cast<std::size_t>(s)])->set_no_clip();
    for (std::size_t g = 0; g < n.gates.size(); ++g) {
        const GenGate& gate = n.gates[g];
        MM_FRAG* f = nug->create_frag(
            new MM_LUT_NUGGET(static_cast<unsigned short>(gate.ins.size()), gate.eqn.c_str()));
        nug->set_frag_tag(f, nug->get_frag_tag_hash()->get_next_tag());
        nug->get_nugget(f)->set_xref(
            nug->get_xref_cache()->find_create_xref(("g" + std::to_string(g)).c_str()));
        nug->add_frag(f);
        for (std::size_t i = 0; i < gate.ins.size(); ++i)
            nug->connect(f->get_in_pin_by_count(static_cast<std::int32_t>(i)),
                         sigs[static_cast<std::size_t>(gate.ins[i])]);
        nug->connect(f->get_out_pin_by_count(0), sigs[static_cast<std::size_t>(n.num_inputs) + g]);
    }
}

// Signals that every cover must leave: without loads, no_merge, read by a phantom,
// or on a pin of a frag that is not a LUT.
inline std::vector<std::string> gen_must_survive(MM_CCT* cct) {
    std::vector<std::string> names;
    PLIST_ITER it;
    cct->push_sig_iter(it);
    for (MM_SIG* s = cct->get_first_sig(it); s; s = cct->get_next_sig(it)) {
        bool keep =
            s->get_num_load_pins() == 0 || s->no_merge() || s->get_num_phantom_connections() > 0;
        for (MM_PIN* p : LutSim::loads(s))
            keep = keep || !p->get_frag()->is_lut();
        MM_PIN* drv = s->get_single_drive_pin();
        keep = keep || (drv && !drv->get_frag()->is_lut());
        if (keep)
            names.push_back(s->get_name());
    }
    cct->pop_sig_iter(it);
    return names;
}

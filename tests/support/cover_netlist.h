// Seeded netlists of 2-input gates and inverters as look-up tables (ripple-carry
// adders, array multipliers, random logic), written as circuit text dumps or read
// straight into a circuit, with the evaluator that checks them (lut_sim.h). Shared
// by the cover benchmark and the cover tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "basmmbdd.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "dump_text.h"
#include "lut_sim.h"
#include "ut/ut_strobj.h"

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

// And-inverter form: 2-input ANDs whose inputs may be inverted, as logic synthesis
// hands them to a mapper. A literal is 2 x signal + 1 when inverted; an inversion is
// folded into the function of the AND that reads it, and an inverted output gets an
// inverter of its own.
class GenAig {
public:
    using Lit = std::int32_t;

    explicit GenAig(std::string kind) { n_.kind = std::move(kind); }

    static Lit neg(Lit x) { return x ^ 1; }
    Lit input(signed char value = -1) { return 2 * n_.add_input(value); }
    // One AND per pair of literals, as a structurally hashed graph keeps them.
    Lit and2(Lit x, Lit y) {
        if (x > y)
            std::swap(x, y);
        const std::uint64_t key =
            static_cast<std::uint64_t>(x) << 32 | static_cast<std::uint32_t>(y);
        auto [it, added] = ands_.try_emplace(key, 0);
        if (!added)
            return it->second;
        const std::string eqn =
            std::string("(") + (x & 1 ? "!" : "") + "<0>*" + (y & 1 ? "!" : "") + "<1>)";
        it->second = 2 * n_.add_gate({x >> 1, y >> 1}, eqn);
        return it->second;
    }
    Lit or2(Lit x, Lit y) { return neg(and2(neg(x), neg(y))); }
    // Three ANDs, one of them x * y, which a carry beside it shares: a full adder
    // takes seven.
    Lit xor2(Lit x, Lit y) { return and2(neg(and2(x, y)), neg(and2(neg(x), neg(y)))); }
    void output(Lit x) {
        const std::int32_t s = x & 1 ? n_.add_gate({x >> 1}, "!<0>") : x >> 1;
        n_.outputs.push_back(s);
    }
    GenNetlist take() { return std::move(n_); }

private:
    GenNetlist n_;
    std::unordered_map<std::uint64_t, Lit> ands_;
};

// The and-inverter form of a netlist of the 2-input gates and inverters above.
inline GenNetlist gen_aig_form(const GenNetlist& n) {
    using Lit = GenAig::Lit;
    GenAig aig("aig-" + n.kind);
    std::vector<Lit> lit;
    for (std::int32_t s = 0; s < n.num_inputs; ++s)
        lit.push_back(aig.input(n.constant[static_cast<std::size_t>(s)]));
    auto inv = GenAig::neg;
    for (const GenGate& g : n.gates) {
        const Lit x = lit[static_cast<std::size_t>(g.ins[0])];
        if (g.ins.size() == 1) {
            lit.push_back(inv(x)); // only inverters have one input
            continue;
        }
        const Lit y = lit[static_cast<std::size_t>(g.ins[1])];
        const std::string& e = g.eqn;
        const bool inverted = e[0] == '!';
        const std::string body = inverted ? e.substr(1) : e;
        Lit out = 0;
        if (body == "(<0>*<1>)")
            out = aig.and2(x, y);
        else if (body == "(!<0>*<1>)")
            out = aig.and2(inv(x), y);
        else if (body == "(<0>*!<1>)")
            out = aig.and2(x, inv(y));
        else if (body == "(!<0>*!<1>)")
            out = aig.and2(inv(x), inv(y));
        else if (body == "(<0>+<1>)")
            out = aig.or2(x, y);
        else if (body == "(!<0>+<1>)")
            out = aig.or2(inv(x), y);
        else
            out = aig.xor2(x, y); // "(<0>@<1>)"
        lit.push_back(inverted ? inv(out) : out);
    }
    for (std::int32_t s : n.outputs)
        aig.output(lit[static_cast<std::size_t>(s)]);
    return aig.take();
}

// A majority voter in and-inverter form: a tree of full adders counts the ones
// among the inputs (odd count), and the output says whether the count exceeds half.
inline GenNetlist gen_aig_voter(std::int32_t num_inputs) {
    using Lit = GenAig::Lit;
    GenAig aig("aig-voter");
    std::vector<Lit> bits;
    for (std::int32_t i = 0; i < num_inputs; ++i)
        bits.push_back(aig.input());
    // The count of ones of bits[from, from + n) as a little-endian word: a ripple
    // adder sums the counts of two halves with the remaining bit as its carry in.
    // The recursion is as deep as log2 of the inputs.
    std::function<std::vector<Lit>(std::size_t, std::size_t)> count = [&](std::size_t from,
                                                                          std::size_t n) {
        if (n == 1)
            return std::vector<Lit>{bits[from]};
        if (n == 2) {
            const Lit x = bits[from], y = bits[from + 1];
            return std::vector<Lit>{aig.xor2(x, y), aig.and2(x, y)};
        }
        const std::size_t half = (n - 1) / 2;
        std::vector<Lit> a = count(from, half);
        std::vector<Lit> b = count(from + half, n - 1 - half);
        Lit carry = bits[from + n - 1];
        std::vector<Lit> sum;
        for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            if (i >= a.size() || i >= b.size()) {
                const Lit x = i < a.size() ? a[i] : b[i];
                sum.push_back(aig.xor2(x, carry));
                carry = aig.and2(x, carry);
                continue;
            }
            const Lit p = aig.xor2(a[i], b[i]);
            sum.push_back(aig.xor2(p, carry));
            carry = aig.or2(aig.and2(a[i], b[i]), aig.and2(p, carry));
        }
        sum.push_back(carry);
        return sum;
    };
    const std::vector<Lit> ones = count(0, static_cast<std::size_t>(num_inputs));
    // ones > num_inputs / 2, from the least significant bit up: greater so far.
    const auto half = static_cast<std::uint32_t>(num_inputs / 2);
    Lit greater = -1;
    for (std::size_t i = 0; i < ones.size(); ++i) {
        const bool one = i < 32 && ((half >> i) & 1);
        if (greater < 0)
            greater = one ? -1 : ones[i];
        else
            greater = one ? aig.and2(ones[i], greater) : aig.or2(ones[i], greater);
    }
    aig.output(greater);
    return aig.take();
}

// Random logic in and-inverter form: each AND reads two distinct signals among the
// last `window` ones, each inverted at random, so that a narrow window makes much
// reconvergence. Signals without loads are outputs.
inline GenNetlist gen_aig_random(std::int32_t num_gates, std::uint64_t seed,
                                 std::int32_t window = 16) {
    std::mt19937_64 rng(seed);
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    GenAig aig("aig-random");
    std::vector<GenAig::Lit> nodes;
    for (std::int32_t i = 0; i < std::max<std::int32_t>(8, num_gates / 20); ++i)
        nodes.push_back(aig.input());
    const std::size_t num_inputs = nodes.size();
    std::vector<bool> loaded(num_inputs, false);
    while (nodes.size() - num_inputs < static_cast<std::size_t>(num_gates)) {
        const std::size_t span =
            std::min<std::size_t>(static_cast<std::size_t>(window), nodes.size());
        const std::size_t x = nodes.size() - 1 - pick(span);
        const std::size_t y = nodes.size() - 1 - pick(span);
        if (x == y)
            continue;
        const GenAig::Lit out = aig.and2(nodes[x] ^ static_cast<GenAig::Lit>(pick(2)),
                                         nodes[y] ^ static_cast<GenAig::Lit>(pick(2)));
        if (out <= nodes.back())
            continue; // an AND made before
        loaded[x] = loaded[y] = true;
        nodes.push_back(out);
        loaded.push_back(false);
    }
    for (std::size_t i = num_inputs; i < nodes.size(); ++i)
        if (!loaded[i])
            aig.output(nodes[i]);
    return aig.take();
}

// The tags of a dump: signal s has tag(s + 1), gate g tag(g + 1).
using GenTagMap = std::function<std::int32_t(std::int32_t)>;

inline std::int32_t gen_same_tag(std::int32_t tag) {
    return tag;
}

// The netlist's circuit block.
inline std::string gen_cct_block(const GenNetlist& n, const GenTagMap& tag = gen_same_tag) {
    std::vector<bool> observed(static_cast<std::size_t>(n.num_sigs()), false);
    for (std::int32_t s = 0; s < n.num_inputs; ++s)
        observed[static_cast<std::size_t>(s)] = true;
    for (std::int32_t s : n.outputs)
        observed[static_cast<std::size_t>(s)] = true;
    std::string sigs;
    for (std::int32_t s = 0; s < n.num_sigs(); ++s) {
        const signed char c = s < n.num_inputs ? n.constant[static_cast<std::size_t>(s)] : -1;
        sigs += mmm_text::sig(tag(s + 1), GenNetlist::sig_name(s),
                              c < 0 ? "01"
                              : c   ? "1"
                                    : "0",
                              observed[static_cast<std::size_t>(s)]);
    }
    std::string frags;
    for (std::size_t g = 0; g < n.gates.size(); ++g) {
        const GenGate& gate = n.gates[g];
        std::vector<mmm_text::Pin> ins;
        for (std::size_t i = 0; i < gate.ins.size(); ++i)
            ins.emplace_back("I" + std::to_string(i), tag(gate.ins[i] + 1));
        const auto out = n.num_inputs + static_cast<std::int32_t>(g);
        frags += mmm_text::frag(tag(static_cast<std::int32_t>(g + 1)), "g" + std::to_string(g),
                                mmm_text::lut_kind(gate.ins.size(), gate.eqn), ins,
                                {{"OUT", tag(out + 1)}});
    }
    return mmm_text::cct(sigs, frags);
}

// The netlist as a circuit text dump file.
inline std::string gen_dump(const GenNetlist& n, const GenTagMap& tag = gen_same_tag) {
    return "// generated " + n.kind + "\n" + gen_cct_block(n, tag);
}

// The netlist read into an empty circuit.
inline void gen_build(MM_CCT* cct, const GenNetlist& n) {
    mmm_text::read(cct, gen_cct_block(n));
}

// Signals that every cover must leave: without loads, no_merge, read by a phantom,
// or on a pin of a frag that is not a LUT.
inline std::vector<std::string> gen_must_survive(MM_CCT* cct) {
    std::vector<std::string> names;
    for (MM_SIG* s : mm_sigs(cct)) {
        bool keep =
            s->get_num_load_pins() == 0 || s->no_merge() || s->get_num_phantom_connections() > 0;
        for (MM_PIN* p : LutSim::loads(s))
            keep = keep || !p->get_frag()->is_lut();
        MM_PIN* drv = s->get_single_drive_pin();
        keep = keep || (drv && !drv->get_frag()->is_lut());
        if (keep)
            names.push_back(s->get_name());
    }
    return names;
}

// The seeded netlist generator and the bit-parallel evaluator the cover tests and
// the cover benchmark rely on.
#include <gtest/gtest.h>

#include "basmmfactory.h"
#include "cover_netlist.h"

namespace {

// Builds generated netlists as circuits, simulates them under every input assignment and compares
// the outputs with plain integer arithmetic. Bit i of the assignment number v is the value of
// input i, so the number in an input's name selects its pattern. The random generator is checked
// through its text dump and the range of its gate inputs.
std::int32_t input_index(const std::string& name) {
    return std::stoi(name.substr(1));
}

// The value of the listed signals as a number (first is bit 0) under assignment v.
std::uint64_t number(const LutSim& sim, const std::vector<std::int32_t>& bits, std::uint64_t v) {
    std::uint64_t n = 0;
    for (std::size_t k = 0; k < bits.size(); ++k) {
        const auto& words = sim.values().at(GenNetlist::sig_name(bits[k]));
        // Assignment 70 is bit 6 of word 1; for the k-th listed signal that bit becomes bit k of
        // the result.
        n |= ((words[v / 64] >> (v % 64)) & 1) << k;
    }
    return n;
}

struct Built {
    MM_FACTORY factory;
    // Declared after the factory, whose address it needs; the destructor deletes it while the
    // factory still exists.
    MM_CCT* cct = new MM_CCT(&factory);
    explicit Built(const GenNetlist& n) { gen_build(cct, n); }
    ~Built() { delete cct; }
};

TEST(CoverNetlist, AdderAndMultiplierComputeTheirArithmetic) {
    const GenNetlist adder = gen_adder(4);
    EXPECT_EQ(adder.gates.size(), 20u);
    Built a(adder);
    // Nine inputs give 512 assignments, which fill 8 words of 64.
    LutSim sum(a.cct, 8, [](const std::string& s, std::int32_t w) {
        return LutSim::exhaustive_word(input_index(s), w);
    });
    for (std::uint64_t v = 0; v < 512; ++v) {
        // Operand bits alternate and bit 8 is the carry in: v = 262 sets bits 1, 2 and 8, so x =
        // 2, y = 1 and the sum is 4.
        std::uint64_t x = 0, y = 0;
        for (int i = 0; i < 4; ++i) {
            x |= ((v >> (2 * i)) & 1) << i;
            y |= ((v >> (2 * i + 1)) & 1) << i;
        }
        ASSERT_EQ(number(sum, adder.outputs, v), x + y + ((v >> 8) & 1)) << v;
    }
    const GenNetlist mult = gen_multiplier(3);
    Built m(mult);
    LutSim product(m.cct, 1, [](const std::string& s, std::int32_t w) {
        return LutSim::exhaustive_word(input_index(s), w);
    });
    for (std::uint64_t v = 0; v < 64; ++v) {
        std::uint64_t x = 0, y = 0;
        for (int i = 0; i < 3; ++i) {
            x |= ((v >> (2 * i)) & 1) << i;
            y |= ((v >> (2 * i + 1)) & 1) << i;
        }
        ASSERT_EQ(number(product, mult.outputs, v), x * y) << v;
    }
}

TEST(CoverNetlist, SameSeedSameDump) {
    EXPECT_EQ(gen_dump(gen_random(300, 7)), gen_dump(gen_random(300, 7)));
    EXPECT_NE(gen_dump(gen_random(300, 7)), gen_dump(gen_random(300, 8)));
    const GenNetlist n = gen_random(300, 7);
    EXPECT_EQ(n.gates.size(), 300u);
    for (const GenGate& g : n.gates)
        for (std::int32_t in : g.ins)
            EXPECT_LT(in, n.num_sigs());
}

} // namespace

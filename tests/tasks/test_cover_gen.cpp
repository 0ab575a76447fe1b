// The seeded netlist generator and the bit-parallel evaluator the cover tests and
// the cover benchmark rely on.
#include <gtest/gtest.h>

#include <bit>

#include "basmmfactory.h"
#include "cover_netlist.h"

namespace {

std::int32_t input_index(const std::string& name) {
    return std::stoi(name.substr(1));
}

// The value of the listed signals as a number (first is bit 0) under assignment v.
std::uint64_t number(const LutSim& sim, const std::vector<std::int32_t>& bits, std::uint64_t v) {
    std::uint64_t n = 0;
    for (std::size_t k = 0; k < bits.size(); ++k) {
        const auto& words = sim.values().at(GenNetlist::sig_name(bits[k]));
        n |= ((words[v / 64] >> (v % 64)) & 1) << k;
    }
    return n;
}

struct Built {
    MM_FACTORY factory;
    MM_CCT* cct = new MM_CCT(&factory);
    explicit Built(const GenNetlist& n) { gen_build(cct, n); }
    ~Built() { delete cct; }
};

TEST(CoverNetlist, AdderAndMultiplierComputeTheirArithmetic) {
    const GenNetlist adder = gen_adder(4);
    EXPECT_EQ(adder.gates.size(), 20u);
    Built a(adder);
    LutSim sum(a.cct, 8, [](const std::string& s, std::int32_t w) {
        return LutSim::exhaustive_word(input_index(s), w);
    });
    for (std::uint64_t v = 0; v < 512; ++v) {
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

// Every gate of an and-inverter form is an AND of two (maybe inverted) inputs or
// an inverter, and the form computes what the original netlist computes.
TEST(CoverNetlist, AndInverterFormsComputeTheOriginalFunctions) {
    auto exhaustive = [](const std::string& s, std::int32_t w) {
        return LutSim::exhaustive_word(input_index(s), w);
    };
    for (const GenNetlist& original :
         {gen_adder(4), gen_multiplier(4), gen_random(200, 3, 12, 9)}) {
        const GenNetlist aig = gen_aig_form(original);
        for (const GenGate& g : aig.gates)
            EXPECT_TRUE(g.ins.size() == 2 ? g.eqn.find('*') != std::string::npos : g.eqn == "!<0>");
        ASSERT_EQ(aig.outputs.size(), original.outputs.size());
        Built a(original);
        Built b(aig);
        LutSim before(a.cct, 8, exhaustive);
        LutSim after(b.cct, 8, exhaustive);
        for (std::size_t k = 0; k < aig.outputs.size(); ++k)
            EXPECT_EQ(before.values().at(GenNetlist::sig_name(original.outputs[k])),
                      after.values().at(GenNetlist::sig_name(aig.outputs[k])))
                << original.kind << " output " << k;
    }
    const GenNetlist full = gen_aig_form(gen_adder(1));
    EXPECT_EQ(std::count_if(full.gates.begin(), full.gates.end(),
                            [](const GenGate& g) { return g.ins.size() == 2; }),
              7); // a full adder
}

TEST(CoverNetlist, RandomAndInverterLogicIsSeededAndMadeOfAnds) {
    const GenNetlist n = gen_aig_random(500, 4, 8);
    EXPECT_EQ(gen_dump(n), gen_dump(gen_aig_random(500, 4, 8)));
    EXPECT_NE(gen_dump(n), gen_dump(gen_aig_random(500, 5, 8)));
    std::int32_t ands = 0;
    for (const GenGate& g : n.gates) {
        ASSERT_TRUE(g.ins.size() == 2 ? g.ins[0] != g.ins[1] : g.eqn == "!<0>");
        ands += g.ins.size() == 2 ? 1 : 0;
    }
    EXPECT_EQ(ands, 500);
}

TEST(CoverNetlist, VoterAnswersTheMajority) {
    for (std::int32_t n : {1, 3, 7, 9, 11}) {
        const GenNetlist voter = gen_aig_voter(n);
        Built v(voter);
        LutSim sim(v.cct, 32, [](const std::string& s, std::int32_t w) {
            return LutSim::exhaustive_word(input_index(s), w);
        });
        ASSERT_EQ(voter.outputs.size(), 1u);
        for (std::uint64_t x = 0; x < (std::uint64_t{1} << n); ++x)
            ASSERT_EQ(number(sim, voter.outputs, x), std::popcount(x) > n / 2 ? 1u : 0u)
                << n << " inputs, vector " << x;
    }
    EXPECT_GT(gen_aig_voter(1001).gates.size(), 7000u); // seven ANDs an input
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

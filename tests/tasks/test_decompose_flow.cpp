// Decomposition from design file to design file: gates with an input on VCC, with one
// net on two pins, with a net read directly and through a buffer, with an inverter on
// the output, a cone whose table cancels a net, and seeded random logical designs of
// AND, OR and XOR gates of four to seven inputs between input and output pads, with
// inverted pins, inputs on VCC and GND, inputs that share a net, dangling inputs,
// buffered and inverted copies of inputs and constants, gates that read gates, outputs
// through inverters, sometimes with buffers and inverters pushed out first, sometimes
// covered first so that a table holds a cone of gates. Each design is read, decomposed
// and written in a process of its own (one import and one export per process); the
// mapped-design checker then simulates the logical view, which the decomposition split,
// against the physical one: every pad and every correlated pin agrees. A second run
// writes the same file byte for byte.
//
// KOR_DECOMPOSE_SEEDS=N runs N seeds instead of the default few, from
// KOR_DECOMPOSE_SEED0 (default 1): the larger sweep of a developer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "basmamgr.h"
#include "flow_check.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"
#include "test_files.h"
#include "test_scale.h"

using ::testing::ExitedWithCode;

namespace {

// A logical design built pad by pad and gate by gate.
class DesignWriter {
public:
    explicit DesignWriter(const std::string& name)
        : top_(b_.top(b_.view(b_.design(name.c_str()), "EXPANDED"), name.c_str())) {}

    // The net of a new input pad and its input buffer.
    Qdm_Signal* input(const std::string& name) {
        Qdm_Block* pad = b_.block(top_, (name + "_pad").c_str(), Qdh_PrimBlock::PRIM_PAD);
        b_.pin(pad, "PAD", Qdm_Pin::PIN_INPUT, 7);
        Qdm_Block* buf = buffer(name + "_buf", "IBUF");
        b_.signal(top_, (name + "_p").c_str(), {pad->GetPin(0), buf->GetPin(0)});
        return b_.signal(top_, name.c_str(), {buf->GetPin(1)});
    }
    void output(const std::string& name, Qdm_Signal* value) {
        Qdm_Block* buf = buffer(name + "_buf", "OBUF");
        Qdm_Block* pad = b_.block(top_, (name + "_pad").c_str(), Qdh_PrimBlock::PRIM_PAD);
        b_.pin(pad, "PAD", Qdm_Pin::PIN_OUTPUT, 7);
        b_.connect(value, buf->GetPin(0));
        b_.signal(top_, name.c_str(), {buf->GetPin(1), pad->GetPin(0)});
    }
    // The net of a VCC (value 1) or GND block.
    Qdm_Signal* constant(const std::string& name, bool value) {
        Qdm_Block* c = b_.prim(top_, (name + "_src").c_str(),
                               value ? Qdh_PrimBlock::PRIM_VCC : Qdh_PrimBlock::PRIM_GND, 0);
        return b_.signal(top_, name.c_str(), {c->GetPin(0)});
    }
    // A gate on the given nets (null: a dangling input), inverted where asked (the
    // output's mark last); returns its output net.
    Qdm_Signal* gate(const std::string& name, int type, const std::vector<Qdm_Signal*>& ins,
                     const std::vector<bool>& inverted) {
        const int n = static_cast<int>(ins.size());
        Qdm_Block* g = b_.prim(top_, name.c_str(), type, n);
        for (int i = 0; i < n; ++i)
            if (ins[i])
                b_.connect(ins[i], g->GetPin(i));
        for (int i = 0; i <= n; ++i)
            if (inverted[i])
                g->GetPin(i)->SetInverted(true);
        return b_.signal(top_, (name + "_o").c_str(), {g->GetPin(n)});
    }
    bool save(const std::string& path) { return b_.save(path.c_str()); }

private:
    Qdm_Block* buffer(const std::string& name, const char* type) {
        Qdm_Block* buf = b_.block(top_, name.c_str(), Qdh_PrimBlock::PRIM_BUF);
        b_.pin(buf, "I", Qdm_Pin::PIN_INPUT, 0);
        b_.pin(buf, "O", Qdm_Pin::PIN_OUTPUT, 1);
        b_.prop(buf, "TYPE", type);
        return buf;
    }

    Qdm_Builder b_;
    Qdm_Block* top_;
};

struct Mapping {
    bool cover = false; // cover with 6-input tables first
    bool push = false;  // push buffers and inverters out first
    int from = 2, to = 2;
};

// A random design and how to map it, both from the seed.
Mapping random_design(std::uint32_t seed, DesignWriter& w) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    auto chance = [&pick](int percent) { return pick(100) < percent; };
    std::vector<Qdm_Signal*> nets;
    const int inputs = 4 + pick(4);
    for (int i = 0; i < inputs; ++i)
        nets.push_back(w.input("i" + std::to_string(i)));
    Qdm_Signal* one = w.constant("one", true);
    Qdm_Signal* zero = w.constant("zero", false);
    // Copies of input nets and constants through buffers and inverters, which a push
    // joins to them.
    for (int k = pick(4); k > 0; --k) {
        const int from = pick(inputs + 2);
        Qdm_Signal* net =
            from < inputs ? nets[static_cast<std::size_t>(from)] : (from == inputs ? one : zero);
        nets.push_back(
            w.gate("c" + std::to_string(k), Qdh_PrimBlock::PRIM_BUF, {net}, {0, chance(40)}));
    }
    const int types[] = {Qdh_PrimBlock::PRIM_AND, Qdh_PrimBlock::PRIM_OR, Qdh_PrimBlock::PRIM_XOR};
    const int gates = 2 + pick(5);
    std::vector<Qdm_Signal*> outs;
    for (int k = 0; k < gates; ++k) {
        const int type = types[pick(3)];
        const int n = 4 + pick(4);
        std::vector<Qdm_Signal*> ins;
        std::vector<bool> inverted;
        for (int i = 0; i < n; ++i) {
            const int kind = pick(100);
            if (kind < 14 && !ins.empty()) {
                // A net the gate reads already, mostly through the same inversion.
                const auto j = static_cast<std::size_t>(pick(static_cast<int>(ins.size())));
                ins.push_back(ins[j]);
                inverted.push_back(inverted[j] != chance(15));
                continue;
            }
            inverted.push_back(chance(30));
            if (kind < 24) {
                // Mostly the value that leaves an AND or OR alive.
                const bool value = (type == Qdh_PrimBlock::PRIM_AND) != chance(15);
                ins.push_back(value != inverted.back() ? one : zero);
            } else if (kind < 28) {
                ins.push_back(nullptr);
            } else {
                ins.push_back(nets[static_cast<std::size_t>(pick(static_cast<int>(nets.size())))]);
                // A net read twice keeps its inversion: AND(x, !x) leaves nothing to split.
                for (std::size_t j = 0; j + 1 < ins.size(); ++j)
                    if (ins[j] == ins.back())
                        inverted.back() = inverted[j];
            }
        }
        inverted.push_back(chance(15));
        Qdm_Signal* out = w.gate("g" + std::to_string(k), type, ins, inverted);
        nets.push_back(out);
        outs.push_back(out);
    }
    for (std::size_t k = 0; k < outs.size(); ++k)
        if (k + 1 == outs.size() || chance(50))
            w.output("o" + std::to_string(k),
                     chance(30) ? w.gate("n" + std::to_string(k), Qdh_PrimBlock::PRIM_BUF,
                                         {outs[k]}, {0, 1})
                                : outs[k]);
    Mapping m;
    m.push = chance(50);
    m.cover = chance(40);
    m.from = 2 + pick(2);
    m.to = 2 + pick(m.from - 1);
    return m;
}

std::string script(const Mapping& m, const std::string& design, const std::string& out) {
    std::string s = "set f [create_factory]\nset c [create_cct $f]\nbuild_cct $c " + design + "\n";
    if (m.push)
        s += "push_bufinv $c\n";
    if (m.cover)
        s += "cover $c 6\n";
    s += "decompose_cct $c " + std::to_string(m.from) + " " + std::to_string(m.to) + "\n";
    return s + "write_qdm $c " + out + "\n";
}

// One mapping run, in the process that calls it: its exit status tells the parent.
[[noreturn]] void map_and_exit(const std::string& text) {
    MA_MAPMGR mapmgr;
    const int status = mapmgr.eval_script(text.c_str());
    Qdm::CloseAll();
    std::exit(status);
}

// The folder of the test, also the death-test children's, made the current one.
void enter_folder(const char* name) {
    const std::string dir = kor_test::shared_temp_path(name);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
}

} // namespace

// Maps the design in a child process and checks the result.
void expect_mapped_like_the_design(const Mapping& m, std::uint32_t seed) {
    const std::string text = script(m, "design.qdb", "a.qdb");
    EXPECT_EXIT(map_and_exit(text), ExitedWithCode(0), "") << text;
    const FlowCheckResult r = check_mapped_design("a.qdb", seed, 256);
    EXPECT_TRUE(r.ok) << r.input_error << ::testing::PrintToString(r.problems);
}

// Gate inputs the table no longer reads, and a table that computes the complement of
// its gate: an input on VCC; a net read on two pins; a net read directly and through a
// buffer (pushing the buffer joins the nets, and the table the pins); an output
// through an inverter (pushing it leaves the table inverted against the gate).
TEST(DecomposeFlow, ConstantSharedAndPushedInputsOfOneGate) {
    struct Case {
        const char* name;
        int type;
        std::vector<int> nets; // per input: an input pad's net, -1 VCC, -2 pad 3 through a buffer
        std::vector<bool> inverted;
        bool inverter_out = false; // the gate drives its pad through an inverter
    };
    const std::vector<Case> cases = {
        {"or_inverted_vcc",
         Qdh_PrimBlock::PRIM_OR,
         {0, 1, -1, 2},
         {false, false, true, false, false}},
        {"and_net_twice",
         Qdh_PrimBlock::PRIM_AND,
         {0, 1, 2, 3, 2},
         {false, true, false, false, false, false}},
        {"or_net_and_its_buffer",
         Qdh_PrimBlock::PRIM_OR,
         {0, 1, 2, 3, -2},
         {false, false, false, false, false, false}},
        {"xor_through_inverter",
         Qdh_PrimBlock::PRIM_XOR,
         {0, 1, 2, 3},
         {false, true, false, false, false},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter_folder(c.name);
        DesignWriter w(c.name);
        std::vector<Qdm_Signal*> pads;
        for (int i = 0; i < 4; ++i)
            pads.push_back(w.input("a" + std::to_string(i)));
        Qdm_Signal* one = w.constant("one", true);
        std::vector<Qdm_Signal*> ins;
        for (int net : c.nets)
            ins.push_back(net == -1   ? one
                          : net == -2 ? w.gate("buf", Qdh_PrimBlock::PRIM_BUF, {pads[3]}, {0, 0})
                                      : pads[static_cast<std::size_t>(net)]);
        Qdm_Signal* y = w.gate("g", c.type, ins, c.inverted);
        if (c.inverter_out)
            y = w.gate("inv", Qdh_PrimBlock::PRIM_BUF, {y}, {0, 1});
        w.output("y", y);
        ASSERT_TRUE(w.save("design.qdb"));
        Mapping m;
        m.push = c.inverter_out || std::count(c.nets.begin(), c.nets.end(), -2) > 0;
        expect_mapped_like_the_design(m, 1);
    }
}

// A cone whose table cancels a net: g0 reads x and a3, g1 reads g0, x and three more
// inputs, so the table computes the XOR of a0 to a3 and refers to no pin on x. Each
// of g1's inputs on x must go to the side where g0 is, or the cut net would carry x.
TEST(DecomposeFlow, ANetTheTableCancelsStaysWithTheGateThatReadsIt) {
    enter_folder("cancelled_net");
    DesignWriter w("cancelled_net");
    std::vector<Qdm_Signal*> a;
    for (int i = 0; i < 5; ++i)
        a.push_back(w.input("a" + std::to_string(i)));
    const int XOR = Qdh_PrimBlock::PRIM_XOR;
    Qdm_Signal* g0 = w.gate("g0", XOR, {a[4], a[3]}, {0, 0, 0});
    w.output("y", w.gate("g1", XOR, {g0, a[4], a[0], a[1], a[2]}, {0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(w.save("design.qdb"));
    for (int from = 2; from <= 3; ++from) {
        Mapping m;
        m.cover = true;
        m.from = m.to = from;
        expect_mapped_like_the_design(m, 1);
    }
}

class DecomposeRandom : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(DecomposeRandom, TheSplitViewComputesWhatTheCircuitDoesAndRunsRepeat) {
    const std::uint32_t seed = GetParam();
    enter_folder(("decompose_random_" + std::to_string(seed)).c_str());
    DesignWriter w("rnd");
    const Mapping m = random_design(seed, w);
    ASSERT_TRUE(w.save("design.qdb"));
    for (const char* out : {"a.qdb", "b.qdb"}) {
        const std::string text = script(m, "design.qdb", out);
        EXPECT_EXIT(map_and_exit(text), ExitedWithCode(0), "") << text;
    }
    const FlowCheckResult r = check_mapped_design("a.qdb", seed, 256);
    EXPECT_TRUE(r.ok) << r.input_error << ::testing::PrintToString(r.problems);
    EXPECT_EQ(kor_test::read_all("a.qdb"), kor_test::read_all("b.qdb"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, DecomposeRandom,
                         ::testing::Range(kor_test::env_number("KOR_DECOMPOSE_SEED0", 1),
                                          kor_test::env_number("KOR_DECOMPOSE_SEED0", 1) +
                                              kor_test::env_number("KOR_DECOMPOSE_SEEDS", 12)));

// Seeds a longer sweep failed on: a pin the table merged with a bound pin of the same
// gate (it takes that pin's value and side), a pair of pins on a net and on its
// inverted copy, which the table cancelled, and a net cancelled between a bound cone
// and a gate outside it (no split of the blocks then: the two frags share them).
INSTANTIATE_TEST_SUITE_P(Found, DecomposeRandom,
                         ::testing::Values(1807u, 5253u, 5309u, 5779u, 6199u));

// A bit-parallel simulator of one view for the mapped-design checker: 64 vectors
// at a time, four values per lane (0, 1, Z, X), nets resolved from strong, weak
// and external drivers, cells evaluated once per batch in an order fixed when the
// netlist is complete (no recursion; a combinational loop is reported by name).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace flowcheck {

using Word = std::uint64_t;

// 64 lanes: 0 is (v 0, z 0), 1 is (1, 0), Z is (0, 1), X is (1, 1).
struct Lanes {
    Word v = 0;
    Word z = 0;
};

enum Value : std::uint8_t { V0 = 0, V1 = 1, VZ = 2, VX = 3 };

inline Lanes all_lanes(Value value) {
    return {value & 1 ? ~Word(0) : 0, value & 2 ? ~Word(0) : 0};
}
// Inversion keeps Z and X.
inline Lanes invert(Lanes a) {
    return {a.v ^ ~a.z, a.z};
}
inline Word lanes_known(Lanes a) {
    return ~a.z;
}
// The lanes where a and b hold different values.
inline Word lanes_differ(Lanes a, Lanes b) {
    return (a.v ^ b.v) | (a.z ^ b.z);
}
inline Value lane_value(Lanes a, int lane) {
    return static_cast<Value>(((a.v >> lane) & 1) | (((a.z >> lane) & 1) << 1));
}
const char* value_text(Value value);

// How an output drives its net. A weak-1 cell drives its 0 strongly (wired) and
// its 1 weakly, and the other way round; external drives (a bidirectional pad's
// outside) count only where no strong driver inside drives.
enum class Drive : std::uint8_t { strong, weak0, weak1, weak, external };

// An input pin: its net (-1 when unconnected), its inversion and what an
// unconnected pin sees.
struct PinRef {
    std::int32_t net = -1;
    bool inverted = false;
    Value dangle = VX;
};

struct OutRef {
    std::int32_t net = -1;
    bool inverted = false;
    Drive drive = Drive::strong;
};

// A function over a cell's inputs in postfix form; an operand is an input index.
struct Expr {
    enum Op : std::uint32_t { input = 0, zero, one, inv, and_, or_, xor_ };
    std::vector<std::uint32_t> code; // op | input index << 3
    std::uint32_t num_inputs = 0;

    static std::uint32_t in(std::uint32_t i) { return input | i << 3; }
};

// The function's table: bit a of word a / 64 is its value at address a, input 0 the
// low address bit (as BitSim::add_table takes it).
std::vector<Word> truth_table(const Expr& expr);

// One rule of a cell with rules: a pattern per input, an action per output; the
// first rule that matches a lane decides that lane.
struct Rule {
    static constexpr std::uint32_t max_inputs = 16;
    static constexpr std::uint32_t max_outputs = 8;
    enum Pattern : std::uint8_t { any, is0, is1, isZ, always, never };
    // An action is a value, or one input passed through (as buffer or inverter).
    struct Action {
        bool pass = false;
        bool inverting = false;
        std::uint16_t input = 0;
        Value value = VX;
    };
    std::vector<Pattern> patterns;
    std::vector<Action> actions;
};

class BitSim {
public:
    std::int32_t add_net();
    std::int32_t num_nets() const { return static_cast<std::int32_t>(nets_.size()); }

    // Each adder returns the cell's index; the name is for loop reports.
    std::int32_t add_expr(std::string name, std::vector<PinRef> ins, const Expr& expr, OutRef out);
    std::int32_t add_rules(std::string name, std::vector<PinRef> ins, std::vector<OutRef> outs,
                           std::vector<Rule> rules);
    // A look-up of 2^n entries (bit a of init at address a, input 0 the low bit).
    std::int32_t add_table(std::string name, std::vector<PinRef> ins, std::vector<Word> init,
                           OutRef out);
    // A free input: its values are drawn from the key, so that the two views share
    // them; an external source floats in about one lane of four.
    std::int32_t add_source(std::string name, std::uint64_t key, OutRef out);

    // Fixes the evaluation order; the names of the cells of one loop, if any.
    std::vector<std::string> schedule();
    // Simulates vectors 64 * batch to 64 * batch + 63.
    void run(std::uint64_t seed, std::uint64_t batch);

    Lanes net_value(std::int32_t net) const;
    // The net as a pad sees it: every drive but the pad's own from outside (own: the
    // pad's source, or -1).
    Lanes pad_value(std::int32_t net, std::int32_t own) const;
    // What a pin sees.
    Lanes seen(const PinRef& pin) const;

private:
    enum class Kind : std::uint8_t { expr, rules, table, source };
    struct Cell {
        Kind kind;
        std::uint32_t first_in, num_in;
        std::uint32_t first_out, num_out;
        std::uint32_t first_code, num_code; // expression code, rules or table words
        std::uint64_t key;
    };
    struct Acc {
        Word s0, s1, w0, w1, e0, e1;
    };

    std::int32_t add_cell(std::string name, Kind kind, std::vector<PinRef> ins,
                          std::vector<OutRef> outs);
    void eval(const Cell& cell);
    Lanes eval_expr(const Cell& cell);
    void eval_rules(const Cell& cell);
    Lanes eval_table(const Cell& cell);
    Lanes source_value(const Cell& cell) const;
    void drive(const OutRef& out, Lanes value);
    void resolve(std::int32_t net);
    std::vector<std::string> loop_names(const std::vector<std::int32_t>& pending) const;

    std::vector<Cell> cells_;
    std::vector<std::string> names_;
    std::vector<PinRef> ins_;
    std::vector<OutRef> outs_;
    std::vector<std::uint32_t> code_;
    std::vector<Rule> rules_;
    std::vector<Word> table_;
    std::vector<Lanes> nets_;
    std::vector<Acc> acc_;
    std::vector<std::int32_t> order_; // cell i, or ~net for a net's resolution
    // The external sources of each net that has some, with their last values.
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> externals_;
    std::unordered_map<std::int32_t, Lanes> external_value_;
    std::vector<std::pair<Word, Word>> stack_;
    std::uint64_t seed_ = 0, batch_ = 0;
};

} // namespace flowcheck

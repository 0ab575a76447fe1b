// A bit-parallel simulator of one view for the mapped-design checker: 64 vectors
// at a time, four values per lane (0, 1, Z, X), nets resolved from strong, weak
// and external drivers, cells evaluated in an order fixed when the netlist is
// complete (no recursion; a combinational loop is reported by name). A loop may be
// cut at a net: its readers read what the net held after the last pass, and passes
// repeat, from unknown, until every such net holds still.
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

// The drives of one kind onto a net: the lanes some driver may drive 0 or 1 in,
// those two drivers may disagree in, and those some driver surely drives 0 or 1.
struct Drives {
    Word may0 = 0, may1 = 0, pair = 0, is0 = 0, is1 = 0;
    void add(Word a0, Word a1, Word k0, Word k1) {
        pair |= (may0 & a1) | (may1 & a0);
        may0 |= a0;
        may1 |= a1;
        is0 |= k0;
        is1 |= k1;
    }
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
    // After schedule: the nets on a loop (a driver and a reader of each on one
    // cycle), in increasing order.
    std::vector<std::int32_t> looped_nets() const;
    // The cells that read a net of the map read the net it maps to instead; the
    // order is fixed again by the next schedule.
    void move_readers(const std::unordered_map<std::int32_t, std::int32_t>& to);
    // The nets that more than one output drives.
    std::vector<std::int32_t> shared_nets() const;
    // A net that holds the net's value of the last pass, for its readers to read.
    std::int32_t hold(std::int32_t net);
    // Simulates vectors 64 * batch to 64 * batch + 63.
    void run(std::uint64_t seed, std::uint64_t batch);

    Lanes net_value(std::int32_t net) const;
    // The net as a pad sees it: every drive but the pad's own from outside (own: the
    // pad's source, or -1).
    Lanes pad_value(std::int32_t net, std::int32_t own) const;
    // What a pin sees.
    Lanes seen(const PinRef& pin) const;
    // The lanes where two of the net's drivers of the kind that decides its value
    // drive known values that differ (a short), and those where two of them might
    // differ, unknown drives counted as either value.
    Word shorted(std::int32_t net) const;
    Word may_conflict(std::int32_t net) const;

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
        Drives strong, external, weak;
    };

    std::int32_t add_cell(std::string name, Kind kind, std::vector<PinRef> ins,
                          std::vector<OutRef> outs);
    void eval(const Cell& cell);
    Lanes eval_expr(const Cell& cell);
    void eval_rules(const Cell& cell);
    Lanes eval_table(const Cell& cell);
    Lanes source_value(const Cell& cell) const;
    void drive(const OutRef& out, Lanes value);
    void pass();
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
    std::vector<std::int32_t> order_;   // cell i, or ~net for a net's resolution
    std::vector<std::int32_t> pending_; // the cells schedule left out: on or behind loops
    std::vector<std::pair<std::int32_t, std::int32_t>> holds_; // holding net, net held
    std::vector<bool> held_;                                   // by net: a holding net
    // The external sources of each net that has some, with their last values.
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> externals_;
    std::unordered_map<std::int32_t, Lanes> external_value_;
    std::vector<std::pair<Word, Word>> stack_;
    std::uint64_t seed_ = 0, batch_ = 0;
};

} // namespace flowcheck

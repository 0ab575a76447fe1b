// The mapped-design checker's parts: the simulator of each view, the cut points
// with their counterparts, the checks, and the checker that reads the logical view
// (flow_logical.cpp), the physical view (flow_physical.cpp) and compares them
// (flow_check.cpp).
#pragma once

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "flow_cells.h"
#include "flow_sim.h"
#include "qdm/qdm.h"
#include "qdm/qdm_record.h"

namespace flowcheck {

// A string property's value; empty when missing or of another kind.
std::string text_of(const Qdm_PropertyHolder* holder, const char* name);
bool has(const Qdm_PropertyHolder* holder, const char* name);
// The text equals one of the words, without regard to case.
bool is_one_of(const std::string& text, std::initializer_list<const char*> words);
bool has_prefix(const std::string& text, const char* prefix);
std::string block_name(const Qdm_Block* block);
std::string pin_name(const Qdm_Pin* pin);
// Bit a of the table is the word at address a; the text is hexadecimal, most
// significant digit first, of exactly 2^n bits.
bool read_init(const std::string& text, std::uint32_t n, std::vector<Word>* table);

// The blocks below the top block in block order, without recursion; the children
// of those that descend allows.
template <class D, class F> void walk_blocks(const Qdm_Block* top, D descend, F visit) {
    std::vector<const Qdm_Block*> stack(top->blocks().rbegin(), top->blocks().rend());
    while (!stack.empty()) {
        const Qdm_Block* block = stack.back();
        stack.pop_back();
        visit(block);
        if (descend(block))
            stack.insert(stack.end(), block->blocks().rbegin(), block->blocks().rend());
    }
}

// A view's simulator with one net per network its pins reach. In the physical view
// a network's POWER ties it to its constant.
class View {
public:
    explicit View(bool powered) : powered_(powered) {}

    BitSim sim;

    // The pin's net (outside, else inside); -1 when it has none.
    std::int32_t net(const Qdm_Pin* pin);
    PinRef in(const Qdm_Pin* pin, bool inverted, Value dangle = VX) {
        return pin ? PinRef{net(pin), inverted, dangle} : PinRef{-1, false, dangle};
    }
    OutRef out(const Qdm_Pin* pin, bool inverted, Drive drive = Drive::strong) {
        return pin ? OutRef{net(pin), inverted, drive} : OutRef{};
    }
    // The network's name; empty for a net of the checker's own.
    std::string name(std::int32_t net) const;

    // A net the hardware cuts a loop at: a bidirectional pad's, a bus's, a ROM's output.
    void allow_cut(std::int32_t net) {
        if (net >= 0)
            cuttable_.insert(net);
    }
    bool can_cut(std::int32_t net) const { return cuttable_.count(net) != 0; }

private:
    bool powered_;
    std::unordered_map<const Qdm_Network*, std::int32_t> nets_;
    std::vector<const Qdm_Network*> networks_; // by net
    std::unordered_set<std::int32_t> cuttable_;
};

enum class CutKind { flop, latch, pad, box };
enum class PadKind { in, out, both, none };

const char* cut_word(CutKind kind);

// A checked input of a cut point: the logical pin, the physical pin's name, and
// what each view's cell sees there.
struct CutInput {
    const Qdm_Pin* pin;
    std::string physical_name;
    PinRef logical;
    PinRef physical;
    bool found = false;
};

// A logical block whose outputs are free inputs of both views and whose inputs are
// compared: a flip-flop, a latch, a black box; or a pad, whose outside is free and
// whose drive from inside is compared.
struct Cut {
    Cut(const Qdm_Block* b, CutKind k) : block(b), kind(k) {}

    const Qdm_Block* block;
    CutKind kind;
    PadKind pad = PadKind::in;
    int init = 0;
    std::vector<CutInput> inputs;
    std::vector<std::pair<std::string, std::uint64_t>> outputs; // keys of the free values
    PinRef pad_logical;
    PinRef pad_physical{-1, false, VZ};
    std::int32_t logical_source = -1; // the pad's outside in each view
    std::int32_t physical_source = -1;
    const Qdm_Block* physical = nullptr;

    std::uint64_t key_of(const std::string& output) const {
        for (const auto& [name, key] : outputs)
            if (strcasecmp(name.c_str(), output.c_str()) == 0)
                return key;
        return 0;
    }
};

// A physical net and a logical net whose value it carries, ordered by physical net.
struct NetLink {
    std::int32_t physical;
    std::int32_t logical;
    auto operator<=>(const NetLink&) const = default;
};

// The lanes where something was found: how many, and the first vector.
struct Tally {
    std::uint64_t count = 0;
    std::uint64_t first = 0;
    // Counts the lanes of the batch; true when they are the first found.
    bool add(Word lanes, int batch);
};

// A physical net of several drivers, with the logical nets it carries.
struct Short {
    std::int32_t physical;
    std::vector<std::int32_t> logical;
    Tally found{};
};

struct Check {
    std::string label;
    bool port; // a pad's value but its own outside, Z included; else known values only
    PinRef logical;
    PinRef physical;
    std::int32_t logical_source = -1, physical_source = -1;
    bool within_logical = false; // "physical" is a net of the logical view too
    Tally differ{};
    Value logical_value = VX;
    Value physical_value = VX;
};

class Checker {
public:
    Checker(const Qdm_CorrRecord& rec, const CellLibrary& lib) : rec_(rec), lib_(lib) {}

    void build();
    void simulate(std::uint64_t seed, int batches);
    std::vector<std::string> problems() const;
    // A loop of the logical view that no cut breaks is the only problem: nothing
    // could be simulated, and nothing else was found.
    bool no_verdict() const { return logical_loop_ && problems_.size() == 1; }

private:
    // The logical view (flow_logical.cpp)
    void read_logical();
    void logical_leaf(const Qdm_Block* block);
    void logical_prim(const Qdm_Block* block);
    void logical_combinational(const Qdm_Block* block, OutRef out);
    void logical_decomposed(const Qdm_Block* block);
    void logical_buffer(const Qdm_Block* block, bool plain, OutRef out);
    void logical_gate(const Qdm_Block* block, std::uint32_t op, OutRef out);
    void logical_tristate(const Qdm_Block* block);
    void logical_rom(const Qdm_Block* block);
    void logical_storage(const Qdm_Block* block, CutKind kind);
    void logical_pad(const Qdm_Block* block);
    void logical_box(const Qdm_Block* block);
    OutRef logical_out(const Qdm_Block* block);
    struct Source {
        std::uint64_t key;
        std::int32_t cell;
    };
    Source free_input(View& view, const std::string& name, OutRef out, std::uint64_t key = 0);

    // The physical view (flow_physical.cpp)
    void read_physical();
    void physical_leaf(const Qdm_Block* block);
    void physical_lut(const Qdm_Block* block);
    void physical_rules(const Qdm_Block* block, const CellModel& model);
    void physical_rom(const Qdm_Block* block, const CellModel& model);
    void physical_cut(const Qdm_Block* block, CutKind kind, const CellModel* model);
    Cut* counterpart(const Qdm_Block* block, CutKind kind, bool quiet);
    const std::multimap<std::string, std::size_t>& cuts_held(const Qdh_MapCorrBlock* corr);
    PinRef physical_in(const Qdm_Pin* pin, Value dangle = VX);

    // The checks
    void cut_checks(Cut& cut);
    void correlation_checks();
    void cut_loops();
    void short_checks();
    const char* trashcan_of(const Qdm_Block* block) const;
    std::string loop_text(const char* view, const std::vector<std::string>& loop) const;
    void unsupported(const std::string& what) { problems_.push_back("cannot simulate " + what); }

    const Qdm_CorrRecord& rec_;
    const CellLibrary& lib_;
    View logical_{false}, physical_{true};
    std::vector<Cut> cuts_;
    std::unordered_map<const Qdm_Block*, std::size_t> cut_of_;
    std::unordered_map<const Qdh_MapCorrBlock*, std::multimap<std::string, std::size_t>> held_;
    std::vector<Check> checks_;
    std::vector<NetLink> links_; // sorted, each once
    std::vector<Short> shorts_;
    bool looped_ = false; // a loop is left: nothing is simulated
    bool logical_loop_ = false;
    std::vector<std::string> problems_;
    std::uint64_t next_key_ = 0;
    int vectors_ = 0;
};

} // namespace flowcheck

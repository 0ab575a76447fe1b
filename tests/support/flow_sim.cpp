/*
 * Simulates a netlist of cells and nets on 64 independent lanes at once, each lane holding 0, 1, Z
 * or X. The add_ calls and hold() build the netlist in flat arrays, and schedule() turns it into
 * an evaluation order that run() needs and that must be rebuilt after the netlist changes. Within
 * a pass, eval() computes a cell, drive() collects its outputs by strength in acc_, and resolve()
 * merges them into nets_. Passes repeat until the holding nets stop changing. net_value(),
 * pad_value(), shorted() and may_conflict() then read what the last pass left behind.
 */
#include "flow_sim.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace flowcheck {

namespace {

// Two rails per lane: may be 0, may be 1 (both for an unknown value).
using Rails = std::pair<Word, Word>;

// A lane is coded in (v, z) as 0 = (0,0), 1 = (1,0), Z = (0,1) and X = (1,1). Both Z and X have z
// set, so both raise the two rails, and logic treats a floating input as unknown.
Rails to_rails(Lanes a) {
    return {~a.v | a.z, a.v | a.z};
}
// Two raised rails become (1,1), which is X, so Z never comes back out of logic. A lane with
// neither rail set would read as 0, hence every operation on rails has to keep at least one of
// them set.
Lanes from_rails(Rails r) {
    return {r.second, r.first & r.second};
}

// The SplitMix64 step used as a stateless hash: equal inputs give equal outputs, and the unsigned
// arithmetic wraps by definition.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The factor 4 leaves room for draws n = 0 to 3 in each batch, so draw 2 of batch 5 (22) cannot
// meet a draw of batch 6 (24 and up). Nothing is stored between calls, so a source gives the same
// word in every pass of one run.
std::uint64_t draw(std::uint64_t seed, std::uint64_t key, std::uint64_t batch, std::uint64_t n) {
    return mix(mix(mix(seed) ^ key) ^ (batch * 4 + n));
}

} // namespace

const char* value_text(Value value) {
    static const char* const texts[] = {"0", "1", "Z", "X"};
    return texts[value & 3];
}

// nets_, acc_ and held_ grow together because the returned id indexes all three.
std::int32_t BitSim::add_net() {
    nets_.push_back(Lanes{});
    acc_.push_back(Acc{});
    held_.push_back(false);
    return static_cast<std::int32_t>(nets_.size() - 1);
}

// The new net gets no driver here. It receives its value from run(), which copies net into it
// after each pass, so its readers see the value of the pass before.
std::int32_t BitSim::hold(std::int32_t net) {
    const std::int32_t holding = add_net();
    held_.back() = true;
    holds_.emplace_back(holding, net);
    return holding;
}

std::int32_t BitSim::add_cell(std::string name, Kind kind, std::vector<PinRef> ins,
                              std::vector<OutRef> outs) {
    // The offsets are the array sizes before the insertions below, so this must come first. The
    // last three fields start at zero; the add_ functions that need a code range or a key fill
    // them in afterwards.
    Cell cell{kind,
              static_cast<std::uint32_t>(ins_.size()),
              static_cast<std::uint32_t>(ins.size()),
              static_cast<std::uint32_t>(outs_.size()),
              static_cast<std::uint32_t>(outs.size()),
              0,
              0,
              0};
    ins_.insert(ins_.end(), ins.begin(), ins.end());
    outs_.insert(outs_.end(), outs.begin(), outs.end());
    cells_.push_back(cell);
    names_.push_back(std::move(name));
    return static_cast<std::int32_t>(cells_.size() - 1);
}

std::int32_t BitSim::add_expr(std::string name, std::vector<PinRef> ins, const Expr& expr,
                              OutRef out) {
    std::int32_t id = add_cell(std::move(name), Kind::expr, std::move(ins), {out});
    // first_code and num_code index a different array for each kind: code_ here, rules_ in
    // add_rules() and table_ in add_table(). The offset has to be read before the append.
    cells_[id].first_code = static_cast<std::uint32_t>(code_.size());
    cells_[id].num_code = static_cast<std::uint32_t>(expr.code.size());
    code_.insert(code_.end(), expr.code.begin(), expr.code.end());
    return id;
}

// Evaluates the postfix code on 64 addresses at a time, with address a in bit a % 64 of word a /
// 64. That is the layout eval_table() reads, so the result fits add_table() when the pins keep
// their order. The code must leave its result on top of the stack.
std::vector<Word> truth_table(const Expr& expr) {
    const std::uint32_t n = expr.num_inputs;
    // Eight inputs need 256 bits, so 1 << 2 = 4 words. With fewer than six inputs the table
    // repeats within its single word: the AND of inputs 0 and 1 gives 0x8888888888888888, the
    // four-bit pattern 1000 sixteen times.
    const std::size_t words = n > 6 ? std::size_t(1) << (n - 6) : 1;
    // Input i over the 64 addresses of one word, for i < 6.
    static constexpr Word low[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull,
                                    0xF0F0F0F0F0F0F0F0ull, 0xFF00FF00FF00FF00ull,
                                    0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
    std::vector<Word> table(words);
    std::vector<Word> stack;
    for (std::size_t w = 0; w < words; ++w) {
        stack.clear();
        for (std::uint32_t code : expr.code) {
            // The low three bits hold the operation and the rest the input number. Inputs from 6
            // up are constant across a word and follow the word number: in word 2 of an
            // eight-input table, input 6 is all zeros and input 7 all ones.
            const std::uint32_t op = code & 7, i = code >> 3;
            if (op == Expr::input)
                stack.push_back(i < 6 ? low[i] : (w >> (i - 6)) & 1 ? ~Word(0) : 0);
            else if (op == Expr::zero || op == Expr::one)
                stack.push_back(op == Expr::one ? ~Word(0) : 0);
            else if (op == Expr::inv)
                stack.back() = ~stack.back();
            else {
                const Word b = stack.back();
                stack.pop_back();
                stack.back() = op == Expr::and_  ? stack.back() & b
                               : op == Expr::or_ ? stack.back() | b
                                                 : stack.back() ^ b;
            }
        }
        table[w] = stack.back();
    }
    return table;
}

std::int32_t BitSim::add_rules(std::string name, std::vector<PinRef> ins, std::vector<OutRef> outs,
                               std::vector<Rule> rules) {
    std::int32_t id = add_cell(std::move(name), Kind::rules, std::move(ins), std::move(outs));
    cells_[id].first_code = static_cast<std::uint32_t>(rules_.size());
    cells_[id].num_code = static_cast<std::uint32_t>(rules.size());
    // Rules keep their order, which is their priority: in each lane eval_rules() uses the first
    // one that matches.
    for (Rule& rule : rules)
        rules_.push_back(std::move(rule));
    return id;
}

std::int32_t BitSim::add_table(std::string name, std::vector<PinRef> ins, std::vector<Word> init,
                               OutRef out) {
    std::int32_t id = add_cell(std::move(name), Kind::table, std::move(ins), {out});
    cells_[id].first_code = static_cast<std::uint32_t>(table_.size());
    cells_[id].num_code = static_cast<std::uint32_t>(init.size());
    table_.insert(table_.end(), init.begin(), init.end());
    return id;
}

std::int32_t BitSim::add_source(std::string name, std::uint64_t key, OutRef out) {
    std::int32_t id = add_cell(std::move(name), Kind::source, {}, {out});
    // Sources with the same key draw the same values. External ones are also listed by net, so
    // that pad_value() can leave one of them out.
    cells_[id].key = key;
    if (out.drive == Drive::external && out.net >= 0)
        externals_[out.net].push_back(id);
    return id;
}

// Kahn's order over cells and nets: a net is resolved once all its drivers ran, a
// cell runs once all its input nets are resolved.
std::vector<std::string> BitSim::schedule() {
    const std::size_t n_nets = nets_.size();
    // A cell that reads one net on two pins is counted twice here and listed twice in readers, so
    // the two decrements in resolved() bring it to zero exactly once.
    std::vector<std::uint32_t> waiting_drivers(n_nets, 0), waiting_inputs(cells_.size(), 0);
    std::vector<std::vector<std::int32_t>> readers(n_nets);
    for (std::size_t c = 0; c < cells_.size(); ++c) {
        const Cell& cell = cells_[c];
        for (std::uint32_t i = 0; i < cell.num_in; ++i)
            if (std::int32_t net = ins_[cell.first_in + i].net; net >= 0) {
                readers[static_cast<std::size_t>(net)].push_back(static_cast<std::int32_t>(c));
                ++waiting_inputs[c];
            }
        for (std::uint32_t o = 0; o < cell.num_out; ++o)
            if (std::int32_t net = outs_[cell.first_out + o].net; net >= 0)
                ++waiting_drivers[static_cast<std::size_t>(net)];
    }
    order_.clear();
    std::vector<std::int32_t> ready;
    // Order entries are cells as c >= 0 and nets as ~net, which is negative even for net 0. A held
    // net releases its readers but gets no entry, since resolving it in a pass would overwrite the
    // value run() copied into it.
    auto resolved = [&](std::int32_t net) {
        if (!held_[static_cast<std::size_t>(net)])
            order_.push_back(~net);
        for (std::int32_t c : readers[static_cast<std::size_t>(net)])
            if (--waiting_inputs[static_cast<std::size_t>(c)] == 0)
                ready.push_back(c);
    };
    // This scan must come before the nets without drivers are resolved. Resolving them first could
    // bring a cell to zero and queue it, and the scan would then queue it a second time.
    for (std::size_t c = 0; c < cells_.size(); ++c)
        if (waiting_inputs[c] == 0)
            ready.push_back(static_cast<std::int32_t>(c));
    for (std::size_t net = 0; net < n_nets; ++net)
        if (waiting_drivers[net] == 0)
            resolved(static_cast<std::int32_t>(net));
    std::vector<bool> done(cells_.size(), false);
    while (!ready.empty()) {
        std::int32_t c = ready.back();
        ready.pop_back();
        done[static_cast<std::size_t>(c)] = true;
        order_.push_back(c);
        const Cell& cell = cells_[static_cast<std::size_t>(c)];
        for (std::uint32_t o = 0; o < cell.num_out; ++o)
            if (std::int32_t net = outs_[cell.first_out + o].net;
                net >= 0 && --waiting_drivers[static_cast<std::size_t>(net)] == 0)
                resolved(net);
    }
    // Cells left here sit on a loop or downstream of one. They never enter order_, so they are not
    // evaluated, and the nets they drive keep the X set by run(). An empty result means that
    // everything was scheduled.
    pending_.clear();
    for (std::size_t c = 0; c < cells_.size(); ++c)
        if (!done[c])
            pending_.push_back(static_cast<std::int32_t>(c));
    return loop_names(pending_);
}

// Tarjan's strongly connected components over the cells left waiting, on an explicit
// stack: a net is on a loop when one of its drivers and one of its readers share a
// component that is a cycle (more than one cell, or a cell that reads itself).
std::vector<std::int32_t> BitSim::looped_nets() const {
    // Works on pending_ from the last schedule(). Nodes below are positions in pending_, not cell
    // ids.
    const std::size_t n = pending_.size();
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> readers;
    for (std::size_t i = 0; i < n; ++i) {
        const Cell& cell = cells_[static_cast<std::size_t>(pending_[i])];
        for (std::uint32_t k = 0; k < cell.num_in; ++k)
            if (std::int32_t net = ins_[cell.first_in + k].net; net >= 0)
                readers[net].push_back(static_cast<std::int32_t>(i));
    }
    // The nets each waiting cell drives that waiting cells read.
    std::vector<std::vector<std::int32_t>> driven(n);
    std::vector<std::vector<std::int32_t>> next(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Cell& cell = cells_[static_cast<std::size_t>(pending_[i])];
        // Unconnected outputs drop out by themselves, because readers has no negative key.
        for (std::uint32_t k = 0; k < cell.num_out; ++k)
            if (auto it = readers.find(outs_[cell.first_out + k].net); it != readers.end()) {
                driven[i].push_back(it->first);
                next[i].insert(next[i].end(), it->second.begin(), it->second.end());
            }
    }
    // index is the visit number, with -1 for unvisited. comp stays -1 while a node is still on the
    // stack, which is how an edge into a finished component is told from one that closes a cycle.
    std::vector<std::int32_t> index(n, -1), low(n, 0), comp(n, -1), comp_size;
    std::vector<std::int32_t> stack;
    std::vector<std::pair<std::int32_t, std::size_t>> frames; // node, next edge
    std::int32_t counter = 0;
    auto enter = [&](std::int32_t v) {
        index[static_cast<std::size_t>(v)] = low[static_cast<std::size_t>(v)] = counter++;
        stack.push_back(v);
        frames.emplace_back(v, 0);
    };
    for (std::size_t root = 0; root < n; ++root) {
        if (index[root] >= 0)
            continue;
        enter(static_cast<std::int32_t>(root));
        while (!frames.empty()) {
            // Taken by value, because enter() may reallocate frames. The edge counter is advanced
            // before entering w, so the walk resumes at the following edge when w is done.
            const auto v = static_cast<std::size_t>(frames.back().first);
            if (frames.back().second < next[v].size()) {
                const std::int32_t w = next[v][frames.back().second++];
                const auto wi = static_cast<std::size_t>(w);
                if (index[wi] < 0)
                    enter(w);
                else if (comp[wi] < 0)
                    low[v] = std::min(low[v], index[wi]);
                continue;
            }
            frames.pop_back();
            if (!frames.empty()) {
                const auto up = static_cast<std::size_t>(frames.back().first);
                low[up] = std::min(low[up], low[v]);
            }
            // Equal values mark the first visited node of a component, and everything above it on
            // the stack belongs to it. For A -> B -> A, A has index 0 and B index 1; the edge back
            // to A lowers low[B] to 0, so B closes nothing and A then pops both, giving size 2.
            if (low[v] != index[v])
                continue;
            const auto id = static_cast<std::int32_t>(comp_size.size());
            comp_size.push_back(0);
            std::int32_t w;
            do {
                w = stack.back();
                stack.pop_back();
                comp[static_cast<std::size_t>(w)] = id;
                ++comp_size.back();
            } while (static_cast<std::size_t>(w) != v);
        }
    }
    std::vector<std::int32_t> nets;
    // A component of one cell counts only when the cell reads its own net, hence the j == i test.
    // A net with several drivers on the loop is found once for each, so the list is sorted and
    // made unique below.
    for (std::size_t i = 0; i < n; ++i)
        for (std::int32_t net : driven[i])
            for (std::int32_t j : readers.at(net))
                if (comp[static_cast<std::size_t>(j)] == comp[i] &&
                    (comp_size[static_cast<std::size_t>(comp[i])] > 1 ||
                     static_cast<std::size_t>(j) == i)) {
                    nets.push_back(net);
                    break;
                }
    std::sort(nets.begin(), nets.end());
    nets.erase(std::unique(nets.begin(), nets.end()), nets.end());
    return nets;
}

// Moves input pins only; drivers and the nets recorded by hold() stay. Mapping a looped net to its
// holding net therefore cuts the loop, as the readers no longer wait for the drivers. Each pin is
// looked up once, so with a -> b and b -> c a pin on a ends at b. Call schedule() again
// afterwards.
void BitSim::move_readers(const std::unordered_map<std::int32_t, std::int32_t>& to) {
    for (PinRef& in : ins_)
        if (auto it = to.find(in.net); it != to.end())
            in.net = it->second;
}

// Counts output pins, not cells, so two outputs of one cell on the same net make it shared. The
// ids come out in ascending order.
std::vector<std::int32_t> BitSim::shared_nets() const {
    std::vector<std::uint32_t> drivers(nets_.size(), 0);
    for (const OutRef& out : outs_)
        if (out.net >= 0)
            ++drivers[static_cast<std::size_t>(out.net)];
    std::vector<std::int32_t> nets;
    for (std::size_t net = 0; net < drivers.size(); ++net)
        if (drivers[net] > 1)
            nets.push_back(static_cast<std::int32_t>(net));
    return nets;
}

// The cells of one loop among the cells left waiting: walk from one of them to a
// waiting driver of a waiting input until a cell comes round again.
std::vector<std::string> BitSim::loop_names(const std::vector<std::int32_t>& pending) const {
    if (pending.empty())
        return {};
    std::vector<bool> is_pending(cells_.size(), false);
    for (std::int32_t c : pending)
        is_pending[static_cast<std::size_t>(c)] = true;
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> drivers;
    for (std::int32_t c : pending) {
        const Cell& cell = cells_[static_cast<std::size_t>(c)];
        for (std::uint32_t o = 0; o < cell.num_out; ++o)
            if (std::int32_t net = outs_[cell.first_out + o].net; net >= 0)
                drivers[net].push_back(c);
    }
    // seen_at gives the position of a cell in path. When the walk returns to a cell, the path
    // before that position only led into the loop and is dropped: for D, A, B and then A again,
    // names starts at 1 with A, B.
    std::unordered_map<std::int32_t, std::size_t> seen_at;
    std::vector<std::int32_t> path;
    std::int32_t c = pending.front();
    while (!seen_at.count(c)) {
        seen_at[c] = path.size();
        path.push_back(c);
        const Cell& cell = cells_[static_cast<std::size_t>(c)];
        std::int32_t next = -1;
        for (std::uint32_t i = 0; i < cell.num_in && next < 0; ++i) {
            auto it = drivers.find(ins_[cell.first_in + i].net);
            if (it != drivers.end())
                next = it->second.front();
        }
        if (next < 0) // waits only on cells outside any loop: cannot happen
            break;
        c = next;
    }
    std::vector<std::string> names;
    for (std::size_t i = seen_at.count(c) ? seen_at[c] : 0; i < path.size(); ++i)
        names.push_back(names_[static_cast<std::size_t>(path[i])]);
    // The walk went from reader to driver, so reversing lists the cells in the direction the
    // signal flows.
    std::reverse(names.begin(), names.end());
    return names;
}

// Every value a pass gives is at least as known as the last one's (the logic is
// monotone in what it knows), so that the holding nets settle within one pass per
// lane that becomes known.
void BitSim::run(std::uint64_t seed, std::uint64_t batch) {
    seed_ = seed;
    batch_ = batch;
    // Starting from X also keeps anything from an earlier batch out of the holding nets.
    std::fill(nets_.begin(), nets_.end(), all_lanes(VX)); // what a net in a loop keeps
    // With two holding nets this is 129: at most 128 passes in which a lane becomes known, and one
    // that sees no change. Without holding nets a single pass is enough.
    const std::size_t max_passes = 64 * holds_.size() + 1;
    bool settled = false;
    for (std::size_t n = 0; n < max_passes && !settled; ++n) {
        pass();
        settled = true;
        for (const auto& [holding, net] : holds_) {
            Lanes& before = nets_[static_cast<std::size_t>(holding)];
            const Lanes now = nets_[static_cast<std::size_t>(net)];
            // The copy below must happen even once settled is false, since the next pass reads
            // every holding net.
            settled = settled && !lanes_differ(before, now);
            before = now;
        }
    }
}

void BitSim::pass() {
    // Drives accumulate in acc_, so leftovers of the previous pass would count as extra drivers.
    // After the last pass acc_ stays filled for pad_value(), shorted() and may_conflict().
    std::fill(acc_.begin(), acc_.end(), Acc{});
    for (std::int32_t item : order_) {
        if (item < 0)
            resolve(~item);
        else
            eval(cells_[static_cast<std::size_t>(item)]);
    }
}

// An unconnected pin sees its dangle value as it is: the inversion belongs to the net.
Lanes BitSim::seen(const PinRef& pin) const {
    if (pin.net < 0)
        return all_lanes(pin.dangle);
    const Lanes value = nets_[static_cast<std::size_t>(pin.net)];
    return pin.inverted ? invert(value) : value;
}

void BitSim::eval(const Cell& cell) {
    switch (cell.kind) {
    case Kind::expr:
        drive(outs_[cell.first_out], eval_expr(cell));
        break;
    case Kind::rules:
        eval_rules(cell);
        break;
    case Kind::table:
        drive(outs_[cell.first_out], eval_table(cell));
        break;
    case Kind::source: {
        const Lanes value = source_value(cell);
        // The address difference gives the cell's id, so eval() must be handed an element of
        // cells_ and not a copy. The value is kept apart because acc_ merges all external sources
        // of a net.
        if (outs_[cell.first_out].drive == Drive::external)
            external_value_[static_cast<std::int32_t>(&cell - cells_.data())] = value;
        drive(outs_[cell.first_out], value);
        break;
    }
    }
}

// Runs the same postfix code as truth_table(), but on rails. Rails are (may be 0, may be 1), so 0
// AND X is (1,0) with (1,1), giving (1,0), a known 0. Operands are treated as unrelated: a AND NOT
// a is X when a is X. stack_ is scratch space shared with eval_table().
Lanes BitSim::eval_expr(const Cell& cell) {
    stack_.clear();
    for (std::uint32_t k = 0; k < cell.num_code; ++k) {
        const std::uint32_t code = code_[cell.first_code + k];
        const std::uint32_t op = code & 7;
        if (op == Expr::input) {
            stack_.push_back(to_rails(seen(ins_[cell.first_in + (code >> 3)])));
            continue;
        }
        if (op == Expr::zero || op == Expr::one) {
            stack_.push_back(op == Expr::one ? Rails{0, ~Word(0)} : Rails{~Word(0), 0});
            continue;
        }
        if (op == Expr::inv) {
            // Inverting only swaps what may be 0 with what may be 1, so an unknown stays unknown.
            std::swap(stack_.back().first, stack_.back().second);
            continue;
        }
        const Rails b = stack_.back();
        stack_.pop_back();
        Rails& a = stack_.back();
        if (op == Expr::and_)
            a = {a.first | b.first, a.second & b.second};
        else if (op == Expr::or_)
            a = {a.first & b.first, a.second | b.second};
        else
            a = {(a.first & b.first) | (a.second & b.second),
                 (a.first & b.second) | (a.second & b.first)};
    }
    return from_rails(stack_.back());
}

void BitSim::eval_rules(const Cell& cell) {
    Lanes out[Rule::max_outputs] = {};
    Lanes seen_in[Rule::max_inputs];
    // The limits keep the fixed arrays in bounds; pins beyond them are neither read nor driven.
    const std::uint32_t n_in = std::min(cell.num_in, Rule::max_inputs);
    const std::uint32_t n_out = std::min(cell.num_out, Rule::max_outputs);
    for (std::uint32_t i = 0; i < n_in; ++i)
        seen_in[i] = seen(ins_[cell.first_in + i]);
    // Holds the lanes no rule has matched yet. Each rule matches only within it, so the lanes it
    // writes are disjoint from earlier ones and the results can be ORed into out.
    Word open = ~Word(0);
    for (std::uint32_t r = 0; r < cell.num_code && open; ++r) {
        const Rule& rule = rules_[cell.first_code + r];
        Word match = open;
        for (std::uint32_t i = 0; i < n_in; ++i) {
            const Lanes s = seen_in[i];
            // The three value patterns need a known level: an X lane has both v and z set and
            // matches none of them, so it stays open for a later rule.
            switch (rule.patterns[i]) {
            case Rule::any:
            case Rule::always:
                break;
            case Rule::is0:
                match &= ~s.v & ~s.z;
                break;
            case Rule::is1:
                match &= s.v & ~s.z;
                break;
            case Rule::isZ:
                match &= s.z & ~s.v;
                break;
            case Rule::never:
                match = 0;
                break;
            }
        }
        for (std::uint32_t o = 0; o < n_out; ++o) {
            const Rule::Action& act = rule.actions[o];
            Lanes value = all_lanes(act.value);
            if (act.pass) {
                // act.input must be below n_in, as only those entries were filled from pins.
                value = seen_in[act.input];
                value.v |= value.z; // a buffer of a floating input is unknown
                if (act.inverting)
                    value = invert(value);
            }
            out[o].v |= match & value.v;
            out[o].z |= match & value.z;
        }
        open &= ~match;
    }
    // Lanes that no rule matched become X, with both bits set.
    for (std::uint32_t o = 0; o < n_out; ++o) {
        out[o].v |= open;
        out[o].z |= open;
        drive(outs_[cell.first_out + o], out[o]);
    }
}

// A multiplexer tree over the table, address bit 0 first.
Lanes BitSim::eval_table(const Cell& cell) {
    const std::uint32_t n = cell.num_in;
    // One entry per address, so time and memory double with each input, and the table must hold at
    // least 2^n bits.
    stack_.assign(std::size_t(1) << n, Rails{});
    for (std::size_t a = 0; a < stack_.size(); ++a) {
        const bool bit = (table_[cell.first_code + a / 64] >> (a % 64)) & 1;
        stack_[a] = bit ? Rails{0, ~Word(0)} : Rails{~Word(0), 0};
    }
    // Neighbours differ in address bit 0, so each step picks within pairs and halves the list. An
    // unknown select merges both entries, which stays known if they agree. For an OR table 0,1,1,1
    // with input 0 = X and input 1 = 1, the pairs become X and 1, and input 1 picks the 1.
    for (std::uint32_t i = 0; i < n; ++i) {
        const Rails sel = to_rails(seen(ins_[cell.first_in + i]));
        const std::size_t half = stack_.size() >> (i + 1);
        for (std::size_t j = 0; j < half; ++j) {
            // Copies are needed because the result goes into the same array. Entry j is written at
            // or below 2j, so pairs still to be read are untouched.
            const Rails lo = stack_[2 * j], hi = stack_[2 * j + 1];
            stack_[j] = {(sel.second & hi.first) | (sel.first & lo.first),
                         (sel.second & hi.second) | (sel.first & lo.second)};
        }
    }
    return from_rails(stack_[0]);
}

Lanes BitSim::source_value(const Cell& cell) const {
    const Word value = draw(seed_, cell.key, batch_, 0);
    if (outs_[cell.first_out].drive != Drive::external)
        return {value, 0};
    // ANDing two draws makes about a quarter of the lanes float. Clearing value there gives (0,1),
    // which is Z; a v left set would make it X.
    const Word floating = draw(seed_, cell.key, batch_, 1) & draw(seed_, cell.key, batch_, 2);
    return {value & ~floating, floating};
}

void BitSim::drive(const OutRef& out, Lanes value) {
    if (out.net < 0)
        return;
    if (out.inverted)
        value = invert(value);
    // A Z lane is in none of the three masks and so adds no drive at all. An X lane only raises
    // the may masks, never the sure ones.
    const Word is0 = ~value.v & ~value.z, is1 = value.v & ~value.z, isX = value.v & value.z;
    Acc& acc = acc_[static_cast<std::size_t>(out.net)];
    switch (out.drive) {
    case Drive::strong:
        acc.strong.add(is0 | isX, is1 | isX, is0, is1);
        break;
    case Drive::weak1: // an unknown value: a strong 0 or a weak 1
        acc.strong.add(is0 | isX, 0, is0, 0);
        acc.weak.add(0, is1 | isX, 0, is1);
        break;
    // The mirror image of weak1: a strong 1 or a weak 0.
    case Drive::weak0:
        acc.strong.add(0, is1 | isX, 0, is1);
        acc.weak.add(is0 | isX, 0, is0, 0);
        break;
    case Drive::weak:
        acc.weak.add(is0 | isX, is1 | isX, is0, is1);
        break;
    case Drive::external:
        acc.external.add(is0 | isX, is1 | isX, is0, is1);
        break;
    }
}

namespace {

// Strong drives win; where none surely drives, the outside's may; then the weak
// ones. A lane that may take two values (floating among them) is unknown.
Lanes resolve_levels(const Drives& strong, const Drives& external, const Drives& weak) {
    // A level hides those below it only where it surely drives 0 or 1. A strong X thus still lets
    // the weaker levels add what they may drive.
    const Word below_strong = ~(strong.is0 | strong.is1);
    const Word below_external = below_strong & ~(external.is0 | external.is1);
    const Word may0 = strong.may0 | (below_strong & external.may0) | (below_external & weak.may0);
    const Word may1 = strong.may1 | (below_strong & external.may1) | (below_external & weak.may1);
    const Word may_float = below_external & ~(weak.is0 | weak.is1);
    // With no driver at all this gives (0,1), Z. The may0 & may_float term covers a lane that may
    // be 0 or float: without it v would be 0 and the lane would read as Z instead of X. Sure
    // drives of both 0 and 1 also end as X.
    return {may1 | (may0 & may_float), (may0 & may1) | may_float};
}

} // namespace

// Correct only after all drivers of the net have run in this pass, which the order from schedule()
// guarantees.
void BitSim::resolve(std::int32_t net) {
    const Acc& a = acc_[static_cast<std::size_t>(net)];
    nets_[static_cast<std::size_t>(net)] = resolve_levels(a.strong, a.external, a.weak);
}

Lanes BitSim::net_value(std::int32_t net) const {
    return nets_[static_cast<std::size_t>(net)];
}

// Gives the net as it would be without the external source own, a cell id from add_source(). The
// external level is rebuilt from the values saved in eval(), since one source cannot be taken back
// out of acc_. If own is the only external source and nothing else drives, the result is Z. Needs
// an earlier run(), as at() throws for a source without a saved value.
Lanes BitSim::pad_value(std::int32_t net, std::int32_t own) const {
    const Acc& a = acc_[static_cast<std::size_t>(net)];
    Drives others;
    if (auto it = externals_.find(net); it != externals_.end())
        for (std::int32_t source : it->second)
            if (source != own) {
                const Lanes v = external_value_.at(source);
                const Word is0 = ~v.v & ~v.z, is1 = v.v & ~v.z;
                others.add(is0, is1, is0, is1);
            }
    return resolve_levels(a.strong, others, a.weak);
}

// The strong drives decide where any may drive; then the outside's; then the weak.
Word BitSim::shorted(std::int32_t net) const {
    // Reports only certain shorts: a lower level counts just where the levels above cannot drive
    // at all, so the masks use may0 and may1. A strong X over an external 0 and 1 is therefore not
    // reported here.
    const Acc& a = acc_[static_cast<std::size_t>(net)];
    const Word strong = a.strong.may0 | a.strong.may1;
    const Word outside = a.external.may0 | a.external.may1;
    return (a.strong.is0 & a.strong.is1) |
           (~strong & ((a.external.is0 & a.external.is1) | (~outside & a.weak.is0 & a.weak.is1)));
}

// A lower kind may decide wherever the kinds above it might not drive.
Word BitSim::may_conflict(std::int32_t net) const {
    // Here the masks use the sure drives, so that same strong X does not hide the external level,
    // while a strong known 1 does.
    const Acc& a = acc_[static_cast<std::size_t>(net)];
    const Word strong = a.strong.is0 | a.strong.is1;
    const Word outside = a.external.is0 | a.external.is1;
    return a.strong.pair | (~strong & (a.external.pair | (~outside & a.weak.pair)));
}

} // namespace flowcheck

// The mapping stages on seeded random circuits of the shipped cells: input and
// two-way pads, look-up tables with constants, buffers and inverters, flip-flops
// with inverted or dangling controls, tristate, pulled and open-drain buses,
// output pads and no_clip signals. Each circuit goes through trim (twice, with a
// simulation between), gather_constants, push_bufinv, decompose_cct, cover and
// tie_off as commands;
// after each stage every pad, every flip-flop input (as the cell sees it: through
// its inversion, the dangle value when unconnected) and every observed signal that
// is still there must carry the same value as before under every assignment of the
// circuit's sources, three-valued (0, 1, Z, and X for unknown: a value that was X
// before may become anything). Until the cover no no_clip signal may go. A second
// run of the same circuit writes the same dump, byte for byte, and no stage may
// report an error. After every stage the library's circuit check must find the
// circuit consistent: a dangling pin or a miscounted load is a fault of that stage
// even where the function survives.
//
// KOR_STAGES_SEEDS=N runs N seeds instead of the default 60, from
// KOR_STAGES_SEED0 (default 1), and KOR_STAGES_SIZE=N makes circuits of about N
// gates (default 8): the larger sweep of a developer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "basmamgr.h"
#include "basmmbdd.h"
#include "basmmcct.h"
#include "basmmcheck.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "port/port_msg.h"
#include "test_files.h"
#include "test_scale.h"
#include "ut/ut_strobj.h"

namespace {

// ---------------------------------------------------------------- random circuits

// A circuit dump written block by block; every signal may first take 0 and 1.
class DumpWriter {
public:
    std::int32_t sig(const std::string& name, const char* values = "01", bool no_clip = false) {
        const std::int32_t tag = next_sig_++;
        sigs_ += "MM_SIG( " + std::to_string(tag) + " " + name + " " + values +
                 (no_clip ? " no_clip" : "") + " MM_DRIVE_PINS( ) MM_LOAD_PINS( ) )\n";
        return tag;
    }
    // ins: pin name and its text ("3", "3 INV", "no_sig"); outs: pin name and signal tag.
    void frag(const std::string& name, const std::string& kind,
              const std::vector<std::pair<std::string, std::string>>& ins,
              const std::vector<std::pair<std::string, std::int32_t>>& outs) {
        std::string t = "MM_FRAG( " + std::to_string(next_frag_++) + " " + name + " " + kind;
        t += " MM_IN_PINS(";
        for (const auto& [pin, text] : ins)
            t += " " + pin + " " + text;
        t += " ) MM_OUT_PINS(";
        for (const auto& [pin, tag] : outs)
            t += " " + pin + " " + (tag ? std::to_string(tag) : "no_sig") + " 01";
        frags_ += t + " ) )\n";
    }
    std::string text() const {
        return "MM_CCT(\nMM_CCT_SIGS(\n" + sigs_ + ")\nMM_CCT_FRAGS(\n" + frags_ +
               ")\nMM_ANNO_LIST( )\n)\n";
    }

private:
    std::string sigs_, frags_;
    std::int32_t next_sig_ = 1, next_frag_ = 1;
};

class CircuitGen {
public:
    CircuitGen(std::uint32_t seed, int size) : rng_(seed), size_(size) {}

    std::string make() {
        inputs();
        const int gates = 2 + pick(size_);
        for (int i = 0; i < gates; ++i) {
            gate();
            if (chance(20))
                flip_flop();
            if (chance(12))
                bus();
        }
        outputs();
        return w_.text();
    }

private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    std::string n(const char* stem) { return stem + std::to_string(++count_); }
    std::string any() { return std::to_string(logic_[pick(static_cast<int>(logic_.size()))]); }
    // Recent signals more often: deeper logic.
    std::string late() {
        const int size = static_cast<int>(logic_.size());
        return std::to_string(logic_[size - 1 - pick(size < 4 ? size : 4)]);
    }
    std::string inverted(const std::string& tag, int percent) {
        return chance(percent) ? tag + " INV" : tag;
    }
    // A control input: a signal, a constant or nothing, maybe inverted.
    std::string control() {
        const int kind = pick(10);
        if (kind < 3)
            return "no_sig";
        if (kind < 6 && !constants_.empty())
            return inverted(std::to_string(constants_[pick(static_cast<int>(constants_.size()))]),
                            50);
        return inverted(any(), 30);
    }

    void inputs() {
        const int count = 2 + pick(3);
        for (int i = 0; i < count; ++i) {
            const std::string name = n("i");
            const std::int32_t pad = w_.sig(name);
            w_.frag("p" + name, "MM_RULE_FRAG( IPAD )", {{"SNK", "no_sig"}}, {{"SRC", pad}});
            std::int32_t s = pad;
            if (chance(50)) {
                s = w_.sig(name + "b");
                w_.frag("b" + name, "MM_RULE_FRAG( IBUF )", {{"I", std::to_string(pad)}},
                        {{"O", s}});
            }
            logic_.push_back(s);
            clocks_.push_back(s);
        }
        if (chance(30)) // a source the dump leaves undriven
            logic_.push_back(w_.sig(n("u"), "01", true));
        for (int value = 0; value < 2; ++value) {
            if (!chance(60))
                continue;
            const std::string name = n(value ? "one" : "zero");
            const std::int32_t s = w_.sig(name);
            w_.frag("k" + name, std::string("MM_LUT_FRAG( LUT 0 ") + (value ? "1" : "0") + " )", {},
                    {{"OUT", s}});
            constants_.push_back(s);
            logic_.push_back(s);
        }
        if (chance(20)) { // a constant whose source a trim already removed
            const std::int32_t s = w_.sig(n("k"), chance(50) ? "1" : "0");
            constants_.push_back(s);
            logic_.push_back(s);
        }
    }

    std::string literal(int i) { return (chance(35) ? "!<" : "<") + std::to_string(i) + ">"; }
    std::string equation(int inputs) {
        if (inputs == 1)
            return chance(50) ? "<0>" : "!<0>";
        static const char ops[] = {'*', '+', '@'};
        std::string e = literal(0);
        for (int i = 1; i < inputs; ++i)
            e = "(" + e + ops[pick(3)] + literal(i) + ")";
        return e;
    }
    void gate() {
        const int inputs = 1 + pick(3);
        std::vector<std::pair<std::string, std::string>> ins;
        for (int i = 0; i < inputs; ++i)
            ins.push_back({"I" + std::to_string(i), i == 0 ? late() : any()});
        const std::string name = n("g");
        const std::int32_t out = w_.sig(name + "o", "01", chance(12));
        w_.frag(name, "MM_LUT_FRAG( LUT " + std::to_string(inputs) + " " + equation(inputs) + " )",
                ins, {{"OUT", out}});
        logic_.push_back(out);
    }

    void flip_flop() {
        static const char* const kinds[] = {"FD", "FDC", "FDE", "FDP", "FDCE", "FDPE", "FDCPE"};
        const std::string kind = kinds[pick(7)];
        const std::string type = kind + (chance(50) ? "_I0" : "_I1");
        std::vector<std::pair<std::string, std::string>> ins = {{"D", late()}};
        if (kind.find('E') != std::string::npos)
            ins.push_back({"CE", control()});
        ins.push_back({"CLK", std::to_string(clocks_[pick(static_cast<int>(clocks_.size()))])});
        if (kind.find('P') != std::string::npos)
            ins.push_back({"PRE", control()});
        if (kind.find('C', 1) != std::string::npos)
            ins.push_back({"CLR", control()});
        const std::string name = n("f");
        const std::int32_t q = w_.sig(name + "q");
        w_.frag(name, "MM_RULE_FRAG( " + type + " )", ins, {{"Q", q}});
        logic_.push_back(q);
    }

    // A bus that never has two strong drivers on at once: two tristate buffers on
    // one enable (the second through an inverted pin), a tristate buffer with a
    // pull, open-drain buffers with a pull-up, or a two-way pad with its driver.
    void bus() {
        const std::string name = n("bus");
        const std::int32_t bus = w_.sig(name);
        const std::string enable =
            chance(25) && !constants_.empty()
                ? std::to_string(constants_[pick(static_cast<int>(constants_.size()))])
                : any();
        auto tristate = [&](const char* type, const std::string& suffix, const std::string& e) {
            w_.frag(name + suffix, std::string("MM_RULE_FRAG( ") + type + " )",
                    {{"I", inverted(any(), 20)}, {"E", e}}, {{"O", bus}});
        };
        auto pull = [&](bool up) {
            w_.frag(name + (up ? "pu" : "pd"),
                    std::string("MM_RULE_FRAG( ") + (up ? "PULLUP" : "PULLDOWN") + " )", {},
                    {{"O", bus}});
        };
        switch (pick(4)) {
        case 0:
            tristate("TBUF", "a", enable);
            tristate("TBUF", "b", enable + " INV");
            break;
        case 1:
            tristate("TBUF", "a", inverted(enable, 30));
            pull(chance(50));
            break;
        case 2:
            tristate("TBUF_W1", "a", enable);
            tristate("TBUF_W1", "b", inverted(any(), 30));
            pull(true);
            break;
        default:
            tristate(chance(50) ? "OBUFT" : "TBUF", "a", inverted(enable, 30));
            w_.frag(name + "pad", "MM_RULE_FRAG( BIPAD )", {{"SNK", std::to_string(bus)}},
                    {{"SRC", bus}});
            break;
        }
        logic_.push_back(bus);
    }

    void outputs() {
        const int count = 1 + pick(3);
        for (int i = 0; i < count; ++i) {
            const std::string name = n("o");
            std::string s = i == 0 ? std::to_string(logic_.back()) : late();
            if (chance(40)) {
                const std::int32_t buffered = w_.sig(name + "b");
                w_.frag("b" + name, "MM_RULE_FRAG( OBUF )", {{"I", inverted(s, 20)}},
                        {{"O", buffered}});
                s = std::to_string(buffered);
            }
            w_.frag("p" + name, "MM_RULE_FRAG( OPAD )", {{"SNK", s}}, {{"SRC", 0}});
        }
        if (chance(15) && !constants_.empty())
            w_.frag(
                "p" + n("o"), "MM_RULE_FRAG( OPAD )",
                {{"SNK", std::to_string(constants_[pick(static_cast<int>(constants_.size()))])}},
                {{"SRC", 0}});
    }

    std::mt19937 rng_;
    int size_;
    int count_ = 0;
    DumpWriter w_;
    std::vector<std::int32_t> logic_, clocks_, constants_;
};

// ---------------------------------------------------------------- three-valued evaluation

enum V : char { V0 = '0', V1 = '1', VZ = 'Z', VX = 'X' };

V invert(V v) {
    return v == V0 ? V1 : v == V1 ? V0 : v;
}

// What a driver puts on a net: a value and whether it gives way to strong drivers.
struct Drive {
    V v = VZ;
    bool weak = false;
};

V resolve(const std::vector<Drive>& drives) {
    for (bool weak : {false, true}) {
        V v = VZ;
        for (const Drive& d : drives) {
            if (d.weak != weak || d.v == VZ)
                continue;
            v = v == VZ ? d.v : v == d.v ? v : VX;
        }
        if (v != VZ)
            return v;
    }
    return VZ;
}

// A look-up table's value: where an input is unknown, the value both branches agree on.
V eval_bdd(const MM_BDD_NODE* n, const std::vector<V>& in) {
    if (n->is_terminal())
        return n->is_one() ? V1 : V0;
    const V x = n->get_idx() < in.size() ? in[n->get_idx()] : VX;
    if (x == V1)
        return eval_bdd(n->get_if_child(), in);
    if (x == V0)
        return eval_bdd(n->get_else_child(), in);
    const V a = eval_bdd(n->get_if_child(), in);
    return a == eval_bdd(n->get_else_child(), in) ? a : VX;
}

// The names of a circuit's sources: pads, flip-flops and undriven signals that are
// not constant.
std::vector<std::string> source_names(MM_CCT* cct);

// The circuit compiled for evaluation: its frags in an order where every frag comes
// after the drivers of the signals it reads (what a flip-flop or a pad drives is a
// source, whatever it reads), and what is observed: every pad's SNK, every flip-flop
// input, every signal.
class Evaluator {
public:
    Evaluator(MM_CCT* cct, const std::vector<std::string>& sources) {
        PLIST_ITER it;
        cct->push_sig_iter(it);
        for (MM_SIG* s = cct->get_first_sig(it); s; s = cct->get_next_sig(it)) {
            index_[s] = static_cast<int>(sigs_.size());
            sigs_.push_back(s);
        }
        cct->pop_sig_iter(it);
        std::vector<MM_FRAG*> frags;
        cct->push_frag_iter(it);
        for (MM_FRAG* f = cct->get_first_frag(it); f; f = cct->get_next_frag(it))
            frags.push_back(f);
        cct->pop_frag_iter(it);
        order(frags);
        std::map<std::string, int> source_at;
        for (std::size_t i = 0; i < sources.size(); ++i)
            source_at[sources[i]] = static_cast<int>(i);
        auto find_source = [&](const char* name) {
            auto found = source_at.find(name ? name : "");
            return found == source_at.end() ? -1 : found->second;
        };
        for (MM_FRAG* f : order_) {
            source_of_[f] = find_source(f->get_name());
            if (f->is_lut()) {
                UT_STROBJ eqn;
                f->write_equiv_func_string(&eqn);
                funcs_[f].reset(MM_BDD_FUNC::read_from_name(eqn.get_text()));
            }
            name_watches(f);
        }
        for (MM_SIG* s : sigs_) {
            sig_source_.push_back(find_source(s->get_name()));
            keys_.push_back(std::string("sig ") + s->get_name());
        }
    }

    // Every source the circuit has, by name.
    std::vector<std::string> sources() const {
        std::set<std::string> names;
        for (MM_FRAG* f : order_)
            if (is_source_frag(f))
                names.insert(f->get_name());
        for (MM_SIG* s : sigs_)
            if (s->get_num_drive_pins() == 0 && !is_constant(s))
                names.insert(s->get_name());
        return {names.begin(), names.end()};
    }
    const std::vector<std::string>& keys() const { return keys_; }

    // The observed values, in the order of keys(), under one assignment of the sources
    // (a source this circuit has that the assignment lacks is X).
    std::vector<V> observe(const std::vector<V>& assignment) {
        assignment_ = &assignment;
        drives_.assign(sigs_.size(), {});
        nets_.assign(sigs_.size(), VX);
        done_.assign(sigs_.size(), false);
        for (std::size_t i = 0; i < sigs_.size(); ++i)
            if (sigs_[i]->get_num_drive_pins() == 0) {
                nets_[i] = undriven(sigs_[i], sig_source_[i]);
                done_[i] = true;
            }
        for (MM_FRAG* f : order_)
            evaluate(f);
        std::vector<V> seen;
        for (MM_FRAG* f : order_)
            watch(f, seen);
        for (std::size_t i = 0; i < sigs_.size(); ++i)
            seen.push_back(net(i));
        return seen;
    }

private:
    static bool is_constant(MM_SIG* s) { return s->is_stuck_at_0() || s->is_stuck_at_1(); }
    static std::string type(MM_FRAG* f) { return f->get_model() ? f->get_model_type() : ""; }
    static bool is_storage(MM_FRAG* f) {
        const std::string t = type(f);
        return t.rfind("FD", 0) == 0 || t.rfind("LD", 0) == 0;
    }
    static bool is_pad(const std::string& t) { return t == "OPAD" || t == "BIPAD" || t == "UPAD"; }
    static bool is_source_frag(MM_FRAG* f) {
        const std::string t = type(f);
        return t == "IPAD" || t == "BIPAD" || t == "UPAD" || is_storage(f);
    }

    void order(const std::vector<MM_FRAG*>& frags) {
        std::map<MM_FRAG*, int> waiting;
        std::vector<MM_FRAG*> ready;
        for (MM_FRAG* f : frags) {
            int n = 0;
            if (!is_source_frag(f))
                for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
                    if (MM_SIG* s = f->get_in_pin_by_count(i)->get_sig())
                        n += s->get_num_drive_pins();
            waiting[f] = n;
            if (n == 0)
                ready.push_back(f);
        }
        while (!ready.empty()) {
            MM_FRAG* f = ready.back();
            ready.pop_back();
            order_.push_back(f);
            for (std::int32_t o = 0; o < f->get_num_out_pins(); ++o) {
                MM_SIG* s = f->get_out_pin_by_count(o)->get_sig();
                if (!s)
                    continue;
                PLIST_ITER it;
                s->push_load_pin_iter(it);
                for (MM_PIN* p = s->get_first_load_pin(it); p; p = s->get_next_load_pin(it))
                    if (!is_source_frag(p->get_frag()) && --waiting[p->get_frag()] == 0)
                        ready.push_back(p->get_frag());
                s->pop_load_pin_iter(it);
            }
        }
        EXPECT_EQ(order_.size(), frags.size()) << "a loop through combinational frags";
    }

    void name_watches(MM_FRAG* f) {
        if (is_pad(type(f)))
            keys_.push_back(std::string("pad ") + f->get_name());
        else if (is_storage(f))
            for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
                keys_.push_back(std::string("ff ") + f->get_name() + "." +
                                f->get_in_pin_by_count(i)->get_name());
    }

    V source(int at) const { return at < 0 ? VX : (*assignment_)[static_cast<std::size_t>(at)]; }
    V undriven(MM_SIG* s, int at) const {
        if (s->is_stuck_at_0())
            return V0;
        if (s->is_stuck_at_1())
            return V1;
        if (s->is_stuck_at_Z())
            return VZ;
        return source(at);
    }
    V net(std::size_t i) {
        if (!done_[i])
            nets_[i] = resolve(drives_[i]);
        done_[i] = true;
        return nets_[i];
    }
    // What the frag sees on an input: through the pin's inversion; nothing connected
    // reads Z.
    V input(MM_PIN* pin) {
        MM_SIG* s = pin->get_sig();
        if (!s)
            return VZ;
        const V v = net(static_cast<std::size_t>(index_.at(s)));
        return pin->is_inverted() ? invert(v) : v;
    }
    V input(MM_FRAG* f, const char* name) { return input(f->find_in_pin_by_name(name)); }
    void drive(MM_PIN* pin, V v, bool weak) {
        if (MM_SIG* s = pin->get_sig())
            drives_[static_cast<std::size_t>(index_.at(s))].push_back(
                {pin->is_inverted() ? invert(v) : v, weak});
    }
    // A flip-flop's input as the cell takes it: a floating or missing input takes the
    // dangle value when the model has one.
    static V with_dangle(MM_FRAG* f, std::int32_t i, V v) {
        MM_MODEL* m = f->get_model();
        const auto idx = static_cast<unsigned short>(i);
        if (v == VZ && m->is_dangle_constant(idx, 0))
            return V0;
        if (v == VZ && m->is_dangle_constant(idx, 1))
            return V1;
        return v;
    }

    void evaluate(MM_FRAG* f) {
        if (f->is_lut()) {
            std::vector<V> in;
            for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i) {
                const V v = input(f->get_in_pin_by_count(i));
                in.push_back(v == VZ ? VX : v);
            }
            drive(f->get_out_pin_by_count(0), eval_bdd(funcs_.at(f)->get_top(), in), false);
            return;
        }
        const std::string t = type(f);
        if (t == "IPAD" || is_storage(f)) {
            drive(f->get_out_pin_by_count(0), source(source_of_.at(f)), false);
        } else if (t == "BIPAD" || t == "UPAD") {
            drive(f->find_out_pin_by_name("SRC"), source(source_of_.at(f)), true);
        } else if (t == "IBUF" || t == "OBUF" || t == "CLKBUF") {
            drive(f->get_out_pin_by_count(0), input(f, "I"), false);
        } else if (t == "TBUF" || t == "OBUFT" || t == "TBUF_W1") {
            const V e = input(f, "E");
            const V out = e == V0 ? VZ : e == V1 ? input(f, "I") : VX;
            drive(f->get_out_pin_by_count(0), out, t == "TBUF_W1" && out == V1);
        } else if (t == "PULLUP" || t == "PULLDOWN") {
            drive(f->get_out_pin_by_count(0), t == "PULLUP" ? V1 : V0, true);
        } else if (t != "OPAD") {
            ADD_FAILURE() << "no evaluation for frag " << f->get_name() << " of type " << t;
        }
    }

    void watch(MM_FRAG* f, std::vector<V>& seen) {
        if (is_pad(type(f))) {
            MM_PIN* snk = f->find_in_pin_by_name("SNK");
            seen.push_back(snk->get_sig() ? input(snk) : VX);
        } else if (is_storage(f)) {
            for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
                seen.push_back(with_dangle(f, i, input(f->get_in_pin_by_count(i))));
        }
    }

    std::vector<MM_SIG*> sigs_;
    std::map<MM_SIG*, int> index_;
    std::vector<int> sig_source_;
    std::vector<MM_FRAG*> order_;
    std::map<MM_FRAG*, int> source_of_;
    std::map<MM_FRAG*, std::unique_ptr<MM_BDD_FUNC>> funcs_;
    std::vector<std::string> keys_;
    const std::vector<V>* assignment_ = nullptr;
    std::vector<V> nets_;
    std::vector<std::vector<Drive>> drives_;
    std::vector<bool> done_;
};

std::vector<std::string> source_names(MM_CCT* cct) {
    return Evaluator(cct, {}).sources();
}

// Observation name -> its value under each assignment of the sources, one character
// a row: every assignment, or 4096 seeded random ones for more than 12 sources.
using Table = std::map<std::string, std::string>;

Table tabulate(MM_CCT* cct, const std::vector<std::string>& sources) {
    Evaluator eval(cct, sources);
    const bool all = sources.size() <= 12;
    const std::uint32_t rows = all ? 1u << sources.size() : 4096u;
    std::mt19937 rng(7);
    std::vector<std::string> columns(eval.keys().size());
    std::vector<V> assignment(sources.size());
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint32_t bits = all ? row : 0;
        for (std::size_t i = 0; i < sources.size(); ++i)
            assignment[i] = (all ? (bits >> i) & 1 : rng() & 1) ? V1 : V0;
        const std::vector<V> seen = eval.observe(assignment);
        for (std::size_t k = 0; k < seen.size(); ++k)
            columns[k] += static_cast<char>(seen[k]);
    }
    Table table;
    for (std::size_t k = 0; k < columns.size(); ++k)
        table[eval.keys()[k]] = columns[k];
    return table;
}

// ---------------------------------------------------------------- the stages

struct StageResult {
    std::string dump;                // after the last stage
    std::vector<std::string> errors; // the stages' error messages
    std::vector<std::string> faults; // what the checks found
};

class StageRun {
public:
    StageRun(MA_MAPMGR& mapmgr, MM_FACTORY* factory, const std::string& text, int seed)
        : mapmgr_(mapmgr), seed_(seed) {
        path_ = kor_test::shared_temp_path("kor_stages_random");
        kor_test::write_all(path_, text);
        cct_ = new MM_CCT(factory);
        cct_->read_mmm(path_.c_str(), static_cast<Qdh_PrimDesign*>(nullptr));
    }
    ~StageRun() { delete cct_; }

    StageResult go() {
        Port_MsgCapture capture;
        stage("simulate_cct", "");
        sources_ = source_names(cct_);
        before_ = tabulate(cct_, sources_);
        PLIST_ITER it;
        cct_->push_sig_iter(it);
        for (MM_SIG* s = cct_->get_first_sig(it); s; s = cct_->get_next_sig(it)) {
            if (!s->is_redundant())
                observed_.insert(std::string("sig ") + s->get_name());
            if (s->no_clip())
                no_clips_.push_back(s->get_name());
        }
        cct_->pop_sig_iter(it);
        // A two-way pad whose net nothing else observes may go.
        cct_->push_frag_iter(it);
        for (MM_FRAG* f = cct_->get_first_frag(it); f; f = cct_->get_next_frag(it)) {
            MM_PIN* src = f->get_model() ? f->find_out_pin_by_name("SRC") : nullptr;
            if (src && src->get_sig() && src->get_sig()->is_redundant())
                unobserved_pads_.insert(std::string("pad ") + f->get_name());
        }
        cct_->pop_frag_iter(it);
        // Simulating again after a trim sees the signals that constant frags left.
        for (const char* step : {"trim", "simulate_cct", "trim", "gather_constants", "push_bufinv"})
            stage(step, "");
        check("push_bufinv", true);
        stage("decompose_cct", " 2 2");
        check("decompose_cct", true);
        stage("cover", " 4");
        check("cover", false);
        stage("tie_off", "");
        check("tie_off", false);
        run_.errors = capture.get_texts(Port_MsgLevel::Error);
        const std::string out = path_ + ".out";
        cct_->write_mmm(out.c_str());
        run_.dump = kor_test::read_all(out);
        return run_;
    }

private:
    void stage(const char* command, const char* args) {
        const std::string line =
            std::string(command) + " " + std::to_string(cct_->get_tag()) + args;
        if (mapmgr_.eval_script(line.c_str()) != 0)
            fault(std::string(command) + " failed");
        for (const std::string& problem : mm_check_cct(cct_))
            fault(std::string(command) + " left the circuit inconsistent: " + problem);
    }
    void fault(const std::string& what) {
        run_.faults.push_back("seed " + std::to_string(seed_) + ": " + what);
    }

    void check(const char* stage, bool no_clips_stay) {
        if (no_clips_stay)
            for (const std::string& name : no_clips_)
                if (!cct_->find_sig_by_name(name.c_str()))
                    fault(std::string(stage) + " removed the no_clip signal " + name);
        const Table after = tabulate(cct_, sources_);
        for (const auto& [name, values] : before_) {
            if (name.rfind("sig ", 0) == 0 && !observed_.count(name))
                continue;
            auto found = after.find(name);
            if (found == after.end()) {
                // Signals and flip-flops may go (a flip-flop that mattered leaves an
                // unknown value where its output was read); a pad that carried a value
                // may not.
                if (name.rfind("pad ", 0) == 0 && !unobserved_pads_.count(name) &&
                    values.find_first_of("01") != std::string::npos)
                    fault(std::string(stage) + " lost " + name);
                continue;
            }
            for (std::size_t row = 0; row < values.size(); ++row)
                if (values[row] != VX && found->second[row] != values[row]) {
                    fault(std::string(stage) + " changed " + name + " from " + values + " to " +
                          found->second);
                    break;
                }
        }
    }

    MA_MAPMGR& mapmgr_;
    int seed_;
    std::string path_;
    MM_CCT* cct_;
    std::vector<std::string> sources_;
    Table before_;
    std::set<std::string> observed_;
    std::vector<std::string> no_clips_;
    std::set<std::string> unobserved_pads_;
    StageResult run_;
};

} // namespace

TEST(StagesRandom, KeepEveryObservedValueAndRunTheSameTwice) {
    unsetenv("KOR_DEVICE_PATH");
    MA_MAPMGR mapmgr;
    auto* factory = new MM_FACTORY; // reads the shipped library
    const int seeds = kor_test::env_number("KOR_STAGES_SEEDS", 60);
    const int first = kor_test::env_number("KOR_STAGES_SEED0", 1);
    const int size = kor_test::env_number("KOR_STAGES_SIZE", 8);
    for (int seed = first; seed < first + seeds; ++seed) {
        const std::string text = CircuitGen(static_cast<std::uint32_t>(seed), size).make();
        const StageResult once = StageRun(mapmgr, factory, text, seed).go();
        const StageResult again = StageRun(mapmgr, factory, text, seed).go();
        EXPECT_EQ(once.faults, std::vector<std::string>{}) << text;
        EXPECT_EQ(once.errors, std::vector<std::string>{}) << "seed " << seed << "\n" << text;
        EXPECT_EQ(once.dump, again.dump) << "seed " << seed;
        if (HasFailure())
            break;
    }
    delete factory;
}

// The look-up-table evaluator of the tests and benchmarks: the values of a
// circuit's signals under many input vectors at once, 64 a machine word, each
// look-up table evaluated from its function. Three-valued: a lane of a signal is
// 0, 1 or x (unknown), and an input pin without a signal reads x.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "basmmbdd.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "ut/ut_strobj.h"

class LutSim {
public:
    using Words = std::vector<std::uint64_t>;
    // One word of a signal: its value bits and the mask of its known lanes (a value
    // bit is 0 where the lane is x).
    struct Lanes {
        std::uint64_t value = 0;
        std::uint64_t known = 0;
    };

    // The inputs are the signals that no look-up table drives. source(sig, w) gives
    // the w-th word of input sig as Lanes; a source(name, w) that gives a plain word
    // instead makes every lane known, and stuck-at inputs then carry their constant.
    template <class SOURCE> LutSim(MM_CCT* cct, std::int32_t words, SOURCE source) {
        for (MM_SIG* s : mm_sigs(cct)) {
            if (lut_driver(s))
                continue;
            Words& value = values_[s->get_name()];
            Words& known = known_[s->get_name()];
            for (std::int32_t w = 0; w < words; ++w) {
                const Lanes lanes = input_word(s, w, source);
                value.push_back(lanes.value & lanes.known);
                known.push_back(lanes.known);
            }
        }
        for (MM_FRAG* f : lut_order(cct))
            evaluate(f, words);
    }

    // Signal name -> value words; a signal behind a loop of look-up tables has none.
    const std::unordered_map<std::string, Words>& values() const { return values_; }
    // Signal name -> masks of the known lanes of its words.
    const std::unordered_map<std::string, Words>& known() const { return known_; }

    // The look-up tables, every one after those that drive its inputs; a loop is left out.
    static std::vector<MM_FRAG*> lut_order(MM_CCT* cct) {
        std::unordered_map<MM_FRAG*, std::int32_t> waiting;
        std::vector<MM_FRAG*> ready, order;
        for (MM_FRAG* f : mm_frags(cct)) {
            if (!f->is_lut())
                continue;
            std::int32_t n = 0;
            for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i) {
                MM_SIG* s = f->get_in_pin_by_count(i)->get_sig();
                n += s && lut_driver(s) ? 1 : 0;
            }
            waiting[f] = n;
            if (n == 0)
                ready.push_back(f);
        }
        while (!ready.empty()) {
            MM_FRAG* f = ready.back();
            ready.pop_back();
            order.push_back(f);
            MM_SIG* out = f->get_out_pin_by_count(0)->get_sig();
            if (!out || lut_driver(out) != f)
                continue;
            for (MM_PIN* load : loads(out))
                if (load->get_frag()->is_lut() && --waiting[load->get_frag()] == 0)
                    ready.push_back(load->get_frag());
        }
        return order;
    }

    // The first look-up table among the signal's drivers, or null.
    static MM_FRAG* lut_driver(MM_SIG* s) {
        if (MM_PIN* single = s->get_single_drive_pin())
            return single->get_frag()->is_lut() ? single->get_frag() : nullptr;
        MM_FRAG* lut = nullptr;
        for (MM_PIN* p : mm_drive_pins(s))
            if (!lut && p->get_frag()->is_lut())
                lut = p->get_frag();
        return lut;
    }

    // Word w of input i when every assignment of the inputs is enumerated, 64 a word.
    static std::uint64_t exhaustive_word(std::int32_t i, std::int32_t w) {
        std::uint64_t word = 0;
        for (std::uint64_t lane = 0; lane < 64; ++lane)
            word |= (((static_cast<std::uint64_t>(w) * 64 + lane) >> i) & 1) << lane;
        return word;
    }

    static std::vector<MM_PIN*> loads(MM_SIG* s) { return mm_collect(mm_load_pins(s)); }

private:
    static constexpr std::uint64_t all = ~std::uint64_t{0};

    template <class SOURCE> static Lanes input_word(MM_SIG* s, std::int32_t w, SOURCE& source) {
        if constexpr (std::is_invocable_r_v<Lanes, SOURCE&, MM_SIG*, std::int32_t>) {
            return source(s, w);
        } else {
            if (s->is_stuck_at_0())
                return {0, all};
            if (s->is_stuck_at_1())
                return {all, all};
            return {source(s->get_name(), w), all};
        }
    }

    // Where the variable is known, the lanes of the branch it selects; where it is
    // x, the lanes on which both branches agree.
    static Lanes eval(const MM_BDD_NODE* n, const std::vector<Lanes>& in) {
        if (n->is_terminal())
            return {n->is_one() ? all : 0, all};
        const Lanes x = n->get_idx() < in.size() ? in[n->get_idx()] : Lanes{};
        const Lanes a = eval(n->get_if_child(), in);
        const Lanes b = eval(n->get_else_child(), in);
        const std::uint64_t one = x.known & x.value;
        const std::uint64_t zero = x.known & ~x.value;
        const std::uint64_t agree = a.known & b.known & ~(a.value ^ b.value);
        const std::uint64_t known = (one & a.known) | (zero & b.known) | (~x.known & agree);
        const std::uint64_t value = (one & a.value) | (zero & b.value) | (~x.known & a.value);
        return {value & known, known};
    }

    // The table's function, read back from its equation string.
    static std::unique_ptr<MM_BDD_FUNC> function(MM_FRAG* f) {
        UT_STROBJ eqn;
        f->write_equiv_func_string(&eqn);
        return std::unique_ptr<MM_BDD_FUNC>(MM_BDD_FUNC::read_from_name(eqn.get_text()));
    }

    void evaluate(MM_FRAG* f, std::int32_t words) {
        MM_SIG* out = f->get_out_pin_by_count(0)->get_sig();
        if (!out || lut_driver(out) != f)
            return;
        const std::unique_ptr<MM_BDD_FUNC> func = function(f);
        const MM_BDD_NODE* top = func->get_top();
        std::vector<const Words*> in_value, in_known;
        for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i) {
            MM_SIG* s = f->get_in_pin_by_count(i)->get_sig();
            in_value.push_back(s ? &values_.at(s->get_name()) : nullptr);
            in_known.push_back(s ? &known_.at(s->get_name()) : nullptr);
        }
        Words& value = values_[out->get_name()];
        Words& known = known_[out->get_name()];
        std::vector<Lanes> in(in_value.size());
        for (std::int32_t w = 0; w < words; ++w) {
            const auto at = static_cast<std::size_t>(w);
            for (std::size_t i = 0; i < in.size(); ++i)
                in[i] = in_value[i] ? Lanes{(*in_value[i])[at], (*in_known[i])[at]} : Lanes{};
            const Lanes lanes = eval(top, in);
            value.push_back(lanes.value);
            known.push_back(lanes.known);
        }
    }

    std::unordered_map<std::string, Words> values_;
    std::unordered_map<std::string, Words> known_;
};

// The number of LUT frags in a circuit.
inline std::int32_t count_luts(MM_CCT* cct) {
    std::int32_t n = 0;
    for (MM_FRAG* f : mm_frags(cct))
        n += f->is_lut() ? 1 : 0;
    return n;
}

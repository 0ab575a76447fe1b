// Evaluates a circuit of look-up tables over every assignment of its free
// signals (those no look-up table drives), so that tests can compare what each
// signal computes before and after an edit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "basmmbdd.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmsig.h"

// Three-valued: an input pin without a signal reads 'x', and so does a signal
// whose value depends on one.
namespace lut_eval {

inline MM_LUT_NUGGET* lut_nugget(MM_CCT* cct, MM_FRAG* frag) {
    return MM_LUT_NUGGET::cast(cct->get_nugget(frag));
}

// The look-up table that drives the signal, or null.
inline MM_FRAG* lut_driver(MM_CCT* cct, MM_SIG* sig) {
    MM_FRAG* driver = nullptr;
    PLIST_ITER it;
    sig->push_drive_pin_iter(it);
    for (MM_PIN* pin = sig->get_first_drive_pin(it); pin; pin = sig->get_next_drive_pin(it))
        if (lut_nugget(cct, pin->get_frag())) {
            EXPECT_EQ(driver, nullptr) << "two look-up tables drive " << sig->get_name();
            driver = pin->get_frag();
        }
    sig->pop_drive_pin_iter(it);
    return driver;
}

inline std::vector<MM_SIG*> all_sigs(MM_CCT* cct) {
    std::vector<MM_SIG*> sigs;
    PLIST_ITER it;
    cct->push_sig_iter(it);
    for (MM_SIG* s = cct->get_first_sig(it); s; s = cct->get_next_sig(it))
        sigs.push_back(s);
    cct->pop_sig_iter(it);
    return sigs;
}

// Names of the signals no look-up table drives, in name order.
inline std::vector<std::string> free_sig_names(MM_CCT* cct) {
    std::vector<std::string> names;
    for (MM_SIG* s : all_sigs(cct))
        if (!lut_driver(cct, s))
            names.push_back(s->get_name());
    std::sort(names.begin(), names.end());
    return names;
}

// The function's value for the given variable values ('0', '1', 'x').
inline char eval_func(const MM_BDD_NODE* node, const std::vector<char>& vars) {
    if (node->is_terminal())
        return node->is_one() ? '1' : '0';
    const char v = node->get_idx() < vars.size() ? vars[node->get_idx()] : 'x';
    if (v == '1')
        return eval_func(node->get_if_child(), vars);
    if (v == '0')
        return eval_func(node->get_else_child(), vars);
    const char a = eval_func(node->get_if_child(), vars);
    const char b = eval_func(node->get_else_child(), vars);
    return a == b ? a : 'x';
}

// Signal name -> one character per assignment: under assignment a, free signal
// i of `free` has the value of bit i of a. Signals no look-up table drives and
// that `free` does not name read 'x'.
inline std::map<std::string, std::string> eval_cct(MM_CCT* cct,
                                                   const std::vector<std::string>& free) {
    const std::vector<MM_SIG*> sigs = all_sigs(cct);
    // Signals in an order where every look-up table's inputs come first (an
    // explicit stack; a cycle fails the test).
    std::map<MM_SIG*, int> state; // 1 on the stack, 2 done
    std::vector<MM_SIG*> order;
    for (MM_SIG* root : sigs) {
        std::vector<std::pair<MM_SIG*, std::int32_t>> stack{{root, 0}};
        while (!stack.empty()) {
            auto& [sig, next] = stack.back();
            if (next == 0 && state[sig] == 2) {
                stack.pop_back();
                continue;
            }
            state[sig] = 1;
            MM_FRAG* lut = lut_driver(cct, sig);
            if (lut && next < lut->get_num_in_pins()) {
                MM_SIG* in = lut->get_in_pin_by_count(next++)->get_sig();
                if (!in || state[in] == 2)
                    continue;
                if (state[in] == 1) {
                    ADD_FAILURE() << "combinational cycle through " << in->get_name();
                    return {};
                }
                stack.push_back({in, 0});
                continue;
            }
            state[sig] = 2;
            order.push_back(sig);
            stack.pop_back();
        }
    }

    std::map<std::string, std::string> tables;
    const std::uint32_t rows = 1u << free.size();
    std::map<MM_SIG*, char> value;
    for (std::uint32_t a = 0; a < rows; ++a) {
        value.clear();
        for (MM_SIG* sig : order) {
            MM_FRAG* lut = lut_driver(cct, sig);
            char v = 'x';
            if (lut) {
                std::vector<char> vars;
                for (std::int32_t i = 0; i < lut->get_num_in_pins(); ++i) {
                    MM_SIG* in = lut->get_in_pin_by_count(i)->get_sig();
                    vars.push_back(in ? value[in] : 'x');
                }
                v = eval_func(lut_nugget(cct, lut)->get_func()->get_top(), vars);
            } else {
                auto pos = std::find(free.begin(), free.end(), sig->get_name());
                if (pos != free.end())
                    v = (a >> (pos - free.begin())) & 1 ? '1' : '0';
            }
            value[sig] = v;
            tables[sig->get_name()] += v;
        }
    }
    return tables;
}

// Every signal of `before` that still exists computes the same table.
inline void expect_same_functions(const std::map<std::string, std::string>& before,
                                  const std::map<std::string, std::string>& after) {
    for (const auto& [name, table] : before) {
        auto it = after.find(name);
        if (it != after.end()) {
            EXPECT_EQ(it->second, table) << "signal " << name;
        }
    }
}

} // namespace lut_eval

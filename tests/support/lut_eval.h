// Truth tables of the signals of a look-up-table circuit over every assignment of
// its free signals (those no look-up table drives), computed by LutSim, so that
// tests can compare what each signal computes before and after an edit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "basmmcct.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "lut_sim.h"

namespace lut_eval {

inline std::vector<MM_SIG*> all_sigs(MM_CCT* cct) {
    return mm_collect(mm_sigs(cct));
}

// Names of the signals no look-up table drives, in name order.
inline std::vector<std::string> free_sig_names(MM_CCT* cct) {
    std::vector<std::string> names;
    for (MM_SIG* s : all_sigs(cct))
        if (!LutSim::lut_driver(s))
            names.push_back(s->get_name());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::int32_t num_lut_drivers(MM_SIG* s) {
    std::int32_t n = 0;
    for (MM_PIN* p : mm_drive_pins(s))
        n += p->get_frag()->is_lut() ? 1 : 0;
    return n;
}

// Signal name -> one character ('0', '1', 'x') per assignment: under assignment a,
// free signal i of `free` has the value of bit i of a. Signals no look-up table
// drives and that `free` does not name read 'x'. A loop of look-up tables fails the
// test.
inline std::map<std::string, std::string> eval_cct(MM_CCT* cct,
                                                   const std::vector<std::string>& free) {
    const std::vector<MM_SIG*> sigs = all_sigs(cct);
    for (MM_SIG* s : sigs)
        EXPECT_LE(num_lut_drivers(s), 1) << "two look-up tables drive " << s->get_name();
    const std::uint64_t rows = std::uint64_t{1} << free.size();
    const LutSim sim(cct, static_cast<std::int32_t>((rows + 63) / 64),
                     [&free](MM_SIG* s, std::int32_t w) {
                         const auto pos = std::find(free.begin(), free.end(), s->get_name());
                         if (pos == free.end())
                             return LutSim::Lanes{};
                         const auto i = static_cast<std::int32_t>(pos - free.begin());
                         return LutSim::Lanes{LutSim::exhaustive_word(i, w), ~std::uint64_t{0}};
                     });
    std::map<std::string, std::string> tables;
    for (MM_SIG* s : sigs) {
        const auto value = sim.values().find(s->get_name());
        if (value == sim.values().end()) {
            ADD_FAILURE() << "combinational cycle through " << s->get_name();
            return {};
        }
        const LutSim::Words& known = sim.known().at(s->get_name());
        std::string& table = tables[s->get_name()];
        for (std::uint64_t row = 0; row < rows; ++row) {
            const std::uint64_t bit = std::uint64_t{1} << (row % 64);
            table += !(known[row / 64] & bit) ? 'x' : value->second[row / 64] & bit ? '1' : '0';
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

// Test helpers for decision diagrams: raw graphs with exact counts, and an
// oracle that checks a function's graph independently of the package.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "basmmbdd.h"
#include "ut/ut_strobj.h"

namespace bdd_test {

// Every node reachable from n, each once, in depth-first order (no recursion).
inline std::vector<MM_BDD_NODE*> reachable(MM_BDD_NODE* n) {
    std::vector<MM_BDD_NODE*> out;
    std::unordered_set<MM_BDD_NODE*> seen;
    std::vector<MM_BDD_NODE*> stack{n};
    while (!stack.empty()) {
        MM_BDD_NODE* x = stack.back();
        stack.pop_back();
        if (!x || !seen.insert(x).second)
            continue;
        out.push_back(x);
        stack.push_back(x->get_else_child());
        stack.push_back(x->get_if_child());
    }
    return out;
}

// Parent edges into each reachable node, plus one for the root.
inline std::unordered_map<MM_BDD_NODE*, std::uint32_t> recount(MM_BDD_NODE* top) {
    std::unordered_map<MM_BDD_NODE*, std::uint32_t> counts;
    for (MM_BDD_NODE* n : reachable(top)) {
        counts[n];
        if (!n->is_terminal()) {
            ++counts[n->get_if_child()];
            ++counts[n->get_else_child()];
        }
    }
    ++counts[top];
    return counts;
}

// Builds a raw (possibly unordered, unreduced) graph and hands it to a function.
class RAW_GRAPH {
public:
    MM_BDD_NODE* zero() { return keep(new MM_BDD_NODE(MM_BDD_ZERO_IDX, nullptr, nullptr)); }
    MM_BDD_NODE* one() { return keep(new MM_BDD_NODE(MM_BDD_ONE_IDX, nullptr, nullptr)); }
    MM_BDD_NODE* node(unsigned short idx, MM_BDD_NODE* else_child, MM_BDD_NODE* if_child) {
        return keep(new MM_BDD_NODE(idx, else_child, if_child));
    }
    // A new function of num_vars variables rooted at top, with exact counts;
    // nodes not reachable from top are freed.
    MM_BDD_FUNC* make_func(MM_BDD_NODE* top, unsigned short num_vars) {
        auto counts = recount(top);
        for (MM_BDD_NODE* n : made_) {
            if (counts.count(n))
                n->set_ref_count(counts[n]);
            else
                delete n;
        }
        made_.clear();
        MM_BDD_FUNC* f = new MM_BDD_FUNC();
        f->change_top(top);
        while (f->get_num_vars() < num_vars)
            f->append_var();
        return f;
    }

private:
    MM_BDD_NODE* keep(MM_BDD_NODE* n) {
        made_.push_back(n);
        return n;
    }
    std::vector<MM_BDD_NODE*> made_;
};

// The value of the graph below n for an assignment (bit k = variable k).
inline bool eval(const MM_BDD_NODE* n, std::uint64_t bits) {
    while (!n->is_terminal())
        n = (bits >> n->get_idx()) & 1 ? n->get_if_child() : n->get_else_child();
    return n->is_one();
}

// Truth table over num_vars (at most 8) variables, bit a = value for assignment a.
inline std::vector<bool> truth_table(const MM_BDD_NODE* n, unsigned num_vars) {
    std::vector<bool> t(std::size_t{1} << num_vars);
    for (std::uint64_t a = 0; a < t.size(); ++a)
        t[a] = eval(n, a);
    return t;
}

// Canonical form, checked without the package: ordered, reduced, one node per
// distinct sub-function, exact counts, clear marks.
inline void expect_canonical(MM_BDD_FUNC* f) {
    MM_BDD_NODE* top = f->get_top();
    auto nodes = reachable(top);
    auto counts = recount(top);
    std::set<std::tuple<unsigned short, MM_BDD_NODE*, MM_BDD_NODE*>> keys;
    int zeros = 0, ones = 0;
    for (MM_BDD_NODE* n : nodes) {
        EXPECT_EQ(n->get_next(), nullptr);
        EXPECT_FALSE(n->is_visited());
        EXPECT_EQ(n->get_ref_count(), counts[n]);
        EXPECT_TRUE(keys.insert({n->get_idx(), n->get_if_child(), n->get_else_child()}).second);
        if (n->is_terminal()) {
            (n->is_zero() ? zeros : ones)++;
            continue;
        }
        ASSERT_NE(n->get_if_child(), nullptr);
        ASSERT_NE(n->get_else_child(), nullptr);
        EXPECT_LT(n->get_idx(), f->get_num_vars());
        EXPECT_NE(n->get_if_child(), n->get_else_child());
        EXPECT_GT(n->get_if_child()->get_idx(), n->get_idx());
        EXPECT_GT(n->get_else_child()->get_idx(), n->get_idx());
    }
    EXPECT_LE(zeros, 1);
    EXPECT_LE(ones, 1);
    if (f->get_num_vars() <= 10) {
        std::set<std::vector<bool>> functions;
        for (MM_BDD_NODE* n : nodes)
            EXPECT_TRUE(functions.insert(truth_table(n, f->get_num_vars())).second);
    }
}

// A random DAG over num_vars variables: any order, duplicate terminals, equal
// children, children testing their parent's variable.
inline MM_BDD_FUNC* random_raw_func(std::mt19937& rng, unsigned short num_vars, int num_nodes) {
    RAW_GRAPH g;
    std::vector<MM_BDD_NODE*> pool;
    int terminals = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < terminals; ++k)
        pool.push_back(rng() % 2 ? g.zero() : g.one());
    for (int k = 0; k < num_nodes; ++k) {
        MM_BDD_NODE* e = pool[rng() % pool.size()];
        MM_BDD_NODE* i = rng() % 8 == 0 ? e : pool[rng() % pool.size()];
        pool.push_back(g.node(static_cast<unsigned short>(rng() % num_vars), e, i));
    }
    return g.make_func(pool.back(), num_vars);
}

// A truth table over nv variables: bit a is the value for assignment a.
struct TT {
    unsigned nv = 0;
    std::vector<bool> bits{false};

    bool at(std::uint64_t a) const { return bits[a]; }
    static TT make(unsigned nv, auto value) {
        TT t;
        t.nv = nv;
        t.bits.assign(std::size_t{1} << nv, false);
        for (std::uint64_t a = 0; a < t.bits.size(); ++a)
            t.bits[a] = value(a);
        return t;
    }
    TT widened(unsigned n) const {
        return make(n, [&](std::uint64_t a) { return at(a & ((1u << nv) - 1)); });
    }
    bool depends_on(unsigned v) const {
        for (std::uint64_t a = 0; a < bits.size(); ++a)
            if (at(a) != at(a ^ (1u << v)))
                return true;
        return false;
    }
};

inline bool bit(std::uint64_t a, unsigned k) {
    return (a >> k) & 1;
}

inline std::uint64_t with_bit(std::uint64_t a, unsigned k, bool v) {
    return v ? a | (1u << k) : a & ~(std::uint64_t{1} << k);
}

// The function of a truth table: a full decision tree, simplified unless asked not to.
inline MM_BDD_FUNC* from_tt(const TT& t, bool simplify = true) {
    RAW_GRAPH g;
    std::vector<MM_BDD_NODE*> level;
    for (bool b : t.bits)
        level.push_back(b ? g.one() : g.zero());
    for (int k = static_cast<int>(t.nv) - 1; k >= 0; --k) {
        std::vector<MM_BDD_NODE*> up;
        for (std::size_t p = 0; p < level.size() / 2; ++p)
            up.push_back(
                g.node(static_cast<unsigned short>(k), level[p], level[p + level.size() / 2]));
        level = up;
    }
    MM_BDD_FUNC* f = g.make_func(level[0], static_cast<unsigned short>(t.nv));
    if (simplify)
        f->simplify_top();
    return f;
}

inline TT random_tt(std::mt19937& rng, unsigned nv) {
    return TT::make(nv, [&](std::uint64_t) { return rng() % 2 == 0; });
}

// The configuration form rewritten as an equation string: "O=" dropped,
// "I%d" as "<%d>", "~" as "!".
inline std::string packer_to_equation(const std::string& config) {
    std::string out;
    for (std::size_t k = config.rfind("O=", 0) == 0 ? 2 : 0; k < config.size(); ++k) {
        char c = config[k];
        if (c == '~') {
            out += '!';
        } else if (c == 'I') {
            out += '<';
            while (k + 1 < config.size() && std::isdigit(static_cast<unsigned char>(config[k + 1])))
                out += config[++k];
            out += '>';
        } else {
            out += c;
        }
    }
    return out;
}

// Random functions of up to 8 variables: the equation string and the
// configuration string both read back as the same function.
inline void expect_round_trips(std::uint32_t seed, int rounds) {
    std::mt19937 rng(seed);
    for (int round = 0; round < rounds; ++round) {
        unsigned nv = rng() % 9;
        TT t = random_tt(rng, nv);
        if (rng() % 3 == 0) // sparse functions give AND/OR shapes
            t = TT::make(nv, [&](std::uint64_t a) { return t.at(a) && rng() % 4 == 0; });
        std::unique_ptr<MM_BDD_FUNC> f(from_tt(t));
        UT_STROBJ text;
        f->write_to_string(&text);
        std::unique_ptr<MM_BDD_FUNC> back(MM_BDD_FUNC::read_from_name(text.get_text()));
        back->expand_vars(f->get_num_vars());
        ASSERT_TRUE(back->is_equivalent(f.get())) << text.get_text();
        UT_STROBJ config;
        f->write_packer_eqn_string(&config);
        std::string eqn = packer_to_equation(config.get_text());
        std::unique_ptr<MM_BDD_FUNC> back2(MM_BDD_FUNC::read_from_name(eqn.c_str()));
        back2->expand_vars(f->get_num_vars());
        ASSERT_TRUE(back2->is_equivalent(f.get())) << config.get_text();
        expect_canonical(f.get());
        ASSERT_EQ(truth_table(f->get_top(), nv), t.bits);
    }
}

} // namespace bdd_test

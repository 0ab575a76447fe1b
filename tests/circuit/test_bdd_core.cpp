// Decision-diagram core: construction, copy, counts, simplification and the
// always-on checks.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "basmmbdd.h"
#include "basmmbddpkg.h"
#include "bdd_test_util.h"

using namespace bdd_test;
using ::testing::ExitedWithCode;

namespace {

// x0 ? OR(x1..xn-1) : OR(!x1..!xn-1): two nodes per level, each with an edge to ONE.
// With split_ones, every node gets a ONE terminal of its own.
MM_BDD_FUNC* two_ors(unsigned short n, bool split_ones) {
    // For n = 3 this gives x0 ? (x1 OR x2) : (!x1 OR !x2): a root, two nodes on each of levels 1
    // and 2, and the terminals.
    RAW_GRAPH g;
    MM_BDD_NODE* one = g.one();
    auto one_for = [&] { return split_ones ? g.one() : one; };
    // The arguments of node are the variable index, the child for 0 and the child for 1, so pos
    // starts as the last variable and neg as its complement.
    MM_BDD_NODE* pos = g.node(n - 1, g.zero(), one_for());
    MM_BDD_NODE* neg = g.node(n - 1, one_for(), g.zero());
    // Works upwards from the bottom because children must exist before their parent. In pos a 1
    // settles the OR at once, in neg a 0 does, which gives each of these nodes one edge to ONE.
    for (int k = n - 2; k >= 1; --k) {
        pos = g.node(static_cast<unsigned short>(k), pos, one_for());
        neg = g.node(static_cast<unsigned short>(k), one_for(), neg);
    }
    return g.make_func(g.node(0, neg, pos), n);
}

// Parity of n variables: two nodes per level.
MM_BDD_FUNC* parity(unsigned short n) {
    // Traced for n = 2: level 1 gives e = x1 and o = !x1, then level 0 gives x0 ? !x1 : x1, which
    // is x0 XOR x1.
    RAW_GRAPH g;
    MM_BDD_NODE* even = g.zero(); // parity of the remaining variables is odd when 1
    MM_BDD_NODE* odd = g.one();
    for (int k = n - 1; k >= 0; --k) {
        // Both nodes are built from the old pair before either is replaced; updating even first
        // would feed the new level into its own sibling.
        MM_BDD_NODE* e = g.node(static_cast<unsigned short>(k), even, odd);
        MM_BDD_NODE* o = g.node(static_cast<unsigned short>(k), odd, even);
        even = e;
        odd = o;
    }
    return g.make_func(even, n);
}

// Walks both graphs in step and requires the same indices, counts and sharing, with no node in
// common. The explicit stack keeps graphs tens of thousands of levels deep from exhausting the
// call stack. A failed ASSERT leaves only this helper; the calling test goes on.
void expect_same_shape(MM_BDD_NODE* a, MM_BDD_NODE* b) {
    std::vector<std::pair<MM_BDD_NODE*, MM_BDD_NODE*>> stack{{a, b}};
    std::unordered_map<MM_BDD_NODE*, MM_BDD_NODE*> seen;
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        ASSERT_NE(x, y);
        auto it = seen.find(x);
        // A node of a that is met again must lead to the same node of b as before. Skipping it
        // then also keeps the walk proportional to nodes, not paths.
        if (it != seen.end()) {
            ASSERT_EQ(it->second, y);
            continue;
        }
        seen[x] = y;
        ASSERT_EQ(x->get_idx(), y->get_idx());
        ASSERT_EQ(x->get_ref_count(), y->get_ref_count());
        ASSERT_EQ(x->is_terminal(), y->is_terminal());
        if (!x->is_terminal()) {
            stack.push_back({x->get_if_child(), y->get_if_child()});
            stack.push_back({x->get_else_child(), y->get_else_child()});
        }
    }
    // The pairwise test above only compares nodes at matching places; this one also finds a node
    // of b that sits elsewhere in a.
    auto na = reachable(a), nb = reachable(b);
    std::unordered_set<MM_BDD_NODE*> sa(na.begin(), na.end());
    for (MM_BDD_NODE* n : nb)
        EXPECT_EQ(sa.count(n), 0u) << "shared node";
}

} // namespace

TEST(BddCore, ConstantAndLiteral) {
    // The default function is constant 0. Its lone terminal has count 1, because the function's
    // own hold on the top counts as a reference.
    MM_BDD_FUNC zero;
    EXPECT_EQ(zero.get_num_vars(), 0);
    EXPECT_TRUE(zero.get_top()->is_zero());
    EXPECT_EQ(zero.get_top()->get_ref_count(), 1u);
    EXPECT_FALSE(zero.is_buf());
    EXPECT_FALSE(zero.is_inv());

    // The argument is a variable index, not a count: index 3 implies variables 0 to 3, hence 4.
    // The graph has one decision node and two terminals.
    MM_BDD_FUNC x3(3);
    EXPECT_EQ(x3.get_num_vars(), 4);
    EXPECT_EQ(reachable(x3.get_top()).size(), 3u);
    for (MM_BDD_NODE* n : reachable(x3.get_top()))
        EXPECT_EQ(n->get_ref_count(), 1u);
    EXPECT_EQ(x3.get_top()->get_idx(), 3);
    EXPECT_TRUE(x3.is_buf());
    EXPECT_FALSE(x3.is_inv());
    expect_canonical(&x3);

    MM_BDD_FUNC x0(0);
    EXPECT_EQ(x0.get_num_vars(), 1);
    // Returns the index of the new variable, which equals the count before the call.
    EXPECT_EQ(x0.append_var(), 1);
    EXPECT_EQ(x0.get_num_vars(), 2);
}

// The largest index is 65533, giving 65534 variables. One more variable, or a function on index
// 65534, is fatal. That -1 and 65535 are reported unchanged shows the argument is checked before
// it is narrowed to 16 bits.
TEST(BddCore, VariableIndexLimits) {
    MM_BDD_FUNC last(static_cast<unsigned short>(MM_BDD_MAX_VAR_IDX));
    EXPECT_EQ(last.get_num_vars(), 65534);
    EXPECT_EXIT(last.append_var(), ExitedWithCode(3), "append_var, too many variables\\.");
    EXPECT_EXIT(MM_BDD_FUNC(static_cast<unsigned short>(65534)), ExitedWithCode(3),
                "MM_BDD_FUNC, variable index 65534 out of range\\.");
    EXPECT_EXIT(MM_BDD_FUNC(65535), ExitedWithCode(3), "variable index 65535 out of range");
    EXPECT_EXIT(MM_BDD_FUNC(-1), ExitedWithCode(3), "variable index -1 out of range");
}

TEST(BddCore, CopyAndAssignShareNothingAndKeepShape) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::unique_ptr<MM_BDD_FUNC> f(random_raw_func(rng, 6, 12));
        // A raw random graph may be unreduced or out of order, while the canonical checks below
        // expect a reduced one, so it is simplified before copying.
        f->simplify_top();
        MM_BDD_FUNC copy(f.get());
        EXPECT_EQ(copy.get_num_vars(), f->get_num_vars());
        expect_same_shape(f->get_top(), copy.get_top());
        // The source is checked again after the copy, since copying must leave no marks or altered
        // counts in it.
        expect_canonical(f.get());
        expect_canonical(&copy);

        // The target starts with 3 variables and receives a function over 6.
        MM_BDD_FUNC other(2);
        other.assign(f.get());
        EXPECT_EQ(other.get_num_vars(), 3); // assign keeps the variable count
        expect_same_shape(f->get_top(), other.get_top());
        expect_canonical(f.get());
        // The link and the visited flag are working fields of the graph passes; one left set would
        // trip the checks at the start of the next pass.
        for (MM_BDD_NODE* n : reachable(other.get_top())) {
            EXPECT_EQ(n->get_next(), nullptr);
            EXPECT_FALSE(n->is_visited());
        }
    }
}

// The truth table taken before simplification serves as the oracle, so the result is judged by
// function and not by an expected graph. The fixed seed makes a failing round repeatable.
TEST(BddCore, SimplifyRandomGraphsAgainstOracle) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        // At most 8 variables keep a table to 256 assignments, while up to 40 nodes over so few
        // variables make duplicates and order violations frequent.
        unsigned short vars = static_cast<unsigned short>(1 + rng() % 8);
        int nodes = 1 + static_cast<int>(rng() % 40);
        std::unique_ptr<MM_BDD_FUNC> f(random_raw_func(rng, vars, nodes));
        auto before = truth_table(f->get_top(), vars);
        f->simplify_top();
        ASSERT_EQ(truth_table(f->get_top(), vars), before) << "round " << round;
        expect_canonical(f.get());
        // The canonical check may record a failure without stopping the test, so the loop ends
        // here and names the first bad round.
        if (HasFailure())
            FAIL() << "round " << round;
    }
}

TEST(BddCore, SimplifyHandMadeCases) {
    struct CASE {
        const char* name;
        MM_BDD_FUNC* (*build)();
    };
    const CASE cases[] = {
        {"two equal children at the root",
         [] {
             // The root decides nothing, so the result is x1 alone and the top itself has to be
             // replaced.
             RAW_GRAPH g;
             MM_BDD_NODE* x1 = g.node(1, g.zero(), g.one());
             return g.make_func(g.node(0, x1, x1), 2);
         }},
        {"duplicate terminals and duplicate sub-graphs",
         [] {
             // The children are separate but equal graphs with terminals of their own. Only once
             // they are merged from the bottom up does the root turn out redundant, leaving x1.
             RAW_GRAPH g;
             MM_BDD_NODE* a = g.node(1, g.zero(), g.one());
             MM_BDD_NODE* b = g.node(1, g.zero(), g.one());
             return g.make_func(g.node(0, a, b), 2);
         }},
        {"reversed levels",
         [] {
             // This is x2 AND x1 AND x0 with the highest index on top; indices must grow
             // downwards, so the graph has to be turned over.
             RAW_GRAPH g;
             MM_BDD_NODE* x0 = g.node(0, g.zero(), g.one());
             MM_BDD_NODE* x1 = g.node(1, g.zero(), x0);
             return g.make_func(g.node(2, g.zero(), x1), 3);
         }},
        {"child tests its parent's variable",
         [] {
             // Variable 0 is tested twice on a path, and the second test must follow the value
             // already chosen: x0 = 0 leads through inner to x1, x0 = 1 leads to 1, so the
             // function is x0 OR x1.
             RAW_GRAPH g;
             MM_BDD_NODE* one = g.one();
             MM_BDD_NODE* zero = g.zero();
             MM_BDD_NODE* inner = g.node(0, g.node(1, zero, one), zero);
             return g.make_func(g.node(0, inner, g.node(0, zero, one)), 2);
         }},
        {"terminal cofactors",
         [] {
             // Stands for x1 OR !x0 with the levels swapped. Bringing x0 to the top splits both
             // children on it, and the terminal one must yield itself for either value.
             RAW_GRAPH g;
             MM_BDD_NODE* c = g.node(0, g.one(), g.zero());
             return g.make_func(g.node(1, c, g.one()), 2);
         }},
        {"collapses to a constant",
         [] {
             // The ends are three separate ONE terminals, and with them merged both nodes vanish;
             // a single terminal remains as the top.
             RAW_GRAPH g;
             MM_BDD_NODE* a = g.node(1, g.one(), g.one());
             return g.make_func(g.node(0, a, g.one()), 2);
         }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MM_BDD_FUNC> f(c.build());
        unsigned vars = f->get_num_vars();
        auto before = truth_table(f->get_top(), vars);
        f->simplify_top();
        EXPECT_EQ(truth_table(f->get_top(), vars), before);
        expect_canonical(f.get());
        // The top is held by the function alone, even where simplification replaced the root.
        EXPECT_EQ(f->get_top()->get_ref_count(), 1u);
    }
}

TEST(BddCore, EqualFunctionsGiveTheSameShape) {
    // x0 AND x1, built in order and with the levels swapped.
    RAW_GRAPH g1;
    // The zero terminal is shared, so this graph is already in reduced form and can be compared
    // without being simplified.
    MM_BDD_NODE* z = g1.zero();
    std::unique_ptr<MM_BDD_FUNC> a(g1.make_func(g1.node(0, z, g1.node(1, z, g1.one())), 2));
    RAW_GRAPH g2;
    MM_BDD_NODE* z2 = g2.zero();
    std::unique_ptr<MM_BDD_FUNC> b(
        g2.make_func(g2.node(1, z2, g2.node(0, g2.zero(), g2.one())), 2));
    // Beyond swapping the levels, this must merge the two zero terminals; the shape comparison
    // includes reference counts, so a leftover duplicate would show.
    b->simplify_top();
    expect_same_shape(a->get_top(), b->get_top());
}

// The new top was a child of the old one. Its count must be reset to the function's single hold,
// with the edge from the old top no longer included.
TEST(BddCore, ChangeTopSetsCountOne) {
    MM_BDD_FUNC f(1);
    MM_BDD_NODE* one = f.get_top()->get_if_child();
    f.change_top(one);
    EXPECT_EQ(f.get_top(), one);
    EXPECT_EQ(one->get_ref_count(), 1u);
    EXPECT_EQ(reachable(f.get_top()).size(), 1u);
}

TEST(BddCore, SaturatedCountsAreStickyAndFreedWithTheirFunction) {
    MM_BDD_FUNC f(0);
    MM_BDD_NODE* one = f.get_top()->get_if_child();
    // Starts one below the limit: the first add reaches it and the second must stay there instead
    // of wrapping to 0.
    one->set_ref_count(MM_BDD_REF_MAX - 1);
    bdd_pkg::add_ref(one);
    bdd_pkg::add_ref(one);
    EXPECT_EQ(one->get_ref_count(), MM_BDD_REF_MAX);
    // A count at the limit no longer tells how many references exist, so a removal may neither
    // lower it nor report the node as released.
    EXPECT_FALSE(bdd_pkg::remove_ref_to_node(one));
    EXPECT_EQ(one->get_ref_count(), MM_BDD_REF_MAX);
    // The function still frees it (ASan's leak check watches this).
}

TEST(BddCore, WideCountsAndDeepGraphs) {
    // With n = 40000 the ONE terminal collects 2 * 39999 = 79998 references, more than 16 bits can
    // hold, and the depth would strain a recursive pass.
    const unsigned short n = 40000;
    for (bool split : {false, true}) {
        std::unique_ptr<MM_BDD_FUNC> f(two_ors(n, split));
        f->simplify_top();
        expect_canonical(f.get());
        auto nodes = reachable(f->get_top());
        // Two nodes on each of the 39999 lower levels, the root and two terminals: 80001. The
        // split variant must come down to the same number by merging its ONE terminals.
        EXPECT_EQ(nodes.size(), 2u * (n - 1) + 1 + 2);
        MM_BDD_NODE* one = f->get_top()->get_if_child()->get_if_child();
        ASSERT_TRUE(one->is_one());
        EXPECT_EQ(one->get_ref_count(), 2u * (n - 1));
        MM_BDD_FUNC copy(f.get());
        expect_same_shape(f->get_top(), copy.get_top());
        // Simplifying a graph that is already reduced must leave it canonical.
        copy.simplify_top();
        expect_canonical(&copy);
    }
}

// With 40 variables there are 2^40 paths from the top but only 81 nodes, so a pass that revisits
// shared nodes would not finish in practical time.
TEST(BddCore, WideParityChainCopiesAndSimplifies) {
    std::unique_ptr<MM_BDD_FUNC> f(parity(40));
    f->simplify_top();
    MM_BDD_FUNC copy(f.get());
    copy.simplify_top();
    expect_canonical(&copy);
    // Level 0 has one node, the other 39 levels have two, and there are two terminals: 1 + 78 + 2
    // = 81.
    EXPECT_EQ(reachable(copy.get_top()).size(), 2u * 40 - 1 + 2);
}

// Damages a well-formed graph in one way at a time and expects the next copy to stop the program.
TEST(BddCoreDeath, AlwaysOnChecks) {
    struct CASE {
        const char* text;
        void (*corrupt)(MM_BDD_FUNC* f);
    };
    // The message names the bad state that was found, not the one required: "ref_count == 0" is
    // printed because a reachable node had count 0.
    const CASE cases[] = {
        {"assert_all_paths next != NULL\\.",
         [](MM_BDD_FUNC* f) { f->get_top()->get_else_child()->set_next(f->get_top()); }},
        {"assert_all_paths visited == TRUE\\.",
         [](MM_BDD_FUNC* f) { f->get_top()->get_if_child()->set_visited(true); }},
        {"assert_all_paths ref_count == 0\\.",
         [](MM_BDD_FUNC* f) { f->get_top()->get_if_child()->set_ref_count(0); }},
        {"assert_all_paths if_node == NULL\\.",
         [](MM_BDD_FUNC* f) { f->get_top()->set_if_child(nullptr); }},
        {"assert_all_paths else_node == NULL\\.",
         [](MM_BDD_FUNC* f) { f->get_top()->set_else_child(nullptr); }},
        {"assert_in_node if_node out of order\\.",
         [](MM_BDD_FUNC* f) { f->get_top()->get_if_child()->set_idx(0); }},
        {"assert_in_node else_node out of order\\.",
         [](MM_BDD_FUNC* f) { f->get_top()->get_else_child()->set_idx(0); }},
        {"assert_empy_hash table\\[[0-9]+\\] != NULL\\.",
         [](MM_BDD_FUNC* f) { bdd_pkg::insert_node(f->get_top()->get_if_child()); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.text);
        // The damage, including the entry left in the shared hash table, stays in the child
        // process. The top tests variable 1, so that a child set to index 0 lies above its parent.
        EXPECT_EXIT(
            {
                // x1 ? x2 : x3, so that each child can be pushed out of order.
                RAW_GRAPH g;
                MM_BDD_NODE* zero = g.zero();
                MM_BDD_NODE* one = g.one();
                MM_BDD_FUNC* f =
                    g.make_func(g.node(1, g.node(3, zero, one), g.node(2, zero, one)), 4);
                c.corrupt(f);
                MM_BDD_FUNC copy(f);
            },
            ExitedWithCode(3), c.text);
    }
    // Simplification makes the same check of the links before it starts, so a stale one is caught
    // there as well as in copying.
    EXPECT_EXIT(
        {
            MM_BDD_FUNC f(2);
            f.get_top()->get_if_child()->set_next(f.get_top());
            f.simplify_top();
        },
        ExitedWithCode(3), "assert_all_paths next != NULL\\.");
}

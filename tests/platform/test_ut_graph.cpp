// The longest chain of a directed graph: hand cases for loops and parallel edges, and
// random acyclic graphs against the longest path by index order.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ut/ut_graph.h"

namespace {

using GRAPH = std::vector<std::vector<std::size_t>>;

struct ChainCase {
    const char* name;
    GRAPH next;
    std::size_t longest;
};

const ChainCase chain_cases[] = {
    {"Empty", {}, 0},
    {"LoneNodes", {{}, {}, {}}, 1},
    {"Chain", {{1}, {2}, {}}, 3},
    {"ChainGivenBackwards", {{}, {0}, {1}}, 3},
    {"DiamondWithShortcut", {{1, 2, 3}, {3}, {1}, {}}, 4},
    {"ParallelEdges", {{1, 1}, {}}, 2},
    {"SelfLoop", {{0, 1}, {}}, 2},
    // 2 leads into the loop 0 <-> 1, which is cut at 0; 1 leads on to 3.
    {"LoopCutAtItsFirstNode", {{1}, {0, 3}, {0}, {}}, 4},
    // 2 leads into the loop 0 <-> 1 at 1; cut at 0, the loop leaves chains of two.
    {"LoopEntryLater", {{1}, {0}, {1}}, 2},
};

void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << c.name;
}

class LongestChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(LongestChain, Row) {
    EXPECT_EQ(UT_GRAPH::longest_chain(GetParam().next), GetParam().longest);
}

INSTANTIATE_TEST_SUITE_P(Table, LongestChain, ::testing::ValuesIn(chain_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Edges only from lower to higher indices, listed in a shuffled order: the longest
// path follows from the nodes in index order.
TEST(LongestChain, RandomAcyclicGraphs) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        const std::size_t n = 1 + rng() % 40;
        GRAPH next(n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (rng() % 6 == 0)
                    next[i].push_back(j);
        std::vector<std::size_t> level(n, 1);
        std::size_t expected = 0;
        for (std::size_t i = 0; i < n; ++i) {
            expected = std::max(expected, level[i]);
            for (std::size_t j : next[i])
                level[j] = std::max(level[j], level[i] + 1);
        }
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        GRAPH renamed(n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j : next[i])
                renamed[order[i]].push_back(order[j]);
        EXPECT_EQ(UT_GRAPH::longest_chain(renamed), expected) << "seed " << seed;
    }
}

} // namespace

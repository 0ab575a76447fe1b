// The longest chain of a directed graph, counted in nodes; the look-up-table depth of a
// netlist is one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

class UT_GRAPH {
public:
    // next[i] lists the nodes node i leads to, a node once per edge. Nodes are taken in
    // order of readiness; when a loop leaves none ready, the first node not taken yet (by
    // index) is taken as if its open edges were absent, so every node gets a level.
    static std::size_t longest_chain(const std::vector<std::vector<std::size_t>>& next) {
        const std::size_t n = next.size();
        std::vector<std::size_t> pending(n, 0), level(n, 1);
        std::vector<bool> taken(n, false);
        for (const std::vector<std::size_t>& targets : next)
            for (std::size_t j : targets)
                ++pending[j];
        std::deque<std::size_t> ready;
        auto take = [&](std::size_t i) {
            taken[i] = true;
            ready.push_back(i);
        };
        for (std::size_t i = 0; i < n; ++i)
            if (pending[i] == 0)
                take(i);
        std::size_t longest = 0;
        for (std::size_t scan = 0;;) {
            for (; !ready.empty(); ready.pop_front()) {
                const std::size_t i = ready.front();
                const std::size_t above = level[i] + 1; // a loop onto i must not raise it here
                longest = std::max(longest, level[i]);
                for (std::size_t j : next[i]) {
                    level[j] = std::max(level[j], above);
                    if (--pending[j] == 0 && !taken[j])
                        take(j);
                }
            }
            while (scan < n && taken[scan])
                ++scan;
            if (scan == n)
                return longest;
            take(scan);
        }
    }
};

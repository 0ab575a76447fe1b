// Simplification and copy of large decision diagrams: time per graph size.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "basmmbdd.h"
#include "ut/ut_strobj.h"

namespace {

// Counts every parent edge into each node of a freshly built graph.
class BUILDER {
public:
    MM_BDD_NODE* terminal(bool one) {
        return new MM_BDD_NODE(one ? MM_BDD_ONE_IDX : MM_BDD_ZERO_IDX, nullptr, nullptr);
    }
    MM_BDD_NODE* node(int idx, MM_BDD_NODE* e, MM_BDD_NODE* i) {
        e->set_ref_count(e->get_ref_count() + 1);
        i->set_ref_count(i->get_ref_count() + 1);
        return new MM_BDD_NODE(static_cast<unsigned short>(idx), e, i);
    }
    MM_BDD_FUNC* func(MM_BDD_NODE* top, int num_vars) {
        auto* f = new MM_BDD_FUNC();
        f->change_top(top);
        while (f->get_num_vars() < num_vars)
            f->append_var();
        return f;
    }
};

// Parity of n variables: two nodes per level.
MM_BDD_FUNC* parity(int n) {
    BUILDER b;
    MM_BDD_NODE* even = b.terminal(false);
    MM_BDD_NODE* odd = b.terminal(true);
    for (int k = n - 1; k >= 1; --k) {
        MM_BDD_NODE* e = b.node(k, even, odd);
        MM_BDD_NODE* o = b.node(k, odd, even);
        even = e;
        odd = o;
    }
    return b.func(b.node(0, even, odd), n);
}

// OR of n variables in which every node has a ONE terminal of its own: one merge per level.
MM_BDD_FUNC* split_or(int n) {
    BUILDER b;
    MM_BDD_NODE* chain = b.terminal(false);
    for (int k = n - 1; k >= 0; --k)
        chain = b.node(k, chain, b.terminal(true));
    return b.func(chain, n);
}

// AND of n variables, tested in the order x1, x0, x3, x2 ...: every pair needs an exchange.
MM_BDD_FUNC* swapped_and(int n) {
    BUILDER b;
    MM_BDD_NODE* chain = b.terminal(true);
    for (int k = n - 1; k >= 0; --k) {
        int idx = k ^ 1;
        if (idx >= n)
            idx = k;
        chain = b.node(idx, b.terminal(false), chain);
    }
    return b.func(chain, n);
}

template <class F> double millis(F body) {
    auto start = std::chrono::steady_clock::now();
    body();
    std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - start;
    return d.count();
}

} // namespace

int main() {
    std::printf("%-8s %10s %12s %10s %12s %11s\n", "levels", "copy ms", "simplify ms", "merge ms",
                "exchange ms", "destroy ms");
    for (int levels : {500, 5000, 50000}) {
        MM_BDD_FUNC* f = parity(levels);
        MM_BDD_FUNC* copy = nullptr;
        double copy_ms = millis([&] { copy = new MM_BDD_FUNC(f); });
        double simplify_ms = millis([&] { copy->simplify_top(); });
        MM_BDD_FUNC* merged = split_or(levels);
        double merge_ms = millis([&] { merged->simplify_top(); });
        MM_BDD_FUNC* swapped = swapped_and(levels);
        double exchange_ms = millis([&] { swapped->simplify_top(); });
        double destroy_ms = millis([&] {
            delete copy;
            delete merged;
            delete swapped;
        });
        std::printf("%-8d %10.2f %12.2f %10.2f %12.2f %11.2f\n", levels, copy_ms, simplify_ms,
                    merge_ms, exchange_ms, destroy_ms);
        delete f;
    }
    // Equation strings: every step of reading an XOR chain sinks the new variable
    // under the graph so far (two nodes per level).
    std::printf("\n%-8s %12s %10s\n", "inputs", "read xor ms", "write ms");
    for (int inputs : {100, 300, 1000}) {
        std::string text(static_cast<std::size_t>(inputs - 1), '(');
        text += "<0>";
        for (int k = 1; k < inputs; ++k)
            text += "@<" + std::to_string(k) + ">)";
        MM_BDD_FUNC* f = nullptr;
        double read_ms = millis([&] { f = MM_BDD_FUNC::read_from_name(text.c_str()); });
        UT_STROBJ out;
        double write_ms = millis([&] { f->write_to_string(&out); });
        std::printf("%-8d %12.2f %10.2f\n", inputs, read_ms, write_ms);
        delete f;
    }
    return 0;
}

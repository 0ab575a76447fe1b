// Decision-diagram operations and the bound-set split, against truth tables.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "basmmbdd.h"
#include "basmmbddpkg.h"
#include "bdd_test_util.h"
#include "test_scale.h"

using namespace bdd_test;
using ::testing::ExitedWithCode;

namespace {

using FUNC = std::unique_ptr<MM_BDD_FUNC>;

void expect_func(MM_BDD_FUNC* f, const TT& t) {
    // The tables can be compared only at equal width, so a wrong count ends this helper. It does
    // not end the calling test, which has to look at HasFailure itself.
    ASSERT_EQ(f->get_num_vars(), t.nv);
    EXPECT_EQ(truth_table(f->get_top(), t.nv), t.bits);
    expect_canonical(f);
}

// Truth table of op(f, g) with both widened to n variables.
TT binary_tt(char op, const TT& f, const TT& g) {
    unsigned n = std::max(f.nv, g.nv);
    TT fw = f.widened(n), gw = g.widened(n);
    // The operation code is its own truth table, indexed by 2*g + f. Code 2 (0010) is set only at
    // index 1, where f = 1 and g = 0, so the order of the operands matters.
    return TT::make(n, [&](std::uint64_t a) { return bit(op, 2 * gw.at(a) + fw.at(a)); });
}

} // namespace

TEST(BddOps, RandomOperationSequencesMatchTruthTables) {
    std::mt19937 rng(2024);
    int codes_seen = 0;
    for (int round = 0; round < kor_test::by_flavour(200, 60); ++round) {
        unsigned nv = 1 + rng() % 6;
        TT t = random_tt(rng, nv);
        // f and t describe the same function throughout. Each step changes both, and the
        // comparison after it is made against the table.
        FUNC f(from_tt(t));
        for (int step = 0; step < 25; ++step) {
            unsigned n = t.nv;
            unsigned v = rng() % n;
            unsigned w = rng() % n;
            int choice = static_cast<int>(rng() % 12);
            SCOPED_TRACE(testing::Message() << "round " << round << " step " << step << " op "
                                            << choice << " v " << v << " w " << w);
            switch (choice) {
            case 0:
                // Stops growing at 8 variables, which keeps the tables at 256 entries or fewer.
                if (n < 8) {
                    f->expand_vars(static_cast<unsigned short>(n + 1));
                    t = t.widened(n + 1);
                }
                break;
            case 1:
                EXPECT_EQ(f->is_var_redundant(static_cast<unsigned short>(v)), !t.depends_on(v));
                // remove_var exits for a variable the function depends on, so it is called only
                // when the table shows none. The last variable is kept because v and w are drawn
                // modulo n.
                if (!t.depends_on(v) && n > 1) {
                    f->remove_var(static_cast<unsigned short>(v));
                    t = TT::make(n - 1, [&](std::uint64_t a) {
                        // Bits below v stay and the others move up by one, leaving a 0 at v. With
                        // v = 1, assignment 11 reads the old entry 101. The new table is complete
                        // before it replaces t, so the old entries are still there to read.
                        std::uint64_t low = a & ((1u << v) - 1);
                        return t.at(low | ((a >> v) << (v + 1)));
                    });
                }
                break;
            case 2:
                f->swap_vars(static_cast<unsigned short>(v), static_cast<unsigned short>(w));
                t = TT::make(n, [&](std::uint64_t a) {
                    // Both bits are taken from the untouched a, so the exchange needs no temporary
                    // and v equal to w changes nothing.
                    return t.at(with_bit(with_bit(a, v, bit(a, w)), w, bit(a, v)));
                });
                break;
            case 3:
                f->complement();
                t = TT::make(n, [&](std::uint64_t a) { return !t.at(a); });
                break;
            case 4:
                f->invert_var(static_cast<unsigned short>(v));
                t = TT::make(n, [&](std::uint64_t a) { return t.at(a ^ (1u << v)); });
                break;
            case 5: {
                bool value = rng() % 2;
                f->substitute_var_with_constant(static_cast<unsigned short>(v), value);
                t = TT::make(n, [&](std::uint64_t a) { return t.at(with_bit(a, v, value)); });
                break;
            }
            case 6:
                f->substitute_var_with_var(static_cast<unsigned short>(v),
                                           static_cast<unsigned short>(w));
                t = TT::make(n, [&](std::uint64_t a) { return t.at(with_bit(a, v, bit(a, w))); });
                break;
            case 7: {
                // g gets exactly n variables, since substitute_var_with_func exits on a different
                // count.
                TT g = random_tt(rng, n);
                f->substitute_var_with_func(static_cast<unsigned short>(v), from_tt(g));
                // g may itself depend on v. It is evaluated on the original assignment, before the
                // bit at v is replaced.
                t = TT::make(n, [&](std::uint64_t a) { return t.at(with_bit(a, v, g.at(a))); });
                break;
            }
            case 8: {
                TT c = rng() % 4 ? random_tt(rng, n) : TT::make(n, [&](auto) { return rng() % 2; });
                // About every fourth condition is constant, so that one of the two branches
                // vanishes altogether.
                if (rng() % 4 == 0)
                    c = TT::make(n, [v0 = rng() % 2](auto) { return v0 != 0; });
                TT th = random_tt(rng, n);
                f->if_then(from_tt(c), from_tt(th));
                // Where the condition is 0 the old function remains; it plays the part of the else
                // branch.
                t = TT::make(n, [&](std::uint64_t a) { return c.at(a) ? th.at(a) : t.at(a); });
                break;
            }
            case 9:
            case 10: {
                char op = static_cast<char>(rng() % 16);
                codes_seen |= 1 << op;
                // The size of g is independent of n. Unlike if_then, binary_op accepts unequal
                // counts, and either operand may be the one that needs widening.
                TT g = random_tt(rng, 1 + rng() % 7);
                f->binary_op(op, from_tt(g));
                t = binary_tt(op, t, g);
                break;
            }
            default: {
                EXPECT_EQ(f->evaluate_zero_vars(), t.at(0));
                FUNC copy(new MM_BDD_FUNC(f.get()));
                EXPECT_TRUE(f->is_equivalent(copy.get()));
                TT other = t;
                // A single flipped entry gives the closest function that still differs. Both
                // directions are compared, as the result must not depend on which graph leads.
                other.bits[rng() % other.bits.size()].flip();
                FUNC diff(from_tt(other));
                EXPECT_FALSE(f->is_equivalent(diff.get()));
                EXPECT_FALSE(diff->is_equivalent(f.get()));
                expect_canonical(diff.get());
                break;
            }
            }
            // Checked after each step, so a failure names the operation that caused it. In the
            // call below, the parentheses around f->assert keep a standard assert macro from
            // replacing the member.
            expect_func(f.get(), t);
            (f->assert)();
            // Once the graph and the table disagree, the later steps would only repeat the
            // failure.
            if (HasFailure())
                return;
        }
    }
    // One bit per operation code: all sixteen must have come up, or the run says too little.
    EXPECT_EQ(codes_seen, 0xFFFF);
}

// Fixing several variables at once is fixing them one by one; the marks are the
// variables on which the function still depends once the fixed ones above are in.
TEST(BddOps, ConstantsAtOnceAndVariableMarksMatchTruthTables) {
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        const unsigned nv = 1 + rng() % 7;
        TT t = random_tt(rng, nv);
        // -1 leaves a variable free, while 0 or 1 fixes it to that value. About a third of them
        // are fixed.
        std::vector<signed char> fixed(nv, -1);
        for (signed char& v : fixed)
            if (rng() % 3 == 0)
                v = static_cast<signed char>(rng() % 2);
        SCOPED_TRACE(testing::Message() << "round " << round);
        FUNC f(from_tt(t));

        std::vector<signed char> used, reached;
        // The vectors start empty and are indexed up to nv - 1 afterwards, so mark_vars has to
        // size them.
        f->mark_vars(used);
        f->mark_vars(reached, &fixed);
        for (unsigned v = 0; v < nv; ++v) {
            EXPECT_EQ(used[v] != 0, t.depends_on(v)) << "v " << v;
            // Only variables before v are fixed here, not v itself, so a fixed variable can still
            // be marked. For x0*x1 with x0 fixed at 0, x0 is marked and x1 is not.
            TT above = TT::make(nv, [&](std::uint64_t a) {
                for (unsigned k = 0; k < v; ++k)
                    if (fixed[k] >= 0)
                        a = with_bit(a, k, fixed[k] != 0);
                return t.at(a);
            });
            EXPECT_EQ(reached[v] != 0, above.depends_on(v)) << "v " << v;
        }

        // Comes after the marking, which needs the function as it was before the constants went
        // in.
        f->substitute_vars_with_constants(fixed);
        t = TT::make(nv, [&](std::uint64_t a) {
            for (unsigned k = 0; k < nv; ++k)
                if (fixed[k] >= 0)
                    a = with_bit(a, k, fixed[k] != 0);
            return t.at(a);
        });
        expect_func(f.get(), t);
        (f->assert)();
        if (HasFailure())
            return;
    }
}

TEST(BddOps, EqualFunctionsFromDifferentEditsHaveEqualNodeCounts) {
    // x0*x1 + x2, once read bottom up, once built from the other end.
    FUNC a(new MM_BDD_FUNC(0));
    a->binary_op(8, new MM_BDD_FUNC(1));
    a->binary_op(14, new MM_BDD_FUNC(2));
    FUNC b(new MM_BDD_FUNC(2));
    FUNC x1(new MM_BDD_FUNC(1));
    x1->binary_op(8, new MM_BDD_FUNC(0));
    b->binary_op(14, x1.release());
    // The two swaps cancel out as a function, but they send the graph through two more edits.
    // Equal node counts afterwards show that no redundant nodes stay behind.
    b->swap_vars(0, 1);
    b->swap_vars(0, 1);
    EXPECT_TRUE(a->is_equivalent(b.get()));
    EXPECT_EQ(reachable(a->get_top()).size(), reachable(b->get_top()).size());
}

TEST(BddOps, EdgeCases) {
    FUNC f(new MM_BDD_FUNC(1)); // x1 with 2 variables
    // Widening to the present count is allowed; only a smaller one is refused.
    f->expand_vars(2);
    EXPECT_EQ(f->get_num_vars(), 2);
    f->swap_vars(1, 1);
    EXPECT_EQ(f->get_top()->get_idx(), 1);

    // A function built without an argument is constant 0 and has no variables.
    FUNC zero(new MM_BDD_FUNC());
    zero->complement();
    EXPECT_TRUE(zero->get_top()->is_one());

    FUNC x0(new MM_BDD_FUNC(0));
    EXPECT_EQ(x0->evaluate_zero_vars(), 0);
    x0->complement();
    EXPECT_EQ(x0->evaluate_zero_vars(), 1);

    // is_equivalent: a different variable count is false.
    FUNC a(new MM_BDD_FUNC(0));
    FUNC b(new MM_BDD_FUNC(0));
    b->expand_vars(2);
    EXPECT_FALSE(a->is_equivalent(b.get()));

    // Different functions sharing sub-graphs in different places.
    FUNC p(new MM_BDD_FUNC(0));
    p->binary_op(8, new MM_BDD_FUNC(1)); // x0*x1
    FUNC q(new MM_BDD_FUNC(0));
    q->complement();
    q->binary_op(8, new MM_BDD_FUNC(1)); // !x0*x1
    // Both graphs test x0 at the root and have x1 and the constant 0 below it, but on opposite
    // branches. Comparing the nodes without their places would call them equal.
    EXPECT_FALSE(p->is_equivalent(q.get()));
    // A comparison that ends with a difference must also clear the links it set.
    for (MM_BDD_NODE* n : reachable(p->get_top()))
        EXPECT_EQ(n->get_next(), nullptr);
}

TEST(BddOpsDeath, Misuse) {
    // MM_BDD_FUNC(2) has the three variables x0 to x2, so 2 would shrink it. As in the cases
    // below, the block runs in a child process, and the exit ends only that one.
    EXPECT_EXIT(
        {
            MM_BDD_FUNC f(2);
            f.expand_vars(2);
        },
        ExitedWithCode(3), "expand_vars, already larger\\.");
    EXPECT_EXIT(
        {
            MM_BDD_FUNC f(2);
            f.remove_var(2);
        },
        ExitedWithCode(3), "remove_var, var 2 not redundant\\.");
    // The two swap cases put the bad index 3 first in one and second in the other, so both
    // arguments are shown to be checked.
    EXPECT_EXIT(
        {
            MM_BDD_FUNC f(2);
            f.swap_vars(3, 0);
        },
        ExitedWithCode(3), "Index out of range\\.");
    EXPECT_EXIT(
        {
            MM_BDD_FUNC f(2);
            f.swap_vars(0, 3);
        },
        ExitedWithCode(3), "Index out of range\\.");
    EXPECT_EXIT(
        {
            MM_BDD_FUNC f(2);
            f.substitute_var_with_func(0, new MM_BDD_FUNC(1));
        },
        ExitedWithCode(3), "substitue_var_with_func, num_vars mismatch\\.");
    // The same holds for if_then: first the condition has the right size and the branch does not,
    // then the other way round.
    EXPECT_EXIT(
        {
            MM_BDD_FUNC f(2);
            f.if_then(new MM_BDD_FUNC(2), new MM_BDD_FUNC(1));
        },
        ExitedWithCode(3), "if_then, num_vars mismatch\\.");
    EXPECT_EXIT(
        {
            MM_BDD_FUNC f(2);
            f.if_then(new MM_BDD_FUNC(1), new MM_BDD_FUNC(2));
        },
        ExitedWithCode(3), "if_then, num_vars mismatch\\.");
}

TEST(BddSplit, Table) {
    auto build = [](std::initializer_list<std::pair<char, int>> ops, int first) {
        MM_BDD_FUNC* f = new MM_BDD_FUNC(first);
        for (auto [op, var] : ops)
            f->binary_op(op, new MM_BDD_FUNC(var));
        // Widens to three variables even when fewer occur, so that the tables below have eight
        // entries.
        f->expand_vars(3);
        return f;
    };
    // x0*x1*x2, n = 2: g = x0*x1, h = y0*x2.
    FUNC f(build({{8, 1}, {8, 2}}, 0));
    EXPECT_TRUE(f->can_decompose(2));
    // decompose returns g and rewrites f into h, in which variable 0 now stands for the output of
    // g. x1 is no longer used, yet the count stays 3. The table of h is set at 5 and 7, where x0
    // and x2 are both 1.
    FUNC g(f->decompose(2));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->get_num_vars(), 2);
    EXPECT_EQ(truth_table(g->get_top(), 2), (std::vector<bool>{0, 0, 0, 1}));
    EXPECT_EQ(f->get_num_vars(), 3);
    EXPECT_EQ(truth_table(f->get_top(), 3), (std::vector<bool>{0, 0, 0, 0, 0, 1, 0, 1}));
    expect_canonical(f.get());
    expect_canonical(g.get());

    // (x0@x1)*x2, n = 2: g = !(x0@x1), h = !y0*x2.
    FUNC x(build({{6, 1}, {8, 2}}, 0));
    FUNC gx(x->decompose(2));
    ASSERT_TRUE(gx);
    EXPECT_EQ(truth_table(gx->get_top(), 2), (std::vector<bool>{1, 0, 0, 1}));
    EXPECT_EQ(truth_table(x->get_top(), 3), (std::vector<bool>{0, 0, 0, 0, 1, 0, 1, 0}));

    // x0 ? x1 : x2: no split with n = 2; n = 1 gives g = x0.
    FUNC mux(new MM_BDD_FUNC(0));
    {
        FUNC sel(new MM_BDD_FUNC(0));
        FUNC x1(new MM_BDD_FUNC(1));
        FUNC x2(new MM_BDD_FUNC(2));
        x1->expand_vars(3);
        sel->expand_vars(3);
        // assign leaves x2 with its owner, whereas the condition and the branch are released to
        // if_then.
        mux->assign(x2.get());
        mux->expand_vars(3);
        mux->if_then(sel.release(), x1.release());
    }
    auto before = truth_table(mux->get_top(), 3);
    // Fixing x0 and x1 leaves three different remainders: x2 when x0 is 0, and otherwise 0 or 1 as
    // x1 says. A single bit from g can tell only two apart, so there is no split.
    EXPECT_FALSE(mux->can_decompose(2));
    EXPECT_EQ(mux->decompose(2), nullptr);
    EXPECT_EQ(truth_table(mux->get_top(), 3), before);
    expect_canonical(mux.get());
    // A bound set of one variable has at most two remainders. Here g is x0 itself, so the function
    // does not change.
    FUNC g1(mux->decompose(1));
    ASSERT_TRUE(g1);
    EXPECT_EQ(truth_table(g1->get_top(), 1), (std::vector<bool>{0, 1}));
    EXPECT_EQ(truth_table(mux->get_top(), 3), before);

    // Independent of the bound set: constant 0 without variables, function unchanged.
    FUNC free(build({}, 2));
    EXPECT_TRUE(free->can_decompose(2));
    FUNC g0(free->decompose(2));
    ASSERT_TRUE(g0);
    EXPECT_EQ(g0->get_num_vars(), 0);
    EXPECT_TRUE(g0->get_top()->is_zero());
    EXPECT_EQ(free->get_top()->get_idx(), 2);
}

TEST(BddSplit, SplitsComposeBackToTheFunction) {
    std::mt19937 rng(99);
    int splits = 0;
    for (int round = 0; round < 2000; ++round) {
        unsigned nv = 2 + rng() % 5;
        // At least one variable stays free, since n is at most nv - 1.
        unsigned n = 1 + rng() % (nv - 1);
        // Favour splittable functions: h(g(bound), free) from two random tables.
        TT gt = random_tt(rng, n);
        // One input more than the free variables: bit 0 takes the output of g and the free ones
        // follow.
        TT ht = random_tt(rng, nv - n + 1);
        TT t = rng() % 3 ? TT::make(nv,
                                    [&](std::uint64_t a) {
                                        // With n = 2 and a = 110, g is read at 10 and the free
                                        // part is 1, so h is read at 2 plus the output of g.
                                        return ht.at(gt.at(a & ((1u << n) - 1)) | ((a >> n) << 1));
                                    })
                         : random_tt(rng, nv);
        FUNC f(from_tt(t));
        // Asking must leave no marks behind, because decompose walks the same nodes next.
        bool can = f->can_decompose(static_cast<unsigned short>(n));
        for (MM_BDD_NODE* x : reachable(f->get_top()))
            ASSERT_FALSE(x->is_visited());
        FUNC g(f->decompose(static_cast<unsigned short>(n)));
        for (MM_BDD_NODE* x : reachable(f->get_top()))
            ASSERT_FALSE(x->is_visited());
        // The question and the split have to agree, and a refused split must leave the function as
        // it was.
        ASSERT_EQ(can, g != nullptr);
        if (!g) {
            expect_func(f.get(), t);
            continue;
        }
        ++splits;
        expect_canonical(f.get());
        expect_canonical(g.get());
        // The output of g took over position 0, so the rest of the bound set must have dropped out
        // of h. For n = 1 there is nothing to check.
        for (unsigned k = 1; k < n; ++k)
            EXPECT_TRUE(f->is_var_redundant(static_cast<unsigned short>(k)));
        // Substitution demands equal counts, so g is widened to nv before it is put back in place
        // of variable 0.
        g->expand_vars(static_cast<unsigned short>(nv));
        f->substitute_var_with_func(0, g.release());
        expect_func(f.get(), t);
        if (HasFailure())
            return;
    }
    // Makes sure that enough rounds really were split and composed again.
    EXPECT_GT(splits, 500);
}

TEST(BddAssertDeath, FindsCorruptions) {
    struct CASE {
        // Used as a regular expression, which is why the dots are escaped.
        const char* text;
        void (*corrupt)(MM_BDD_FUNC* f);
    };
    // f is x0 * x1: root x0, child x1, one ZERO shared by both, one ONE.
    const CASE cases[] = {
        {"assert_pass_3, bad ref count\\.",
         [](MM_BDD_FUNC* f) { f->get_top()->get_if_child()->set_ref_count(2); }},
        {"assert_pass_1, multiple node_0\\.",
         [](MM_BDD_FUNC* f) {
             // The original constant loses one reference and the new one starts with one. Counts
             // thus stay consistent, and the second ZERO is the only thing wrong.
             MM_BDD_NODE* zero = new MM_BDD_NODE(MM_BDD_ZERO_IDX, nullptr, nullptr);
             zero->set_ref_count(1);
             f->get_top()->get_else_child()->set_ref_count(1);
             f->get_top()->set_else_child(zero);
         }},
        {"assert_pass_1, if out of order\\.",
         [](MM_BDD_FUNC* f) { f->get_top()->get_if_child()->set_idx(0); }},
        {"assert_null_next, else_child == NULL\\.",
         [](MM_BDD_FUNC* f) { f->get_top()->set_else_child(nullptr); }},
        {"assert, stack not empty\\.",
         [](MM_BDD_FUNC*) { bdd_pkg::push_node(new MM_BDD_NODE(0, nullptr, nullptr)); }},
        {"assert_null_next next != NULL\\.",
         [](MM_BDD_FUNC* f) { f->get_top()->set_next(f->get_top()); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.text);
        // The first assert runs on the intact graph and has to pass, so the expected text can come
        // only from the corruption. The damage stays in the child process, and the parent never
        // has to free such a graph.
        EXPECT_EXIT(
            {
                MM_BDD_FUNC* f = new MM_BDD_FUNC(0);
                f->binary_op(8, new MM_BDD_FUNC(1));
                (f->assert)();
                c.corrupt(f);
                (f->assert)();
            },
            ExitedWithCode(3), c.text);
    }
}

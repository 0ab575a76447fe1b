// Truth tables: construction and edits on known tables, fatal misuses, and a
// cross-check against decision diagrams over random operation sequences.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "basmmbdd.h"
#include "basmmtt.h"
#include "bdd_test_util.h"
#include "test_scale.h"
#include "ut/ut_strobj.h"

using namespace bdd_test;
using ::testing::ExitedWithCode;

namespace {

using TT_PTR = std::unique_ptr<MM_TT_FUNC>;

// Includes every word of the table, so comparing two results also compares the unused high bits of
// a small table.
std::vector<unsigned int> words_of(const MM_TT_FUNC& f) {
    std::vector<unsigned int> w;
    for (unsigned short i = 0; i < f.get_num_words(); ++i)
        w.push_back(f.get_word(i));
    return w;
}

// The vector must hold at least as many words as n variables need: one up to five variables, then
// 2^(n-5).
MM_TT_FUNC* make(unsigned short n, std::vector<unsigned int> w) {
    return new MM_TT_FUNC(w.data(), n);
}

// x_i widened to n variables.
MM_TT_FUNC* var(unsigned short i, unsigned short n) {
    // The constructor makes a table of i + 1 variables, so n must be at least i + 1; expanding to
    // a smaller count is fatal.
    MM_TT_FUNC* f = new MM_TT_FUNC(i);
    expand_vars(f, n);
    return f;
}

// op(a, b) as a new table; a and b are consumed.
MM_TT_FUNC* apply(char op, MM_TT_FUNC* a, MM_TT_FUNC* b) {
    a->binary_op(op, b);
    return a;
}

// Bit k of the table is the function's value when the variables spell k in binary, x0 being the
// lowest bit. For k = 37 that is bit 5 of word 1.
TT tt_of(MM_TT_FUNC& f) {
    unsigned n = f.get_num_vars();
    return TT::make(n, [&](std::uint64_t k) {
        return (f.get_word(static_cast<unsigned short>(k / 32)) >> (k % 32)) & 1u;
    });
}

MM_TT_FUNC* tt_from(const TT& t) {
    // Words start at zero because a table under five variables leaves high bits unused, and the
    // constructor refuses a table where those are set.
    std::vector<unsigned int> w(t.nv <= 5 ? 1 : std::size_t{1} << (t.nv - 5), 0);
    for (std::uint64_t k = 0; k < t.bits.size(); ++k)
        if (t.at(k))
            w[k / 32] |= 1u << (k % 32);
    return new MM_TT_FUNC(w.data(), static_cast<unsigned short>(t.nv));
}

} // namespace

TEST(TruthTable, ConstructorsBuildLiteralsAndCopies) {
    // The default object is the constant 0 with no variables. It still occupies one word, of which
    // only bit 0 counts.
    EXPECT_EQ(words_of(MM_TT_FUNC()), std::vector<unsigned int>{0});
    // x0 over one variable is false at 0 and true at 1, binary 10. x4 fills the upper 16 bits of
    // one word, and x5 is the first literal to need a second word.
    EXPECT_EQ(words_of(MM_TT_FUNC(static_cast<unsigned short>(0))), std::vector<unsigned int>{2});
    EXPECT_EQ(words_of(MM_TT_FUNC(static_cast<unsigned short>(4))),
              std::vector<unsigned int>{0xFFFF0000u});
    EXPECT_EQ(words_of(MM_TT_FUNC(static_cast<unsigned short>(5))),
              (std::vector<unsigned int>{0, 0xFFFFFFFFu}));
    unsigned int four[] = {1, 2, 3, 4, 5};
    MM_TT_FUNC f7(four, 7);
    // Seven variables take 2^(7-5) = 4 words, so the fifth array element is not read.
    EXPECT_EQ(words_of(f7), (std::vector<unsigned int>{1, 2, 3, 4}));
    MM_TT_FUNC copy(&f7);
    EXPECT_EQ(words_of(copy), words_of(f7));
    MM_TT_FUNC x13(static_cast<unsigned short>(13));
    // With 14 variables there are 2^14 / 32 = 512 words. x13 is the top variable, so the first 256
    // are zero and the rest are all ones.
    EXPECT_EQ(x13.get_num_words(), 512);
    EXPECT_EQ(x13.get_word(255), 0u);
    EXPECT_EQ(x13.get_word(256), 0xFFFFFFFFu);
}

TEST(TruthTable, EditsOfKnownTables) {
    MM_TT_FUNC x0(static_cast<unsigned short>(0));
    // The return value is the index of the new variable. The table is repeated for its upper half,
    // so binary 10 becomes 1010, which is 0xA.
    EXPECT_EQ(x0.append_var(), 1);
    EXPECT_EQ(words_of(x0), std::vector<unsigned int>{0xA});

    TT_PTR five(make(5, {0x12345678u}));
    // Five variables already fill a word, so the repeat goes into a second word instead of higher
    // bits.
    five->append_var();
    EXPECT_EQ(words_of(*five), (std::vector<unsigned int>{0x12345678u, 0x12345678u}));

    MM_TT_FUNC zero;
    zero.complement();
    // Only the single bit in use is inverted; the 31 above it stay zero.
    EXPECT_EQ(words_of(zero), std::vector<unsigned int>{1});
    EXPECT_TRUE(zero.is_1());

    // AND, XOR, OR of x0 and x1.
    const std::pair<char, unsigned int> ops[] = {{8, 0x8}, {6, 0x6}, {14, 0xE}};
    // The operator code is itself a truth table of the two operands, so applied to x0 and x1 the
    // result word equals the code: 8 sets only bit 3, where both are 1. The operands have one and
    // two variables, and the result takes the larger count.
    for (auto [op, word] : ops) {
        TT_PTR f(apply(op, new MM_TT_FUNC(static_cast<unsigned short>(0)),
                       new MM_TT_FUNC(static_cast<unsigned short>(1))));
        EXPECT_EQ(words_of(*f), std::vector<unsigned int>{word}) << int(op);
    }

    TT_PTR x2(var(2, 4));
    EXPECT_EQ(x2->find_buf_idx(), 2);
    // A literal is reported by one of the two searches according to its polarity; the other gives
    // MM_TT_NO_IDX, as both do for anything that is not a literal.
    EXPECT_EQ(x2->find_inv_idx(), MM_TT_NO_IDX);
    x2->complement();
    EXPECT_EQ(x2->find_inv_idx(), 2);
    TT_PTR and01(apply(8, var(0, 2), var(1, 2)));
    EXPECT_EQ(and01->find_buf_idx(), MM_TT_NO_IDX);
    EXPECT_EQ(MM_TT_FUNC().find_buf_idx(), MM_TT_NO_IDX);
    // Exchanging a variable with itself changes nothing.
    TT_PTR x0of3(var(0, 3));
    x0of3->swap_vars(0, 0);
    EXPECT_EQ(x0of3->find_buf_idx(), 0);

    // (x1 AND x3) OR x2, widened to four variables, without x0.
    TT_PTR g(apply(14, apply(8, var(1, 4), var(3, 4)), var(2, 4)));
    // x0 has no influence on g, which remove_var demands. Higher variables move down by one, so
    // x1, x2, x3 become x0, x1, x2 and the expected table is built with those indices.
    g->remove_var(0);
    TT_PTR expected(apply(14, apply(8, var(0, 3), var(2, 3)), var(1, 3)));
    EXPECT_EQ(g->get_num_vars(), 3);
    EXPECT_EQ(words_of(*g), words_of(*expected));
}

TEST(TruthTable, DecomposeFindsOrRefusesTheBoundSetFunction) {
    TT_PTR f(apply(6, apply(8, var(0, 3), var(1, 3)), var(2, 3)));
    // The bound set is the lowest two variables. For x2 = 0 the rest is x0 AND x1, for x2 = 1 its
    // complement, so one function of x0 and x1 serves both. The result keeps all three variables.
    TT_PTR g(f->decompose(2));
    ASSERT_TRUE(g);
    TT_PTR and01(apply(8, var(0, 3), var(1, 3)));
    EXPECT_EQ(words_of(*g), words_of(*and01));

    // x3 ? (x0 OR x1) : (x0 AND x1)
    TT_PTR sel(apply(8, var(0, 4), var(1, 4)));
    // The object itself is the else branch: where x3 is 0 it keeps the AND, where x3 is 1 it takes
    // the OR.
    sel->if_then(var(3, 4), apply(14, var(0, 4), var(1, 4)));
    // AND and OR are neither equal nor complements, so no single function of x0 and x1 can stand
    // for both and the result is null.
    EXPECT_EQ(sel->decompose(2), nullptr);
    EXPECT_FALSE(sel->can_decompose(2));

    // Every cofactor constant: the constant 0.
    TT_PTR x2(var(2, 3));
    TT_PTR k(x2->decompose(2));
    ASSERT_TRUE(k);
    // A constant 0 is a successful result, distinct from the null that means no decomposition
    // exists.
    EXPECT_TRUE(k->is_0());
    EXPECT_EQ(k->get_num_vars(), 3);
}

TEST(TruthTable, FatalMisuses) {
    using MAKE = void (*)();
    // A plain function pointer is enough because none of the lambdas captures anything. The
    // message is a regular expression, hence the escaped parentheses in some entries.
    struct CASE {
        MAKE run;
        const char* message;
    };
    const CASE cases[] = {
        {[] { MM_TT_FUNC f(static_cast<unsigned short>(14)); },
         "cannot create function with 15 variables - limit is 14"},
        // i + 1 must not wrap to 0 variables.
        {[] { MM_TT_FUNC f(static_cast<unsigned short>(65535)); },
         "cannot create function with 65536 variables - limit is 14"},
        {[] {
             unsigned int w[1] = {0};
             MM_TT_FUNC f(w, 15);
         },
         "number of variables 15 exceeds limit 14"},
        {[] {
             // Two variables use bits 0 to 3. 0x10 sets bit 4, and the message prints the word in
             // decimal, as 16.
             unsigned int w[1] = {0x10};
             MM_TT_FUNC f(w, 2);
         },
         "unneeded 4 most significant bits in truth table 16 are non-zero"},
        {[] {
             // x13 already has 14 variables, so appending would make a fifteenth.
             MM_TT_FUNC f(static_cast<unsigned short>(13));
             f.append_var();
         },
         "cannot create function with 15 variables - limit is 14"},
        {[] {
             MM_TT_FUNC f;
             MM_TT_FUNC g(static_cast<unsigned short>(0));
             f.assign(&g);
         },
         "number of variables 0 in this differs from function to be assigned num_vars_ 1"},
        {[] { MM_TT_FUNC().remove_var(0); },
         "cannot remove_var index 0 when func has no variables"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(1)).remove_var(2); },
         "remove_var index 2 is greater than max allowable index 1"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(1)).remove_var(1); },
         "var 1 in remove_var\\(\\) is not redundant"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(1)).swap_msb_with_var(2); },
         "swap_msb_with_var index 2 is greater than max allowable index 1"},
        {[] { MM_TT_FUNC().swap_vars(0, 0); },
         "cannot swap_vars idx1 0 idx2 0 for a function with zero variables"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(1)).swap_vars(2, 0); },
         "swap_vars index1 2 is greater than max allowable index 1"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(1)).swap_vars(0, 3); },
         "swap_vars index2 3 is greater than max allowable index 1"},
        {[] { MM_TT_FUNC().demote_var(0); },
         "cannot demote_var index 0 for a function with zero variables"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(1)).demote_var(1); },
         "cannot demote_var index 1 that is greater than max allowable index 1"},
        {[] { MM_TT_FUNC().invert_var(0); },
         "cannot invert_var index 0 for zero variable function"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(1)).invert_var(5); },
         "invert_var index 5 is greater than max allowable index 1"},
        {[] { MM_TT_FUNC().is_var_redundant(0); },
         "is_var_redundant index 0 cannot apply to a zero variable function"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(1)).is_var_redundant(2); },
         "is_var_redundant index 2 is greater than max allowable index 1"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(5)).get_single_word_lower_cofactor(); },
         "get_single_word_lower_cofactor called with 2 word truth table"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(5)).get_single_word_upper_cofactor(); },
         "get_single_word_upper_cofactor called with 2 word truth table"},
        {[] {
             // x2 has three variables, so a request for two would shrink the table.
             MM_TT_FUNC f(static_cast<unsigned short>(2));
             expand_vars(&f, 2);
         },
         "expand_vars, already larger"},
        {[] { MM_TT_FUNC().substitute_var_with_constant(0, 1); },
         "cannot substitute_var_with_constant index 0 for zero variable function"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(1)).substitute_var_with_constant(2, 1); },
         "substitute_msb_with_var index 2 is greater than max allowable index 1"},
        {[] {
             // The condition has one variable while the object and the other argument have two;
             // if_then does not widen its arguments.
             MM_TT_FUNC f(static_cast<unsigned short>(1));
             f.if_then(new MM_TT_FUNC(static_cast<unsigned short>(0)),
                       new MM_TT_FUNC(static_cast<unsigned short>(1)));
         },
         "if_then, num_vars_ mismatch"},
        {[] { MM_TT_FUNC().substitute_var_with_func(0, new MM_TT_FUNC()); },
         "cannot substitute_var_with_func for zero variable function"},
        {[] {
             MM_TT_FUNC(static_cast<unsigned short>(1))
                 .substitute_var_with_func(2, new MM_TT_FUNC(static_cast<unsigned short>(1)));
         },
         "substitute_var_with_func index 2 is greater than max allowable index 1"},
        {[] {
             MM_TT_FUNC(static_cast<unsigned short>(1))
                 .substitute_var_with_func(0, new MM_TT_FUNC());
         },
         "substitue_var_with_func, num_vars_ mismatch"},
        {[] { MM_TT_FUNC().substitute_var_with_var(0, 0); },
         "cannot substitute_var_with_var for zero variable function"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(1)).substitute_var_with_var(2, 0); },
         "substitute_var_with_var defunct_idx 2 is greater than max allowable index 1"},
        {[] { MM_TT_FUNC(static_cast<unsigned short>(1)).substitute_var_with_var(0, 2); },
         "substitute_var_with_var equiv_idx 2 is greater than max allowable index 1"},
        {[] { delete MM_TT_FUNC(static_cast<unsigned short>(1)).calculate_cofactor(0, 2); },
         "in calculate_cofactor\\(\\), num_bits = 2 >= number of variables 2"},
        {[] { delete MM_TT_FUNC(static_cast<unsigned short>(1)).decompose(2); },
         "in decompose\\(\\), num_bound = 2 >= number of variables 2"},
    };
    // Each case exits with status 3, so it runs in a child process and the loop can go on to the
    // next one.
    for (const CASE& c : cases)
        EXPECT_EXIT(c.run(), ExitedWithCode(3), c.message) << c.message;
}

// The same random operations on a table and on a decision diagram give the same function.
TEST(TruthTable, RandomOperationSequencesMatchDecisionDiagrams) {
    // A fixed seed makes a failing sequence repeatable. Adding or removing a draw changes every
    // operation after it.
    std::mt19937 rng(1234);
    // A failed ASSERT leaves only this lambda, not the test, so the caller has to look at
    // HasFailure() afterwards.
    auto check = [](MM_TT_FUNC* t, MM_BDD_FUNC* b) {
        ASSERT_EQ(t->get_num_vars(), b->get_num_vars());
        EXPECT_EQ(tt_of(*t).bits, truth_table(b->get_top(), b->get_num_vars()));
    };
    int codes_seen = 0;
    for (int round = 0; round < kor_test::by_flavour(150, 40); ++round) {
        unsigned nv = 1 + rng() % 8;
        TT start = random_tt(rng, nv);
        TT_PTR t(tt_from(start));
        std::unique_ptr<MM_BDD_FUNC> b(from_tt(start));
        // Gives the diagram the table's variable count, which check() compares before it compares
        // the functions.
        b->expand_vars(static_cast<unsigned short>(nv));
        for (int step = 0; step < 20; ++step) {
            unsigned short n = t->get_num_vars();
            // Must not be called when n is 0, as the remainder would divide by zero. The
            // redirection of kind below rules that out.
            auto pick = [&] { return static_cast<unsigned short>(rng() % n); };
            int kind = static_cast<int>(rng() % 12);
            // With no variables there is no index to pick, and at eight another append would
            // outgrow the limit of this test. Both go to the binary operation, whose argument has
            // at most eight variables, so tables stay within eight.
            if (n == 0 || (n >= 8 && kind == 0))
                kind = 11;
            switch (kind) {
            case 0:
                EXPECT_EQ(t->append_var(), b->append_var());
                break;
            case 1: {
                unsigned short i = pick();
                bool redundant = t->is_var_redundant(i);
                ASSERT_EQ(redundant, b->is_var_redundant(i) != 0);
                // Removing a variable that matters is fatal, so both sides must first agree that
                // it is redundant.
                if (redundant) {
                    t->remove_var(i);
                    b->remove_var(i);
                }
                break;
            }
            case 2: {
                // The two indices may be equal, so exchanging a variable with itself is exercised
                // too.
                unsigned short i = pick(), j = pick();
                t->swap_vars(i, j);
                b->swap_vars(i, j);
                break;
            }
            case 3:
                if (n >= 2) {
                    // The variable is exchanged with the one above it, so the last index is
                    // excluded: with n = 2 only 0 can be drawn.
                    unsigned short i = static_cast<unsigned short>(rng() % (n - 1));
                    t->demote_var(i);
                    b->demote_var(i);
                }
                break;
            case 4: {
                unsigned short i = pick();
                t->invert_var(i);
                b->invert_var(i);
                break;
            }
            case 5:
                t->complement();
                b->complement();
                break;
            case 6: {
                unsigned short i = pick();
                signed char c = static_cast<signed char>(rng() % 2);
                t->substitute_var_with_constant(i, c);
                b->substitute_var_with_constant(i, c);
                break;
            }
            case 7: {
                unsigned short i = pick(), j = pick();
                t->substitute_var_with_var(i, j);
                b->substitute_var_with_var(i, j);
                break;
            }
            case 8: {
                // The replacement needs exactly n variables, since a different count is fatal.
                // Both sides get an object of their own, because each takes over its argument.
                TT g = random_tt(rng, n);
                unsigned short i = pick();
                t->substitute_var_with_func(i, tt_from(g));
                b->substitute_var_with_func(i, from_tt(g));
                break;
            }
            case 9: {
                TT c = random_tt(rng, n), then = random_tt(rng, n);
                t->if_then(tt_from(c), tt_from(then));
                b->if_then(from_tt(c), from_tt(then));
                break;
            }
            case 10: {
                if (n >= 2) {
                    // The bound set must be smaller than the variable count: with n = 4 this draws
                    // 1, 2 or 3.
                    unsigned short m = static_cast<unsigned short>(1 + rng() % (n - 1));
                    // The diagram rewrites itself when it splits: split a copy. Its
                    // bound function may be the complement of the table's.
                    TT_PTR tg(t->decompose(m));
                    MM_BDD_FUNC copy(b.get());
                    std::unique_ptr<MM_BDD_FUNC> bg(copy.decompose(m));
                    // Both must succeed or both must fail; this also guarantees that bg is not
                    // null when tg is used below.
                    ASSERT_EQ(tg != nullptr, bg != nullptr);
                    EXPECT_EQ(t->can_decompose(m), b->can_decompose(m) != 0);
                    // A zero bound function means that every cofactor was constant, and the
                    // diagram's choice in that case is not compared.
                    if (tg && !tg->is_0()) {
                        bg->expand_vars(n);
                        std::vector<bool> want = truth_table(bg->get_top(), n);
                        std::vector<bool> got = tt_of(*tg).bits;
                        // A bound function and its complement are equally valid, so a mismatch is
                        // inverted once. If the two were neither equal nor complementary, the
                        // comparison after it still fails.
                        if (got != want)
                            got.flip();
                        EXPECT_EQ(got, want);
                    }
                }
                break;
            }
            default: {
                // Any of the 16 codes, with an argument of up to 8 variables.
                char op = static_cast<char>(rng() % 16);
                // One bit per operator code, so that the end of the test can tell whether all
                // sixteen were drawn.
                codes_seen |= 1 << op;
                // The argument may have fewer or more variables than the current function, from 0
                // to 8, which tests the widening on both sides.
                TT g = random_tt(rng, rng() % 9);
                std::unique_ptr<MM_BDD_FUNC> bg(from_tt(g));
                bg->expand_vars(static_cast<unsigned short>(g.nv));
                t->binary_op(op, tt_from(g));
                // The diagram takes over its argument, so the smart pointer must give it up or it
                // would be deleted twice.
                b->binary_op(op, bg.release());
                break;
            }
            }
            SCOPED_TRACE(kind);
            check(t.get(), b.get());
            // Stops at the first disagreement, since later steps would only repeat it.
            if (HasFailure())
                return;
            // Equivalence, literals and the diagram conversion agree as well.
            TT other = rng() % 2 ? tt_of(*t) : random_tt(rng, t->get_num_vars());
            TT_PTR o(tt_from(other));
            EXPECT_EQ(t->is_equivalent(o.get()), tt_of(*t).bits == other.bits);
            // The table is a literal exactly when the diagram's top is one and both name the same
            // variable. Without variables the answer must be false.
            EXPECT_EQ(t->is_buf(), t->get_num_vars() > 0 && b->get_top()->is_buf() &&
                                       t->find_buf_idx() == b->get_top()->get_idx());
            // The conversion goes through the sum of minterms, one diagram
            // operation per minterm: every fifth step keeps the run short.
            if (step % 5 == 4) {
                std::unique_ptr<MM_BDD_FUNC> conv(t->create_bdd_from_tt());
                // The converted diagram is widened to the table's count, so that both truth tables
                // have the same length.
                conv->expand_vars(t->get_num_vars());
                EXPECT_EQ(truth_table(conv->get_top(), t->get_num_vars()), tt_of(*t).bits);
            }
        }
    }
    // 0xFFFF has bits 0 to 15 set. If the random sequences missed an operator code, the
    // cross-check would have a gap and this fails.
    EXPECT_EQ(codes_seen, 0xFFFF);
}

namespace {

std::string standard_form(MM_TT_FUNC* f) {
    UT_STROBJ s;
    f->write_to_string(&s);
    return s.get_text();
}

// The equation writers return an array made with new[], which is copied and then released here.
std::string owned(char* text) {
    std::string s(text);
    delete[] text;
    return s;
}

} // namespace

TEST(TruthTableText, WritersOfKnownTables) {
    struct CASE {
        MM_TT_FUNC* f;
        const char* standard;
        const char* packer;
        const char* wc;
    };
    // complement() edits in place, so these two functions are prepared before the table of cases
    // is filled.
    MM_TT_FUNC* not_x2 = var(2, 4);
    not_x2->complement();
    MM_TT_FUNC* one = new MM_TT_FUNC();
    one->complement();
    // The three notations number inputs differently: variable 2 is <2>, I2 and F3, the last
    // counting from one. The packer form starts with "O=" for sums and products but not for a lone
    // literal or constant. 0x20 is bit 5, binary 101, so x0 and x2 are true and x1 is false.
    const CASE cases[] = {
        {apply(6, var(0, 2), var(1, 2)), "((<0>*!<1>)+(!<0>*<1>))", "O=(I0*~I1)+(~I0*I1)",
         "(F1*~F2)+(~F1*F2)"},
        {var(2, 4), "<2>", "I2", "F3"},
        {not_x2, "!<2>", "~I2", "~F3"},
        {new MM_TT_FUNC(), "0", "0", "0"},
        {one, "1", "1", "1"},
        {make(3, {0x20}), "((<0>*!<1>)*<2>)", "O=(I0*~I1*I2)", "(F1*~F2*F3)"},
    };
    for (const CASE& c : cases) {
        TT_PTR f(c.f);
        EXPECT_EQ(standard_form(f.get()), c.standard);
        EXPECT_EQ(owned(f->create_sop_string()), c.packer);
        EXPECT_EQ(owned(f->create_wc_eqn_string()), c.wc);
    }
}

TEST(TruthTableText, ReaderResultsAndNulls) {
    TT_PTR f(MM_TT_FUNC::read_from_name("(<0>*<3>)"));
    ASSERT_TRUE(f);
    // The highest index sets the size, here four variables. x0 gives the pattern 1010 and x3 keeps
    // only the upper eight bits, hence 0xAA00.
    EXPECT_EQ(words_of(*f), std::vector<unsigned int>{0xAA00});
    // The closing bracket may be missing at the end of the text.
    TT_PTR x3(MM_TT_FUNC::read_from_name("<3"));
    ASSERT_TRUE(x3);
    EXPECT_EQ(x3->get_num_vars(), 4);
    EXPECT_EQ(x3->find_buf_idx(), 3);
    TT_PTR f2(MM_TT_FUNC::read_from_name("~F2"));
    ASSERT_TRUE(f2);
    // F names count from one, so F2 is variable 1.
    EXPECT_EQ(f2->find_inv_idx(), 1);
    TT_PTR xor01(MM_TT_FUNC::read_from_name("(!<0>@1)"));
    ASSERT_TRUE(xor01);
    // A bare digit 1 is the constant. NOT x0 exclusive-or 1 is x0 again, whose word over one
    // variable is 2.
    EXPECT_EQ(words_of(*xor01), std::vector<unsigned int>{2});
    // Out of range, judged on the value read and not on 16 bits of it; a null
    // operand takes its sibling down without a leak.
    const char* nulls[] = {"<14>",       "F15",
                           "F0",         "<65537>",
                           "F65537",     "<99999999999999999999>",
                           "(<1>*<14>)", "(<14>+(<0>*<1>))",
                           "!(F0@F1)"};
    // Cut to 16 bits, 65537 would be 1 and name a valid variable. F15 is index 14, one past the
    // last, and F0 would fall below the first.
    for (const char* text : nulls)
        EXPECT_EQ(MM_TT_FUNC::read_from_name(text), nullptr) << text;
}

TEST(TruthTableText, MalformedEquationsAreFatal) {
    // Unlike an index that is too large, broken syntax ends the process. A bracket takes exactly
    // two operands, so a third operand is reported as a missing parenthesis.
    const std::pair<const char*, const char*> cases[] = {
        {"(<0>*<1>) ", "read_from_name, trailing junk"},
        {"<0>>", "read_from_name, trailing junk"},
        {"<>", "parse_idx, UT_STR::StrToL failed"},
        {"< 1>", "parse_idx, UT_STR::StrToL failed"},
        {"<-1>", "parse_ids, idx < 0"},
        {"(<0>-<1>)", "parse_term, bad op"},
        {"(<0>*<1>", "parse_term, missing \\)"},
        {"(<0>*<1>*<2>)", "parse_term, missing \\)"},
        {"", "parse_term, bad token"},
        {"(<0>*x)", "parse_term, bad token"},
        {"((((", "parse_term, bad token"},
    };
    for (auto [text, message] : cases)
        EXPECT_EXIT(MM_TT_FUNC::read_from_name(text), ExitedWithCode(3), message) << text;
}

TEST(TruthTableText, RandomTablesReadBackFromTheirEquations) {
    std::mt19937 rng(77);
    for (unsigned nv = 2; nv <= 8; ++nv) {
        TT t = random_tt(rng, nv);
        TT_PTR f(tt_from(t));
        TT_PTR back(MM_TT_FUNC::read_from_name(standard_form(f.get()).c_str()));
        ASSERT_TRUE(back);
        // The reader sizes its table by the highest index it meets. Should the equation not
        // mention the top variable, widening makes the words comparable.
        expand_vars(back.get(), f->get_num_vars());
        EXPECT_EQ(words_of(*back), words_of(*f)) << nv;
    }
}

// The standard form of a 14-variable parity nests about 16,000 deep.
TEST(TruthTableText, DeepStandardFormReadsWithoutRecursion) {
    TT_PTR parity(new MM_TT_FUNC(static_cast<unsigned short>(0)));
    // Operator 6 is exclusive-or. Each literal has one variable more than the parity so far, so
    // the table grows to 14 variables step by step.
    for (unsigned short i = 1; i < MM_TT_MAX_VARS; ++i)
        parity->binary_op(6, new MM_TT_FUNC(i));
    std::string text = standard_form(parity.get());
    // Parity is true for 2^13 = 8192 input combinations. Joining that many products in pairs takes
    // 8191 opening brackets, and the first product adds at least one more.
    EXPECT_EQ(text.substr(0, 8192), std::string(8191, '(') + "(");
    TT_PTR back(MM_TT_FUNC::read_from_name(text.c_str()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->is_equivalent(parity.get()));
}

TEST(TruthTableText, MemoryInitialisationStrings) {
    TT_PTR and01(apply(8, var(0, 2), var(1, 2)));
    UT_STROBJ rom;
    and01->write_rom_init_string(&rom, 2);
    // The function's four bits, 1000 in binary, are written as a four-digit number with leading
    // zeros; five inputs give eight digits.
    EXPECT_STREQ(rom.get_text(), "0008");
    TT_PTR five(make(5, {0xABCDu}));
    UT_STROBJ rom5;
    five->write_rom_init_string(&rom5, 5);
    EXPECT_STREQ(rom5.get_text(), "0000abcd");

    // Ten variables: 32 words, word w holding w + 1; four strings of eight words.
    std::vector<unsigned int> w10(32);
    for (unsigned int w = 0; w < 32; ++w)
        w10[w] = w + 1;
    TT_PTR ten(make(10, w10));
    // Eight words make one string of 256 bits, so 32 words give exactly four.
    for (unsigned short idx = 0; idx < 4; ++idx) {
        UT_STROBJ s;
        ASSERT_TRUE(ten->write_bram_init_string(&s, idx));
        std::string want;
        // The highest word comes first: string 1 covers words 15 down to 8, so it starts with
        // 00000010, the value of word 15, and ends with 00000009.
        for (int w = idx * 8 + 7; w >= idx * 8; --w) {
            // Eight hexadecimal digits and the terminating zero.
            char buf[9];
            std::snprintf(buf, sizeof buf, "%08X", w + 1);
            want += buf;
        }
        EXPECT_EQ(s.get_text(), want);
    }
    UT_STROBJ none;
    // An index past this table's last string is refused by the return value and leaves the text
    // empty. It is not fatal, because 4 is valid for larger tables.
    EXPECT_FALSE(ten->write_bram_init_string(&none, 4));
    EXPECT_STREQ(none.get_text(), "");

    TT_PTR six(make(6, {0xDEADBEEFu, 0x12u}));
    UT_STROBJ s6;
    // Two words do not fill a string of eight, and the output is not padded: 16 digits, upper word
    // first.
    EXPECT_TRUE(six->write_bram_init_string(&s6, 0));
    EXPECT_STREQ(s6.get_text(), "00000012DEADBEEF");
    EXPECT_FALSE(six->write_bram_init_string(&s6, 1));

    EXPECT_EXIT(and01->write_rom_init_string(&rom, 6), ExitedWithCode(3),
                "Bogus usage of write_rom_init_string\\(\\).  num_vars = 6 which is more than 5");
    EXPECT_EXIT(ten->write_rom_init_string(&rom, 5), ExitedWithCode(3),
                "Cannot write_rom_init_string\\(\\) if function has num_vars = 10 which is more");
    // The largest table has 512 words, or 64 strings, so 64 is out of range for a table of any
    // size and therefore fatal, unlike the index 4 above.
    EXPECT_EXIT(ten->write_bram_init_string(&rom, 64), ExitedWithCode(3),
                "Bogus idx 64 for write_bram_init_string\\(\\).  Since block RAM has maximum of 14 "
                "inputs, idx must be from 0 to 63");
}

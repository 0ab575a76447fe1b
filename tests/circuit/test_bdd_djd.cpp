// Disjunctive decomposition: the tree store, its nodes, and the written strings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basmmbdd.h"
#include "basmmdecmptree.h"
#include "basmmdjdfunc.h"
#include "bdd_test_util.h"
#include "ut/ut_strobj.h"

using namespace bdd_test;
using FUNC = std::unique_ptr<MM_BDD_FUNC>;

namespace {

MM_BDD_FUNC* lit(int i) {
    return new MM_BDD_FUNC(i);
}

// Complements f in place and returns the same pointer, so calls nest and the outermost result is
// still the one object to delete.
MM_BDD_FUNC* neg(MM_BDD_FUNC* f) {
    f->complement();
    return f;
}

// The code is a four-entry truth table in which bit 2*g + f is the result: 8 (1000) is AND, 14
// (1110) is OR and 6 (0110) is XOR. The result is built in f, and g is handed over.
MM_BDD_FUNC* op(char code, MM_BDD_FUNC* f, MM_BDD_FUNC* g) {
    f->binary_op(code, g);
    return f;
}

// c ? t : e over the larger variable count of the three.
MM_BDD_FUNC* mux(MM_BDD_FUNC* c, MM_BDD_FUNC* t, MM_BDD_FUNC* e) {
    // if_then exits when variable counts differ, so all three are widened first: lit(0), lit(1)
    // and lit(2) have 1, 2 and 3 variables, which makes n 3.
    unsigned short n = std::max({c->get_num_vars(), t->get_num_vars(), e->get_num_vars()});
    for (MM_BDD_FUNC* f : {c, t, e})
        f->expand_vars(n);
    // e keeps its own value where c is 0 and takes t where c is 1, so the result lives in e.
    e->if_then(c, t);
    return e;
}

std::pair<std::string, std::string> write_both(MM_BDD_FUNC* f) {
    // Both strings come from one decomposition. It is deleted before the texts are read, so they
    // must belong to a and b.
    MM_DJD_FUNC* d = f->disjunctive_decompose();
    UT_STROBJ a, b;
    d->write_var_to_string(&a);
    d->write_packer_var_string(&b);
    delete d;
    return {a.get_text(), b.get_text()};
}

// Next links and visited marks are scratch state on the nodes of f itself. They have to be clear
// between operations; a leftover next link makes the function's own assert exit.
void expect_clear_links(MM_BDD_FUNC* f) {
    for (MM_BDD_NODE* n : reachable(f->get_top())) {
        EXPECT_EQ(n->get_next(), nullptr);
        EXPECT_FALSE(n->is_visited());
    }
}

} // namespace

TEST(BddDjd, WrittenStrings) {
    struct CASE {
        MM_BDD_FUNC* func;
        const char* text;
        const char* packer;
    };
    // In the last row x0 = 1 gives x2 and x0 = 0 gives x1+x2. x2 holds in both halves, so it is
    // pulled out and leaves (!x0*x1)+x2.
    const CASE cases[] = {
        {new MM_BDD_FUNC(), "0", "0"},
        {neg(new MM_BDD_FUNC()), "1", "1"},
        {lit(3), "<3>", "I3"},
        {neg(lit(3)), "!<3>", "~I3"},
        {op(8, lit(0), lit(1)), "(<0>*<1>)", "(I0*I1)"},
        {op(14, lit(0), lit(1)), "(<0>+<1>)", "(I0+I1)"},
        {op(8, op(8, lit(0), lit(1)), lit(2)), "(<0>*(<1>*<2>))", "(I0*(I1*I2))"},
        {op(6, lit(0), lit(1)), "(<0>@<1>)", "(I0@I1)"},
        {neg(op(6, lit(0), lit(1))), "(<0>@!<1>)", "(I0@~I1)"},
        {mux(lit(0), lit(1), lit(2)), "((!<0>*<2>)+(<0>*<1>))", "((~I0*I2)+(I0*I1))"},
        {mux(lit(0), lit(2), op(14, lit(1), lit(2))), "((!<0>*<1>)+<2>)", "((~I0*I1)+I2)"},
    };
    for (const CASE& c : cases) {
        FUNC f(c.func);
        SCOPED_TRACE(c.text);
        auto [text, packer] = write_both(f.get());
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(packer, c.packer);
        expect_clear_links(f.get());
        // Writing twice gives the same text.
        MM_DJD_FUNC* d = f->disjunctive_decompose();
        UT_STROBJ once, twice;
        d->write_var_to_string(&once);
        d->write_var_to_string(&twice);
        EXPECT_STREQ(once.get_text(), twice.get_text());
        delete d;
        // An unwritten decomposition clears its links when destroyed.
        delete f->disjunctive_decompose();
        expect_clear_links(f.get());
    }
}

TEST(BddDjd, TreeStore) {
    MM_DECMP_TREE tree;
    MM_DJD_NODE* one = tree.find_insert_one();
    MM_DJD_NODE* zero = tree.find_insert_zero();
    // Literals are shared: asking twice for one variable gives one node, so the checks below may
    // compare them by pointer.
    EXPECT_EQ(tree.find_insert_buf(3), tree.find_insert_buf(3));
    MM_DJD_NODE* p = tree.find_insert_buf(1);
    MM_DJD_NODE* q = tree.find_insert_inv(2);
    MM_DJD_NODE* r = tree.find_insert_buf(4);
    // AND nodes are not shared. Equal operands give two nodes, which only eqv_terms shows to be
    // alike.
    MM_DJD_NODE* and1 = tree.find_insert_and2(p, q);
    MM_DJD_NODE* and2 = tree.find_insert_and2(p, q);
    EXPECT_NE(and1, and2);
    EXPECT_TRUE(and1->eqv_terms(and2->get_all_terms()));

    // and1 is itself an AND, so its terms are taken over and the result is flat: p, q, r.
    MM_DJD_NODE* pqr = tree.find_insert_and2(and1, r);
    ASSERT_EQ(pqr->get_numterms(), 3);
    EXPECT_EQ(pqr->get_term(2), r);
    // Repeated terms stay: p, q from and1 and p, q, r from pqr make five, with the second p at
    // index 2.
    MM_DJD_NODE* both = tree.find_insert_and2(and1, pqr);
    EXPECT_EQ(both->get_numterms(), 5);
    EXPECT_EQ(both->get_term(2), p);

    MM_DJD_NODE* x = tree.find_insert_xor2(p, r);
    MM_DJD_NODE* xn = tree.find_insert_inverse_node(x);
    EXPECT_EQ(xn->get_op(), MM_DJD_NODE::XNOR);
    // An XNOR operand is not taken apart; xn stays a single term.
    MM_DJD_NODE* xx = tree.find_insert_xor2(xn, q);
    ASSERT_EQ(xx->get_numterms(), 2);
    EXPECT_EQ(xx->get_term(0), xn);

    // OR(BUF 1, INV 2) inverts to a new AND(INV 1, BUF 2).
    MM_DJD_NODE* o = tree.find_insert_or2(p, q);
    MM_DJD_NODE* inv = tree.find_insert_inverse_node(o);
    EXPECT_EQ(inv->get_op(), MM_DJD_NODE::AND);
    EXPECT_EQ(inv->get_term(0), tree.find_insert_inv(1));
    EXPECT_EQ(inv->get_term(1), tree.find_insert_buf(2));
    EXPECT_TRUE(o->is_inverse(inv));
    EXPECT_EQ(tree.find_insert_inverse_node(zero), one);

    // is_inverse by form only.
    MM_DJD_NODE* yx = tree.find_insert_xor2(r, p);
    // The operands of yx are in the other order, so XOR and XNOR match whatever the order of their
    // terms.
    EXPECT_TRUE(x->is_inverse(tree.find_insert_inverse_node(yx)));
    EXPECT_TRUE(tree.find_insert_buf(4)->is_inverse(tree.find_insert_inv(4)));
    EXPECT_FALSE(tree.find_insert_buf(4)->is_inverse(tree.find_insert_inv(5)));
    MM_DJD_NODE* b1 = tree.find_insert_buf(1);
    MM_DJD_NODE* b2 = tree.find_insert_buf(2);
    // Swapping OR for AND is not enough, since the terms would have to be inverted as well.
    EXPECT_FALSE(tree.find_insert_or2(b1, b2)->is_inverse(tree.find_insert_and2(b1, b2)));

    // Mismatches.
    MM_DJD_NODE* a = tree.find_insert_buf(10);
    MM_DJD_NODE* b = tree.find_insert_buf(11);
    MM_DJD_NODE* c = tree.find_insert_buf(12);
    MM_DJD_NODE* d = tree.find_insert_buf(13);
    MM_DJD_NODE* abc = tree.find_insert_or2(tree.find_insert_or2(a, b), c);
    MM_DJD_NODE* ad = tree.find_insert_or2(a, d);
    // Only terms of abc that ad lacks are counted, here b and c; d is not counted. The first of
    // them, b, is the mismatch returned.
    EXPECT_EQ(abc->find_num_mismatch(ad), 2);
    EXPECT_EQ(abc->find_mismatch(ad), b);
    // A literal has no terms of its own, and comparing with one reports no mismatch.
    EXPECT_EQ(abc->find_num_mismatch(a), 0);
    EXPECT_EQ(abc->find_mismatch(a), nullptr);
    EXPECT_EQ(ad->get_term(2), nullptr);
    EXPECT_EQ(a->get_term(0), nullptr);

    // Errors of the inverse: a message, then null.
    Port_MsgCapture capture;
    MM_DJD_NODE* noop = tree.find_insert_node(MM_DJD_NODE::NOOP, 0, nullptr);
    EXPECT_EQ(tree.find_insert_inverse_node(noop), nullptr);
    // The cast forces in an operation that has no inversion rule, to reach the second message.
    MM_DJD_NODE* odd = tree.find_insert_node(static_cast<MM_DJD_NODE::OP>(11), 0, nullptr);
    EXPECT_EQ(tree.find_insert_inverse_node(odd), nullptr);
    EXPECT_EQ(
        capture.get_texts(Port_MsgLevel::Error),
        (std::vector<std::string>{"NOOP cannot be inverted.\n", "no operation to invert.\n"}));
}

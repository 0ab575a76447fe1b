// A node of a disjunctive decomposition: a constant, a literal, or an n-ary
// operator over other nodes of the same decomposition store.
#pragma once

#include <cstdint>

#include "ut/ut_darray.h"

class MM_BDD_NODE;
class MM_DJD_NODE;

using DARRAY_DJD_NODEPTR = UT_DARRAY<MM_DJD_NODE*>;

class MM_DJD_NODE {
public:
    enum OP : std::int32_t { NOOP, OR, AND, XOR, XNOR, MUX, NMUX, ZERO, ONE, BUF, INV };

    // Takes over the terms array (which may be null); the term nodes stay the store's.
    MM_DJD_NODE(OP op, unsigned short idx, DARRAY_DJD_NODEPTR* terms)
        : op_(op), idx_(idx), terms_(terms) {}
    ~MM_DJD_NODE() { delete terms_; }
    MM_DJD_NODE(const MM_DJD_NODE&) = delete;
    MM_DJD_NODE& operator=(const MM_DJD_NODE&) = delete;

    OP get_op() const { return op_; }
    void set_op(OP op) { op_ = op; }
    unsigned short get_idx() const { return idx_; }
    void set_idx(unsigned short idx) { idx_ = idx; }
    DARRAY_DJD_NODEPTR* get_all_terms() const { return terms_; }
    // Replaces the pointer; the old array is not freed.
    void set_terms(DARRAY_DJD_NODEPTR* terms) { terms_ = terms; }
    MM_BDD_NODE* get_bdd_node() const { return bdd_node_; }
    void set_bdd_node(MM_BDD_NODE* n) { bdd_node_ = n; }

    std::int32_t get_numterms() const { return terms_ ? terms_->get_count() : 0; }
    // Null without a terms array or when i is not below the count.
    MM_DJD_NODE* get_term(std::int32_t i) const;

    // All comparisons are by node identity.
    signed char contains(const MM_DJD_NODE* n) const;
    MM_DJD_NODE* find_mismatch(const MM_DJD_NODE* other) const;
    std::int32_t find_num_mismatch(const MM_DJD_NODE* other) const;
    signed char eqv_terms(const DARRAY_DJD_NODEPTR* a) const;
    // True when other is the complement of this node by its form alone.
    signed char is_inverse(const MM_DJD_NODE* other) const;
    void dump() const;

private:
    OP op_;
    unsigned short idx_;
    DARRAY_DJD_NODEPTR* terms_;
    MM_BDD_NODE* bdd_node_ = nullptr;
};

// The store of one disjunctive decomposition: makes and owns every node.
// Constants and literals are made once and shared; compound nodes are made
// anew at every request.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

#include "basmmdjdnode.h"

class MM_DECMP_TREE {
public:
    MM_DECMP_TREE();
    ~MM_DECMP_TREE();
    MM_DECMP_TREE(const MM_DECMP_TREE&) = delete;
    MM_DECMP_TREE& operator=(const MM_DECMP_TREE&) = delete;

    // The first matching node, or a new one; the caller no longer owns terms either way.
    MM_DJD_NODE* find_insert_node(MM_DJD_NODE::OP op, unsigned short idx,
                                  DARRAY_DJD_NODEPTR* terms);
    MM_DJD_NODE* find_insert_buf(unsigned short i);
    MM_DJD_NODE* find_insert_inv(unsigned short i);
    MM_DJD_NODE* find_insert_one();
    MM_DJD_NODE* find_insert_zero();
    // Operands of the operation being built contribute their terms, others themselves.
    MM_DJD_NODE* find_insert_and2(MM_DJD_NODE* a, MM_DJD_NODE* b);
    MM_DJD_NODE* find_insert_or2(MM_DJD_NODE* a, MM_DJD_NODE* b);
    MM_DJD_NODE* find_insert_xor2(MM_DJD_NODE* a, MM_DJD_NODE* b);
    // The first node, in creation order, whose BDD node is b.
    MM_DJD_NODE* find_node_by_bdd_node(const MM_BDD_NODE* b) const;
    MM_DJD_NODE* find_insert_inverse_node(MM_DJD_NODE* n);

    // Sets a node's BDD node and keeps the look-up by BDD node current.
    void set_bdd_node(MM_DJD_NODE* n, MM_BDD_NODE* b);
    std::int32_t get_num_nodes() const { return nodes_->get_count(); }
    MM_DJD_NODE* get_node(std::int32_t i) const { return nodes_->get(i); }

private:
    MM_DJD_NODE* find_insert_op2(MM_DJD_NODE::OP op, MM_DJD_NODE* a, MM_DJD_NODE* b);
    MM_DJD_NODE* add(MM_DJD_NODE* n);

    DARRAY_DJD_NODEPTR* nodes_;
    // Indexes in place of the linear scans: the first leaf of each (op, idx), and the
    // creation positions of the nodes that carry each BDD node.
    std::map<std::pair<std::int32_t, unsigned short>, MM_DJD_NODE*> leaves_;
    std::unordered_map<const MM_BDD_NODE*, std::set<std::int32_t>> by_bdd_;
    std::unordered_map<const MM_DJD_NODE*, std::int32_t> position_;
};

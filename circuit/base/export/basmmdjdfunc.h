// The disjunctive decomposition of one function: a tree of literals, constants,
// n-ary AND, OR and XOR and multiplexers, from which equation strings are written.
#pragma once

#include "basmmdecmptree.h"

class MM_BDD_FUNC;
class UT_STROBJ;

class MM_DJD_FUNC {
public:
    // Decomposes f, which must stay alive and unchanged while this object exists.
    explicit MM_DJD_FUNC(MM_BDD_FUNC* f);
    // Clears the partner links when no write has cleared them.
    ~MM_DJD_FUNC();
    MM_DJD_FUNC(const MM_DJD_FUNC&) = delete;
    MM_DJD_FUNC& operator=(const MM_DJD_FUNC&) = delete;

    // Append the equation string, and its look-up-table configuration form.
    void write_var_to_string(UT_STROBJ* s);
    void write_packer_var_string(UT_STROBJ* s);

private:
    void annotate_inv_node();
    void decompose_node(MM_BDD_NODE* n);
    MM_DJD_NODE* decomp_case0(MM_BDD_NODE* n);
    MM_DJD_NODE* decomp_case1(MM_BDD_NODE* n);
    MM_DJD_NODE* decomp_case2(MM_BDD_NODE* n);
    MM_DJD_NODE* decomp_case3(MM_BDD_NODE* n);
    MM_DJD_NODE* decomp_case4(MM_BDD_NODE* n);
    void write_eqn_to_string(UT_STROBJ* s, bool packer);
    void cleanup_next();

    MM_DECMP_TREE tree_;
    MM_BDD_FUNC* func_;
    bool written_ = false;
};

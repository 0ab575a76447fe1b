// Disjunctive decomposition of a decision diagram and its equation writers.
//
// Every diagram node gets a tree node, children first: a constant or literal,
// an AND or OR with one constant child, an XOR of complementary children, an
// operator shared by both children, or else a multiplexer. Complementary
// diagram nodes are paired first through their `next` links.
#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "basmmbdd.h"
#include "basmmbddpkg.h"
#include "basmmdjdfunc.h"
#include "ut/ut_strobj.h"
#include "ut/vorform.h"

namespace {

// L: the top, then every internal node below it once, breadth first, low child first.
std::vector<MM_BDD_NODE*> breath_first(MM_BDD_NODE* top) {
    // The list serves as both queue and result: the loop reads by index while children are
    // appended, so an index stays valid where an iterator would not. The top goes in untested,
    // even when it is a constant; terminals met below it are left out.
    std::vector<MM_BDD_NODE*> list{top};
    std::unordered_set<MM_BDD_NODE*> found_ele{top};
    for (std::size_t k = 0; k < list.size(); ++k) {
        MM_BDD_NODE* n = list[k];
        if (n->is_terminal())
            continue;
        for (MM_BDD_NODE* c : {n->get_else_child(), n->get_if_child()})
            if (!c->is_terminal() && found_ele.insert(c).second)
                list.push_back(c);
    }
    return list;
}

// Diagram nodes after both their children, each once (low child first).
std::vector<MM_BDD_NODE*> topo_sort(MM_BDD_NODE* top) {
    std::vector<MM_BDD_NODE*> order;
    std::unordered_set<MM_BDD_NODE*> listed;
    std::vector<std::pair<MM_BDD_NODE*, int>> stack{{top, 0}};
    while (!stack.empty()) {
        // n and stage are references into the stack's last element. Both must be finished with
        // before any push or pop, which is why the child is read and the stage raised before the
        // push below.
        auto& [n, stage] = stack.back();
        // A node shared by several parents can be pushed more than once before it is listed; later
        // copies are dropped here without walking below them again.
        if (stage == 0 && listed.count(n)) {
            stack.pop_back();
            continue;
        }
        if (n->is_terminal() || stage == 2) {
            // The pointer is copied out first because pop_back destroys the element that n refers
            // to.
            MM_BDD_NODE* done = n;
            stack.pop_back();
            if (listed.insert(done).second)
                order.push_back(done);
            continue;
        }
        MM_BDD_NODE* c = stage == 0 ? n->get_else_child() : n->get_if_child();
        ++stage;
        stack.push_back({c, 0});
    }
    return order;
}

// Gives the constant that leaves a second operand unchanged: g+0, g@0 and g*1 are g, and so is the
// complement of g@1. Other operations have no such constant and give null, which leaves the CASE3
// incomplete.
MM_DJD_NODE* identity_of(MM_DECMP_TREE& tree, const MM_DJD_NODE* d) {
    switch (d->get_op()) {
    case MM_DJD_NODE::OR:
    case MM_DJD_NODE::XOR:
        return tree.find_insert_zero();
    case MM_DJD_NODE::AND:
    case MM_DJD_NODE::XNOR:
        return tree.find_insert_one();
    default:
        return nullptr;
    }
}

// The first term of a two-term node that is not t.
MM_DJD_NODE* other_term(const MM_DJD_NODE* d, const MM_DJD_NODE* t) {
    for (std::int32_t i = 0; i < d->get_numterms(); ++i)
        if (d->get_term(i) != t)
            return d->get_term(i);
    return nullptr;
}

// Parts of a node v ? b : a rewritten as D's operation over a new term s and what both children
// share, where s is v ? F : E. E comes from the low child a and F from the high child b. C is the
// shared operand when one child is itself a term of the other.
struct CASE3 {
    MM_DJD_NODE* C = nullptr;
    MM_DJD_NODE* D = nullptr;
    MM_DJD_NODE* E = nullptr;
    MM_DJD_NODE* F = nullptr;
    bool complete() const { return C && D && E && F; }
};

// One side of find_case3_elements: x is the two-term operator, y the other
// side's node. `mine` and `theirs` are the parts this side and the other add.
void shared_with(MM_DECMP_TREE& tree, MM_DJD_NODE* x, MM_DJD_NODE* y, CASE3& e, MM_DJD_NODE*& mine,
                 MM_DJD_NODE*& theirs) {
    if (x->get_op() == MM_DJD_NODE::MUX || x->get_numterms() != 2)
        return;
    // Here x is y combined with one more term, and y alone equals y combined with the identity.
    // For a = x1*x2 and b = x1 this gives C = x1, E = x2 and F = 1.
    if (x->contains(y)) {
        e.C = y;
        e.D = x;
        mine = other_term(x, y);
        theirs = identity_of(tree, x);
        return;
    }
    MM_DJD_NODE* inv = tree.find_insert_inverse_node(y);
    if (inv && x->contains(inv)) {
        e.C = inv;
        e.D = x;
        mine = other_term(x, inv);
        // With x = inv @ r, the other side y is the complement of inv, which is inv @ 1, so its
        // part is one. Under XNOR the constant is zero. AND and OR have no constant that
        // complements an operand, so `theirs` keeps its value.
        if (x->get_op() == MM_DJD_NODE::XOR)
            theirs = tree.find_insert_one();
        else if (x->get_op() == MM_DJD_NODE::XNOR)
            theirs = tree.find_insert_zero();
    }
}

// Looks for an operation common to the low child a and the high child b. The swapped second call
// also swaps E and F, so that E stays the low side's part whichever child holds the other.
CASE3 find_case3_elements(MM_DECMP_TREE& tree, MM_DJD_NODE* a, MM_DJD_NODE* b) {
    CASE3 e;
    shared_with(tree, a, b, e, e.E, e.F);
    if (e.complete())
        return e;
    shared_with(tree, b, a, e, e.F, e.E);
    if (e.complete())
        return e;
    // Both counts must be one, since a mismatch is counted in one direction only. For a = x1*x2*x3
    // and b = x1*x2*x4, E is x3 and F is x4. No C is set here; decomp_case3 takes the shared terms
    // from a.
    if (a->get_op() == b->get_op() && a->find_num_mismatch(b) == 1 &&
        b->find_num_mismatch(a) == 1) {
        e.E = a->find_mismatch(b);
        e.F = b->find_mismatch(a);
        e.D = a;
    }
    return e;
}

// One piece of the writer's work: a text to append, or a tree node to write.
struct PIECE {
    const char* text;
    MM_DJD_NODE* node;
};

} // namespace

// The result is allocated here and kept nowhere else, so it is the caller's to delete. It holds a
// pointer to this function, which has to outlive the writing and, if nothing is written, the
// destructor too.
MM_DJD_FUNC* MM_BDD_FUNC::disjunctive_decompose() {
    return new MM_DJD_FUNC(this);
}

// The order matters: the complement links must stand before decomp_case2 reads them, and topo_sort
// hands over children before parents because the cases look up the children's tree nodes.
MM_DJD_FUNC::MM_DJD_FUNC(MM_BDD_FUNC* f) : func_(f) {
    tree_.find_insert_one();
    tree_.find_insert_zero();
    annotate_inv_node();
    for (MM_BDD_NODE* n : topo_sort(f->get_top()))
        decompose_node(n);
}

MM_DJD_FUNC::~MM_DJD_FUNC() {
    // A finished write has already cleared the links; without one they are still on the diagram's
    // nodes and are removed here.
    if (!written_)
        cleanup_next();
}

// Pairs complementary nodes through their links. A node's only possible
// partner is the node testing its variable whose children are the partners of
// its own children (or the opposite literal): an index by key finds it.
void MM_DJD_FUNC::annotate_inv_node() {
    std::vector<MM_BDD_NODE*> list = breath_first(func_->get_top());
    using KEY = std::tuple<unsigned short, MM_BDD_NODE*, MM_BDD_NODE*>;
    // Positions are added in rising order, so each vector is sorted, as the binary search below
    // requires.
    std::map<KEY, std::vector<std::size_t>> positions;
    for (std::size_t p = 0; p < list.size(); ++p) {
        MM_BDD_NODE* n = list[p];
        n->set_next(nullptr);
        if (!n->is_terminal())
            positions[{n->get_idx(), n->get_if_child(), n->get_else_child()}].push_back(p);
    }
    // Runs from the last position down to 1, so nodes farther from the top come first: a node that
    // is no literal can pair only through links its children already have. Position 0, the top,
    // starts no search but can be found as a partner.
    for (std::size_t p = list.size(); p-- > 1;) {
        MM_BDD_NODE* n = list[p];
        if (n->get_next())
            continue;
        MM_BDD_NODE* hi = n->get_if_child();
        MM_BDD_NODE* lo = n->get_else_child();
        KEY key;
        // A literal needs no links below it: swapping its two constant children gives the key of
        // the opposite literal on the same variable.
        if (n->is_buf() || n->is_inv())
            key = {n->get_idx(), lo, hi};
        else if (hi->get_next() && lo->get_next())
            key = {n->get_idx(), hi->get_next(), lo->get_next()};
        else
            continue;
        auto it = positions.find(key);
        if (it == positions.end())
            continue;
        // The search runs from p - 1 down: the largest position below p.
        const std::vector<std::size_t>& at = it->second;
        // lower_bound gives the first position not below p, so the entry before it is the wanted
        // one; if it is the first entry, no candidate stands earlier in the list.
        auto below = std::lower_bound(at.begin(), at.end(), p);
        if (below == at.begin())
            continue;
        MM_BDD_NODE* m = list[*(below - 1)];
        // The link is set in both directions, which lets decomp_case2 test it from the high child
        // alone.
        n->set_next(m);
        m->set_next(n);
    }
}

// The first case that gives a node wins, from the most specific to the multiplexer. Case 0 has to
// come first because it takes the terminals, whose children cases 1 and 3 would read without a
// test. The node is recorded so that parents and the writer can find it.
void MM_DJD_FUNC::decompose_node(MM_BDD_NODE* n) {
    MM_DJD_NODE* t = decomp_case0(n);
    if (!t)
        t = decomp_case1(n);
    if (!t)
        t = decomp_case2(n);
    if (!t)
        t = decomp_case3(n);
    if (!t)
        t = decomp_case4(n);
    if (t)
        tree_.set_bdd_node(t, n);
}

MM_DJD_NODE* MM_DJD_FUNC::decomp_case0(MM_BDD_NODE* n) {
    if (n->is_zero())
        return tree_.find_insert_zero();
    if (n->is_one())
        return tree_.find_insert_one();
    if (n->is_buf())
        return tree_.find_insert_buf(n->get_idx());
    if (n->is_inv())
        return tree_.find_insert_inv(n->get_idx());
    return nullptr;
}

// Handles exactly one constant child. With low child 1 and high child g, the node is 1 when v is 0
// and g when v is 1, which is !v+g. The other three combinations follow the same way, and the last
// return is left with a high child of 1.
MM_DJD_NODE* MM_DJD_FUNC::decomp_case1(MM_BDD_NODE* n) {
    MM_BDD_NODE* lo = n->get_else_child();
    MM_BDD_NODE* hi = n->get_if_child();
    if (lo->is_terminal() == hi->is_terminal())
        return nullptr;
    unsigned short v = n->get_idx();
    MM_DJD_NODE* rest = tree_.find_node_by_bdd_node(lo->is_terminal() ? hi : lo);
    if (!rest)
        return nullptr;
    if (lo->is_zero())
        return tree_.find_insert_and2(tree_.find_insert_buf(v), rest);
    if (lo->is_one())
        return tree_.find_insert_or2(tree_.find_insert_inv(v), rest);
    if (hi->is_zero())
        return tree_.find_insert_and2(tree_.find_insert_inv(v), rest);
    return tree_.find_insert_or2(tree_.find_insert_buf(v), rest);
}

// When the high child is the complement of the low child, v ? !lo : lo is v @ lo, so only the low
// child's tree node is used.
MM_DJD_NODE* MM_DJD_FUNC::decomp_case2(MM_BDD_NODE* n) {
    if (n->is_terminal() || n->get_if_child()->get_next() != n->get_else_child())
        return nullptr;
    MM_DJD_NODE* lo = tree_.find_node_by_bdd_node(n->get_else_child());
    if (!lo)
        return nullptr;
    return tree_.find_insert_xor2(tree_.find_insert_buf(n->get_idx()), lo);
}

MM_DJD_NODE* MM_DJD_FUNC::decomp_case3(MM_BDD_NODE* n) {
    MM_DJD_NODE* a = tree_.find_node_by_bdd_node(n->get_else_child());
    MM_DJD_NODE* b = tree_.find_node_by_bdd_node(n->get_if_child());
    if (!a || !b)
        return nullptr;
    CASE3 e = find_case3_elements(tree_, a, b);
    // C is not required, because the form with one differing term on each side works without it.
    if (!e.D || !e.E || !e.F)
        return nullptr;
    unsigned short v = n->get_idx();
    MM_DJD_NODE* s = nullptr;
    // With F the complement of E, the selector v ? F : E shortens to v @ E.
    if (e.E->is_inverse(e.F)) {
        s = tree_.find_insert_xor2(tree_.find_insert_buf(v), e.E);
    } else {
        // Builds s = !v*E + v*F with constants folded: a ONE leaves just the literal, and a ZERO
        // leaves its half null and drops it. For a = x1+x2 and b = x1, E is x2 and F is 0, so s is
        // !v*x2 and the node becomes s+x1.
        MM_DJD_NODE* low = nullptr;
        MM_DJD_NODE* high = nullptr;
        if (e.E->get_op() == MM_DJD_NODE::ONE)
            low = tree_.find_insert_inv(v);
        else if (e.E->get_op() != MM_DJD_NODE::ZERO)
            low = tree_.find_insert_and2(tree_.find_insert_inv(v), e.E);
        if (e.F->get_op() == MM_DJD_NODE::ONE)
            high = tree_.find_insert_buf(v);
        else if (e.F->get_op() != MM_DJD_NODE::ZERO)
            high = tree_.find_insert_and2(tree_.find_insert_buf(v), e.F);
        s = low && high ? tree_.find_insert_or2(low, high) : low ? low : high;
    }
    // Both halves were dropped, so this case gives up and the multiplexer takes the node.
    if (!s)
        return nullptr;
    auto* terms = new DARRAY_DJD_NODEPTR(2);
    terms->append(s);
    if (e.C) {
        terms->append(e.C);
    } else {
        for (std::int32_t i = 0; i < a->get_numterms(); ++i)
            if (a->get_term(i) != e.E)
                terms->append(a->get_term(i));
    }
    return tree_.find_insert_node(e.D->get_op(), 0, terms);
}

// The fallback for an internal node once both children have tree nodes. The low child is the first
// term and the high child the second.
MM_DJD_NODE* MM_DJD_FUNC::decomp_case4(MM_BDD_NODE* n) {
    if (n->is_terminal())
        return nullptr;
    MM_DJD_NODE* lo = tree_.find_node_by_bdd_node(n->get_else_child());
    MM_DJD_NODE* hi = tree_.find_node_by_bdd_node(n->get_if_child());
    if (!lo || !hi)
        return nullptr;
    auto* terms = new DARRAY_DJD_NODEPTR(2);
    terms->append(lo);
    terms->append(hi);
    return tree_.find_insert_node(MM_DJD_NODE::MUX, n->get_idx(), terms);
}

void MM_DJD_FUNC::write_var_to_string(UT_STROBJ* s) {
    write_eqn_to_string(s, false);
}

void MM_DJD_FUNC::write_packer_var_string(UT_STROBJ* s) {
    write_eqn_to_string(s, true);
}

// Writes T(top) with an explicit stack of pieces, pushed in reverse order.
void MM_DJD_FUNC::write_eqn_to_string(UT_STROBJ* s, bool packer) {
    // Indexed by the operation's number, so this table and the order of the OP enumeration have to
    // change together.
    static const char* const OP_TEXT[] = {"", "+", "*", "@", "@"};
    std::vector<PIECE> stack{{nullptr, tree_.find_node_by_bdd_node(func_->get_top())}};
    while (!stack.empty()) {
        PIECE piece = stack.back();
        stack.pop_back();
        if (piece.text) {
            s->append(piece.text);
            continue;
        }
        MM_DJD_NODE* n = piece.node;
        UT_ASSERT(n);
        switch (n->get_op()) {
        case MM_DJD_NODE::ZERO:
            s->append("0");
            break;
        case MM_DJD_NODE::ONE:
            s->append("1");
            break;
        case MM_DJD_NODE::BUF:
            s->append(vorform(packer ? "I%d" : "<%d>", n->get_idx()));
            break;
        case MM_DJD_NODE::INV:
            s->append(vorform(packer ? "~I%d" : "!<%d>", n->get_idx()));
            break;
        case MM_DJD_NODE::OR:
        case MM_DJD_NODE::AND:
        case MM_DJD_NODE::XOR:
        case MM_DJD_NODE::XNOR: {
            // "(" t0 op "(" t1 op ... tk ")" ... ")": right-nested pairs.
            if (n->get_op() == MM_DJD_NODE::XNOR)
                s->append(packer ? "~" : "!");
            std::int32_t k = n->get_numterms() - 1;
            const char* op = OP_TEXT[n->get_op()];
            // All closing brackets go in first, since the stack prints them last. Literals 1, 2
            // and 3 under OR come out as (<1>+(<2>+<3>)).
            for (std::int32_t i = 0; i < k; ++i)
                stack.push_back({")", nullptr});
            stack.push_back({nullptr, n->get_term(k)});
            for (std::int32_t i = k - 1; i >= 0; --i) {
                stack.push_back({op, nullptr});
                stack.push_back({nullptr, n->get_term(i)});
                stack.push_back({"(", nullptr});
            }
            break;
        }
        case MM_DJD_NODE::MUX: {
            // The variable and both branches are read from the diagram node, not from the tree
            // node's index and terms, so a MUX can be written only after decompose_node has
            // recorded its diagram node. With variable 4 the text is ((!<4>*low)+(<4>*high)).
            MM_BDD_NODE* b = n->get_bdd_node();
            UT_ASSERT(b);
            int v = b->get_idx();
            stack.push_back({"))", nullptr});
            stack.push_back({nullptr, tree_.find_node_by_bdd_node(b->get_if_child())});
            stack.push_back({vorform(packer ? ")+(I%d*" : ")+(<%d>*", v), nullptr});
            stack.push_back({nullptr, tree_.find_node_by_bdd_node(b->get_else_child())});
            stack.push_back({vorform(packer ? "((~I%d*" : "((!<%d>*", v), nullptr});
            break;
        }
        default:
            // NOOP and NMUX never stand in a written tree.
            UT_ASSERT(!"a writable operation");
            break;
        }
    }
    // The links have served their purpose once the text is out; setting written_ keeps the
    // destructor from clearing them again.
    cleanup_next();
    written_ = true;
}

void MM_DJD_FUNC::cleanup_next() {
    MM_BDD_NODE* top = func_->get_top();
    bdd_pkg::walk_once(top, [](MM_BDD_NODE* n) {
        n->set_next(nullptr);
        return bdd_pkg::WALK_STEP::ON;
    });
    bdd_pkg::unvisit(top);
}

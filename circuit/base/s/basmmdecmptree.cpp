// The store of a disjunctive decomposition.
#include <vector>

#include "basmmdecmptree.h"
#include "port/port_msg.h"

// Owns the nodes of a decomposition and builds them from the leaves up. The insert methods end in
// find_insert_node, where constants, literals and NOOP exist once per key in leaves_ while an
// operator node is created anew each time; add() then appends the node to nodes_ and records its
// position. A node may be a term of several parents, so the store frees the nodes, in its
// destructor. by_bdd_ links BDD nodes to those positions and stays right only if links are changed
// through set_bdd_node.
static const char KOR_UNIT[] = "basmmdecmptree";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmdecmptree_msg_init;

namespace {

constexpr std::int32_t STORE_CAPACITY = 20;
constexpr std::int32_t TERMS_CAPACITY = 2;

bool is_shared_leaf(MM_DJD_NODE::OP op) {
    return op == MM_DJD_NODE::NOOP || op == MM_DJD_NODE::ZERO || op == MM_DJD_NODE::ONE ||
           op == MM_DJD_NODE::BUF || op == MM_DJD_NODE::INV;
}

// The index of a shared leaf: constants ignore idx.
std::pair<std::int32_t, unsigned short> leaf_key(MM_DJD_NODE::OP op, unsigned short idx) {
    // The index matters only for BUF and INV: ZERO with index 5 and ZERO with index 0 share one
    // key, while BUF 3 and INV 3 stay apart by their op.
    bool literal = op == MM_DJD_NODE::BUF || op == MM_DJD_NODE::INV;
    return {static_cast<std::int32_t>(op), literal ? idx : static_cast<unsigned short>(0)};
}

MM_DJD_NODE::OP inverse_op(MM_DJD_NODE::OP op) {
    switch (op) {
    case MM_DJD_NODE::OR:
        return MM_DJD_NODE::AND;
    case MM_DJD_NODE::AND:
        return MM_DJD_NODE::OR;
    case MM_DJD_NODE::XOR:
        return MM_DJD_NODE::XNOR;
    case MM_DJD_NODE::XNOR:
        return MM_DJD_NODE::XOR;
    case MM_DJD_NODE::MUX:
        return MM_DJD_NODE::NMUX;
    case MM_DJD_NODE::NMUX:
        return MM_DJD_NODE::MUX;
    case MM_DJD_NODE::ZERO:
        return MM_DJD_NODE::ONE;
    case MM_DJD_NODE::ONE:
        return MM_DJD_NODE::ZERO;
    case MM_DJD_NODE::BUF:
        return MM_DJD_NODE::INV;
    case MM_DJD_NODE::INV:
        return MM_DJD_NODE::BUF;
    default:
        return MM_DJD_NODE::NOOP;
    }
}

bool is_and_or(const MM_DJD_NODE* n) {
    return n->get_op() == MM_DJD_NODE::OR || n->get_op() == MM_DJD_NODE::AND;
}

} // namespace

MM_DECMP_TREE::MM_DECMP_TREE() : nodes_(new DARRAY_DJD_NODEPTR(STORE_CAPACITY)) {}

MM_DECMP_TREE::~MM_DECMP_TREE() {
    for (std::int32_t i = 0; i < nodes_->get_count(); ++i)
        delete nodes_->get(i);
    delete nodes_;
}

MM_DJD_NODE* MM_DECMP_TREE::add(MM_DJD_NODE* n) {
    position_[n] = nodes_->get_count();
    nodes_->append(n);
    return n;
}

MM_DJD_NODE* MM_DECMP_TREE::find_insert_node(MM_DJD_NODE::OP op, unsigned short idx,
                                             DARRAY_DJD_NODEPTR* terms) {
    if (is_shared_leaf(op)) {
        auto key = leaf_key(op, idx);
        auto it = leaves_.find(key);
        if (it != leaves_.end()) {
            // The method owns terms from the call on: a reused leaf has no use for them and a new
            // node receives them, so a caller must not touch the array afterwards.
            delete terms;
            return it->second;
        }
        return leaves_[key] = add(new MM_DJD_NODE(op, idx, terms));
    }
    return add(new MM_DJD_NODE(op, idx, terms));
}

MM_DJD_NODE* MM_DECMP_TREE::find_insert_buf(unsigned short i) {
    return find_insert_node(MM_DJD_NODE::BUF, i, nullptr);
}

MM_DJD_NODE* MM_DECMP_TREE::find_insert_inv(unsigned short i) {
    return find_insert_node(MM_DJD_NODE::INV, i, nullptr);
}

MM_DJD_NODE* MM_DECMP_TREE::find_insert_one() {
    return find_insert_node(MM_DJD_NODE::ONE, 0, nullptr);
}

MM_DJD_NODE* MM_DECMP_TREE::find_insert_zero() {
    return find_insert_node(MM_DJD_NODE::ZERO, 0, nullptr);
}

MM_DJD_NODE* MM_DECMP_TREE::find_insert_op2(MM_DJD_NODE::OP op, MM_DJD_NODE* a, MM_DJD_NODE* b) {
    auto* terms = new DARRAY_DJD_NODEPTR(TERMS_CAPACITY);
    for (MM_DJD_NODE* operand : {a, b}) {
        // An operand with the same op is replaced by its terms, so AND(AND(a, b), c) becomes
        // AND(a, b, c). That holds only for an associative op, as AND, OR and XOR are; repeated or
        // constant terms are not simplified.
        if (operand->get_op() == op) {
            for (std::int32_t i = 0; i < operand->get_numterms(); ++i)
                terms->append(operand->get_term(i));
        } else {
            terms->append(operand);
        }
    }
    return find_insert_node(op, 0, terms);
}

MM_DJD_NODE* MM_DECMP_TREE::find_insert_and2(MM_DJD_NODE* a, MM_DJD_NODE* b) {
    return find_insert_op2(MM_DJD_NODE::AND, a, b);
}

MM_DJD_NODE* MM_DECMP_TREE::find_insert_or2(MM_DJD_NODE* a, MM_DJD_NODE* b) {
    return find_insert_op2(MM_DJD_NODE::OR, a, b);
}

MM_DJD_NODE* MM_DECMP_TREE::find_insert_xor2(MM_DJD_NODE* a, MM_DJD_NODE* b) {
    return find_insert_op2(MM_DJD_NODE::XOR, a, b);
}

MM_DJD_NODE* MM_DECMP_TREE::find_node_by_bdd_node(const MM_BDD_NODE* b) const {
    auto it = by_bdd_.find(b);
    // set_bdd_node can leave an empty set behind, so a found key alone is not enough.
    if (it == by_bdd_.end() || it->second.empty())
        return nullptr;
    return nodes_->get(*it->second.begin());
}

void MM_DECMP_TREE::set_bdd_node(MM_DJD_NODE* n, MM_BDD_NODE* b) {
    std::int32_t pos = position_.at(n);
    // The old link has to be erased before the node's pointer is overwritten, since that pointer
    // is the key to it.
    if (const MM_BDD_NODE* old = n->get_bdd_node())
        by_bdd_[old].erase(pos);
    n->set_bdd_node(b);
    if (b)
        by_bdd_[b].insert(pos);
}

MM_DJD_NODE* MM_DECMP_TREE::find_insert_inverse_node(MM_DJD_NODE* n) {
    // The terms of an OR or AND are inverted in turn (De Morgan), on an explicit stack.
    struct FRAME {
        MM_DJD_NODE* node;
        std::int32_t next_term;
        DARRAY_DJD_NODEPTR* terms;
    };
    std::vector<FRAME> stack;
    MM_DJD_NODE* result = nullptr;
    auto start = [&](MM_DJD_NODE* x) -> bool {
        if (x->get_op() == MM_DJD_NODE::NOOP) {
            KOR_MSG->issueError("NOOP cannot be inverted.\n");
            result = nullptr;
            return false;
        }
        if (x->get_op() < MM_DJD_NODE::NOOP || x->get_op() > MM_DJD_NODE::INV) {
            KOR_MSG->issueError("no operation to invert.\n");
            result = nullptr;
            return false;
        }
        stack.push_back({x, 0, new DARRAY_DJD_NODEPTR(TERMS_CAPACITY)});
        return true;
    };
    if (!start(n))
        return nullptr;
    bool returning = false;
    while (!stack.empty()) {
        FRAME& f = stack.back();
        if (returning) {
            returning = false;
            f.terms->append(result);
        }
        if (f.next_term < f.node->get_numterms()) {
            // next_term moves on before start() runs, because its push_back may relocate the
            // frames and leave f dangling; the loop fetches f anew.
            MM_DJD_NODE* term = f.node->get_term(f.next_term++);
            if (is_and_or(f.node)) {
                if (!start(term)) {
                    // Only the open term lists are freed; inverses already finished belong to the
                    // store and stay there.
                    for (FRAME& g : stack)
                        delete g.terms;
                    return nullptr;
                }
            } else {
                // Outside OR and AND, changing the op alone inverts the value, so XOR(a, b)
                // becomes XNOR(a, b) with the same terms.
                f.terms->append(term);
            }
            continue;
        }
        // AND(BUF 1, INV 2) ends as OR(INV 1, BUF 2): each leaf is finished first, and the
        // returning flag has the parent frame append it in term order.
        result = find_insert_node(inverse_op(f.node->get_op()), f.node->get_idx(), f.terms);
        stack.pop_back();
        returning = true;
    }
    return result;
}

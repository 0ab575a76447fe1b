// Nodes of a disjunctive decomposition: term queries and the complement test.
#include <vector>

#include "basmmdjdnode.h"
#include "port/port_msg.h"

// Answers how the term lists of two decomposition nodes differ and whether two nodes are
// complements, which the decomposition uses to find operands shared by both children of a diagram
// node. Terms are compared by pointer and without regard to order, so equal terms have to be the
// same node object. The complement test first judges by operation, index and terms, and searches
// term by term only for an AND against an OR.
static const char KOR_UNIT[] = "basmmdjdnode";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmdjdnode_msg_init;

namespace {

bool is_and_or_pair(MM_DJD_NODE::OP a, MM_DJD_NODE::OP b) {
    return (a == MM_DJD_NODE::OR && b == MM_DJD_NODE::AND) ||
           (a == MM_DJD_NODE::AND && b == MM_DJD_NODE::OR);
}

bool is_pair(MM_DJD_NODE::OP a, MM_DJD_NODE::OP b, MM_DJD_NODE::OP x, MM_DJD_NODE::OP y) {
    return (a == x && b == y) || (a == y && b == x);
}

// The complement test without De Morgan's rule; -1 when it needs the terms.
int is_inverse_by_form(const MM_DJD_NODE* a, const MM_DJD_NODE* b) {
    // Gives 1 for a complement, 0 when none is recognised and -1 when an AND and an OR of equal
    // length need their terms matched. Two nodes of the same operation give 0 without a look at
    // their terms.
    MM_DJD_NODE::OP p = a->get_op();
    MM_DJD_NODE::OP q = b->get_op();
    if (is_pair(p, q, MM_DJD_NODE::ZERO, MM_DJD_NODE::ONE))
        return 1;
    if (is_pair(p, q, MM_DJD_NODE::BUF, MM_DJD_NODE::INV))
        return a->get_idx() == b->get_idx();
    if (is_pair(p, q, MM_DJD_NODE::XOR, MM_DJD_NODE::XNOR) ||
        is_pair(p, q, MM_DJD_NODE::MUX, MM_DJD_NODE::NMUX))
        return a->eqv_terms(b->get_all_terms());
    if (is_and_or_pair(p, q))
        return a->get_numterms() == b->get_numterms() ? -1 : 0;
    return 0;
}

} // namespace

MM_DJD_NODE* MM_DJD_NODE::get_term(std::int32_t i) const {
    if (!terms_ || i < 0 || i >= terms_->get_count())
        return nullptr;
    return terms_->get(i);
}

// Compares addresses, not structure: a separate node with the same content does not count as
// contained.
signed char MM_DJD_NODE::contains(const MM_DJD_NODE* n) const {
    for (std::int32_t i = 0; i < get_numterms(); ++i)
        if (terms_->get(i) == n)
            return true;
    return false;
}

// Gives the first term of this node that the other lacks, or null when there is none or either
// node has no terms. Swapping the two nodes can change the answer.
MM_DJD_NODE* MM_DJD_NODE::find_mismatch(const MM_DJD_NODE* other) const {
    if (!terms_ || other->get_numterms() == 0)
        return nullptr;
    for (std::int32_t i = 0; i < terms_->get_count(); ++i)
        if (!other->contains(terms_->get(i)))
            return terms_->get(i);
    return nullptr;
}

std::int32_t MM_DJD_NODE::find_num_mismatch(const MM_DJD_NODE* other) const {
    // Nodes without terms count as no mismatch, so two literals never pass for operators that
    // differ in one term.
    if (!terms_ || other->get_numterms() == 0)
        return 0;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < terms_->get_count(); ++i)
        if (!other->contains(terms_->get(i)))
            ++count;
    return count;
}

// Equal counts plus containment in one direction amount to equal sets as long as no term repeats
// within a list.
signed char MM_DJD_NODE::eqv_terms(const DARRAY_DJD_NODEPTR* a) const {
    if (!terms_ || !a || a->get_count() != terms_->get_count())
        return false;
    for (std::int32_t i = 0; i < a->get_count(); ++i)
        if (!contains(a->get(i)))
            return false;
    return true;
}

signed char MM_DJD_NODE::is_inverse(const MM_DJD_NODE* other) const {
    // De Morgan's rule nests: every term of B must be the inverse of some term
    // of A. The search runs on an explicit stack of (A, B, term of B, term of A).
    struct FRAME {
        const MM_DJD_NODE* a;
        const MM_DJD_NODE* b;
        std::int32_t i;
        std::int32_t j;
    };
    int direct = is_inverse_by_form(this, other);
    if (direct >= 0)
        return direct == 1;
    std::vector<FRAME> stack{{this, other, 0, 0}};
    bool result = false; // the answer of the frame just popped
    bool returning = false;
    while (!stack.empty()) {
        FRAME& f = stack.back();
        // The last answer, from a direct test or from a popped frame, belongs to the frame now on
        // top. A match moves on to B's next term and starts A's terms over; a failure tries A's
        // next term.
        if (returning) {
            returning = false;
            if (result) {
                ++f.i; // term i of B is matched
                f.j = 0;
            } else {
                ++f.j;
            }
        }
        // Every term of B found its inverse. For A = x1*x2 and B = !x1+!x2, !x1 matches at once,
        // !x2 fails against x1 and then matches x2, and i reaches 2.
        if (f.i == f.b->get_numterms()) {
            result = true;
            returning = true;
            stack.pop_back();
            continue;
        }
        // No term of A is the inverse of term i of B, which settles this frame as false.
        if (f.j == f.a->get_numterms()) {
            result = false;
            returning = true;
            stack.pop_back();
            continue;
        }
        const MM_DJD_NODE* s = f.a->get_term(f.j);
        const MM_DJD_NODE* t = f.b->get_term(f.i);
        int r = is_inverse_by_form(s, t);
        if (r < 0) {
            // The push may move the stack's storage and leave f dangling, so the loop restarts
            // without touching f again.
            stack.push_back({s, t, 0, 0});
            continue;
        }
        result = r == 1;
        returning = true;
    }
    return result;
}

void MM_DJD_NODE::dump() const {
    KOR_MSG->issueDebug("OP: %d, idx: %d, terms: %ld\n", static_cast<int>(op_), idx_,
                        static_cast<long>(reinterpret_cast<std::intptr_t>(terms_)));
}

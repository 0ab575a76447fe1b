// Decision-diagram operations: variables, complements, substitutions, the
// combination of functions, the equivalence test, and the split by a bound set.
#include <utility>
#include <vector>

#include "basmmbdd.h"
#include "basmmbddpkg.h"
#include "port/port_msg.h"

// Edits decision diagrams in place: an edit usually relabels nodes or redirects edges during a
// marking walk, clears the marks with unvisit, then calls simplify_top on the result. Composition
// is built on one primitive, if_then, which binary_op and substitute_var_with_func feed with
// cofactors or constants and which consumes its arguments. The bound-set split first walks the
// graph down to a cut, leaving marks and file-level result slots that the later rewiring depends
// on. Because those slots are shared by every function object, one split must finish before
// another begins.
static const char KOR_UNIT[] = "basmmbdd";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmbddops_msg_init;

using namespace bdd_pkg;

namespace {

// Result slots of the bound-set walk and of the split.
MM_BDD_NODE* F0_ = nullptr;
MM_BDD_NODE* F1_ = nullptr;
// The two terminals of the new bound function; decompose sets them before redirect_above_cut uses
// them as targets.
MM_BDD_NODE* Node_0_ = nullptr;
MM_BDD_NODE* Node_1_ = nullptr;

bool tests(const MM_BDD_NODE* n, unsigned short v) {
    return !n->is_terminal() && n->get_idx() == v;
}

void trace_dump(const char* text, const MM_BDD_FUNC* f) {
    if (verbose) {
        KOR_MSG->issueDebug("%s", text);
        f->dump();
    }
}

// For graphs whose marks are in use: every path, without marking.
void trace_snapshot(const char* text, MM_BDD_NODE* n) {
    if (verbose) {
        KOR_MSG->issueDebug("%s", text);
        snapshot(n);
    }
}

// The first terminal on the if-most path below n, then the other one: in a
// canonical graph every internal node reaches both.
void find_terminals(MM_BDD_NODE* n, MM_BDD_NODE*& zero, MM_BDD_NODE*& one) {
    // When n is itself a terminal the second loop does not run, so the slot of the missing
    // terminal comes back null and callers must test for it.
    MM_BDD_NODE* first = n;
    while (!first->is_terminal())
        first = first->get_if_child();
    MM_BDD_NODE* other = nullptr;
    for (MM_BDD_NODE* x = n; !x->is_terminal() && !other;) {
        MM_BDD_NODE* ic = x->get_if_child();
        MM_BDD_NODE* ec = x->get_else_child();
        // The index tells the terminals apart. If neither child is the wanted one, the walk goes
        // on into an internal child, which in a canonical graph still reaches it.
        if (ic->is_terminal() && ic->get_idx() != first->get_idx())
            other = ic;
        else if (ec->is_terminal() && ec->get_idx() != first->get_idx())
            other = ec;
        else
            x = ic->is_terminal() ? ec : ic;
    }
    zero = first->is_zero() ? first : other;
    one = first->is_zero() ? other : first;
}

// Records a node below the cut; an if side fills F1_ first, an else side F0_.
bool record_below_cut(MM_BDD_NODE* c, bool if_side) {
    // A node already recorded costs no slot, so many edges may cross the cut as long as they lead
    // to at most two distinct nodes. Which slot a node takes is only a label: redirect_above_cut
    // and the new top node use the same pairing, so the function comes out the same either way.
    if (c == F0_ || c == F1_)
        return true;
    MM_BDD_NODE*& first = if_side ? F1_ : F0_;
    MM_BDD_NODE*& second = if_side ? F0_ : F1_;
    if (!first)
        first = c;
    else if (!second)
        second = c;
    else
        return false;
    return true;
}

bool is_bound(const MM_BDD_NODE* n, unsigned short bound) {
    return !n->is_terminal() && n->get_idx() < bound;
}

// The cut walk: marks the nodes above the cut and records the nodes below it;
// false at a third node below the cut.
bool decompose_walk(MM_BDD_NODE* root, unsigned short bound) {
    // Explicit stack frame for the depth-first walk; if_done says that the if side has been
    // handled and the else side is next. Nodes with an index below bound count as above the cut. A
    // false return leaves marks set, so the caller must still call unvisit.
    struct FRAME {
        MM_BDD_NODE* node;
        bool if_done;
    };
    std::vector<FRAME> stack{{root, false}};
    while (!stack.empty()) {
        FRAME& f = stack.back();
        MM_BDD_NODE* n = f.node;
        if (!f.if_done) {
            if (n->is_visited() || !is_bound(n, bound)) {
                stack.pop_back();
                continue;
            }
            n->set_visited(true);
            // Set before the push below, since push_back may move the stack and leave f dangling;
            // n was copied out for the same reason.
            f.if_done = true;
            MM_BDD_NODE* ic = n->get_if_child();
            if (is_bound(ic, bound)) {
                stack.push_back({ic, false});
                continue;
            }
            if (!record_below_cut(ic, true))
                return false;
        }
        // The else side ends the node: its walk answers for the node.
        MM_BDD_NODE* ec = n->get_else_child();
        stack.pop_back();
        if (is_bound(ec, bound))
            stack.push_back({ec, false});
        else if (!record_below_cut(ec, false))
            return false;
    }
    return true;
}

// Stale pointers from an earlier split would count as already recorded nodes, so both entry points
// clear the slots before walking.
void clear_cut_slots() {
    F0_ = F1_ = Node_0_ = Node_1_ = nullptr;
}

// Clears the marks above the cut and gives the bound part the new terminals.
void redirect_above_cut(MM_BDD_NODE* root) {
    std::vector<MM_BDD_NODE*> stack{root};
    while (!stack.empty()) {
        MM_BDD_NODE* n = stack.back();
        stack.pop_back();
        if (!n->is_visited())
            continue;
        // The mark doubles as the work list's filter: clearing it here means a node with several
        // parents is rewired once, and no separate unvisit is needed afterwards.
        n->set_visited(false);
        for (bool if_side : {true, false}) {
            MM_BDD_NODE* c = if_side ? n->get_if_child() : n->get_else_child();
            MM_BDD_NODE* to = c == F0_ ? Node_0_ : c == F1_ ? Node_1_ : nullptr;
            // An edge into F0_ or F1_ becomes an edge to the matching terminal; every other child
            // is still above the cut and is queued.
            if (to && if_side)
                change_if_child(n, to);
            else if (to)
                change_else_child(n, to);
            else
                stack.push_back(c);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- variables

void MM_BDD_FUNC::expand_vars(unsigned short n) {
    // The count can only grow here. An equal n changes nothing, and a smaller one is fatal.
    if (n < num_vars)
        KOR_MSG->issueFatal(2, "expand_vars, already larger.\n");
    while (num_vars < n)
        append_var();
}

// Drops a variable that no node tests and closes the gap in the numbering: removing 1 turns index
// 2 into 1 and 3 into 2. A node still testing v is fatal, so fix or substitute the variable first.
void MM_BDD_FUNC::remove_var(unsigned short v) {
    walk_once(top_, [v](MM_BDD_NODE* n) {
        if (n->is_terminal())
            return WALK_STEP::SKIP;
        if (n->get_idx() == v)
            KOR_MSG->issueFatal(2, "remove_var, var %d not redundant.\n", v);
        if (n->get_idx() > v)
            n->set_idx(static_cast<unsigned short>(n->get_idx() - 1));
        return WALK_STEP::ON;
    });
    unvisit(top_);
    --num_vars;
}

// Looks for a node testing v and stops at the first one. Indices grow downwards, so the part below
// an index above v need not be searched. The answer relies on the graph being reduced.
signed char MM_BDD_FUNC::is_var_redundant(unsigned short v) {
    bool redundant = walk_once(top_, [v](MM_BDD_NODE* n) {
        if (n->is_terminal() || n->get_idx() > v)
            return WALK_STEP::SKIP;
        return n->get_idx() == v ? WALK_STEP::STOP : WALK_STEP::ON;
    });
    unvisit(top_);
    return redundant;
}

// Flags the variables met on paths that agree with fixed, where a negative entry means free and 0
// or 1 picks a side. A fixed variable is flagged too when reached. The flags show reachability,
// not dependence: with x2 fixed to 1, "x1 ? x2 : 1" flags x1 although the result is constant.
void MM_BDD_FUNC::mark_vars(std::vector<signed char>& used, const std::vector<signed char>* fixed) {
    used.assign(num_vars, 0);
    walk_once(top_, [&used, fixed](MM_BDD_NODE* n) {
        if (n->is_terminal())
            return WALK_STEP::SKIP;
        const unsigned short v = n->get_idx();
        used[v] = 1;
        const signed char value = fixed ? (*fixed)[v] : -1;
        if (value < 0)
            return WALK_STEP::ON;
        // Queues just the chosen child by hand; returning ON instead would also walk the side that
        // the fixed value rules out.
        walk_once_stack().push_back(value ? n->get_if_child() : n->get_else_child());
        return WALK_STEP::SKIP;
    });
    unvisit(top_);
}

// Exchanges the labels v and v+1, so v+1 must be a valid variable. Each node is visited once, so a
// relabelled node is not changed back. Afterwards v+1 can sit above v, and simplify_top has to run
// before the graph is used.
void MM_BDD_FUNC::demote_var(unsigned short v) {
    const unsigned short w = static_cast<unsigned short>(v + 1);
    walk_once(top_, [v, w](MM_BDD_NODE* n) {
        if (n->is_terminal() || n->get_idx() > w)
            return WALK_STEP::SKIP;
        if (n->get_idx() == v) {
            if (verbose)
                KOR_MSG->issueDebug("demote idx %d %d\n", v, w);
            n->set_idx(w);
            return WALK_STEP::ON;
        }
        if (n->get_idx() == w) {
            if (verbose)
                KOR_MSG->issueDebug("demote idx+1 %d %d\n", w, v);
            n->set_idx(v);
            return WALK_STEP::SKIP;
        }
        return WALK_STEP::ON;
    });
    unvisit(top_);
    simplify_top();
}

// Built from neighbour exchanges. For 1 and 3, the first loop demotes 1 and then 2, which takes
// old 1 to 3, old 2 to 1 and old 3 to 2; the second loop demotes 1 again, giving old 3 index 1 and
// old 2 its own index back.
void MM_BDD_FUNC::swap_vars(unsigned short i, unsigned short j) {
    if (i == j)
        return;
    if (i >= num_vars)
        KOR_MSG->issueFatal(2, "Index out of range.\n");
    if (j >= num_vars)
        KOR_MSG->issueFatal(2, "Index out of range.\n");
    unsigned short a = i < j ? i : j;
    unsigned short b = i < j ? j : i;
    for (unsigned short k = a; k < b; ++k)
        demote_var(k);
    // The counter is a signed int because b - 2 is -1 when swapping 0 and 1; the loop must then
    // not run.
    for (int k = b - 2; k >= a; --k)
        demote_var(static_cast<unsigned short>(k));
}

// ---------------------------------------------------------------- edits

void MM_BDD_FUNC::complement() {
    // Exchanging the labels of the two terminals inverts every path at once without touching an
    // internal node. A constant has one terminal, and just that one is relabelled.
    MM_BDD_NODE* zero = nullptr;
    MM_BDD_NODE* one = nullptr;
    find_terminals(top_, zero, one);
    if (zero)
        zero->set_idx(MM_BDD_ONE_IDX);
    if (one)
        one->set_idx(MM_BDD_ZERO_IDX);
}

void MM_BDD_FUNC::invert_var(unsigned short v) {
    walk_once(top_, [v](MM_BDD_NODE* n) {
        if (n->is_terminal() || n->get_idx() > v)
            return WALK_STEP::SKIP;
        if (n->get_idx() < v)
            return WALK_STEP::ON;
        MM_BDD_NODE* ic = n->get_if_child();
        // The plain setters suffice because both children keep the same number of incoming edges
        // from this node.
        n->set_if_child(n->get_else_child());
        n->set_else_child(ic);
        return WALK_STEP::SKIP;
    });
    unvisit(top_);
    simplify_top();
}

// Makes the cofactor in place by bypassing the nodes of v. The variable keeps its number and
// num_vars is unchanged; call remove_var afterwards to drop it.
void MM_BDD_FUNC::substitute_var_with_constant(unsigned short v, signed char value) {
    auto side = [value](MM_BDD_NODE* c) { return value ? c->get_if_child() : c->get_else_child(); };
    // The top has no parent edge to redirect, so it is replaced directly. No node below it can
    // test v again.
    if (tests(top_, v)) {
        change_top(side(top_));
    } else {
        walk_once(top_, [v, &side](MM_BDD_NODE* n) {
            if (n->is_terminal() || n->get_idx() > v)
                return WALK_STEP::SKIP;
            if (tests(n->get_if_child(), v))
                change_if_child(n, side(n->get_if_child()));
            if (tests(n->get_else_child(), v))
                change_else_child(n, side(n->get_else_child()));
            return WALK_STEP::ON;
        });
    }
    unvisit(top_);
    free_stacked_nodes();
    simplify_top();
}

// Edges into nodes of fixed variables go to the side the value picks. A node the
// walk has visited is never on a fixed variable, and its parent keeps it alive.
void MM_BDD_FUNC::substitute_vars_with_constants(const std::vector<signed char>& value) {
    auto settle = [&value](MM_BDD_NODE* c) {
        // Loops because the chosen child may test another fixed variable. With values {1, 0, -1},
        // a node of 0 leads to its if child; if that tests 1, its else child is taken next.
        while (!c->is_terminal() && value[c->get_idx()] >= 0)
            c = value[c->get_idx()] ? c->get_if_child() : c->get_else_child();
        return c;
    };
    MM_BDD_NODE* top = settle(top_);
    if (top != top_)
        change_top(top);
    walk_once(top_, [&settle](MM_BDD_NODE* n) {
        if (n->is_terminal())
            return WALK_STEP::SKIP;
        if (MM_BDD_NODE* ic = settle(n->get_if_child()); ic != n->get_if_child())
            change_if_child(n, ic);
        if (MM_BDD_NODE* ec = settle(n->get_else_child()); ec != n->get_else_child())
            change_else_child(n, ec);
        return WALK_STEP::ON;
    });
    unvisit(top_);
    free_stacked_nodes();
    simplify_top();
}

// Relabels i as j without changing num_vars. Until simplify_top has run, a path may test j out of
// order or twice.
void MM_BDD_FUNC::substitute_var_with_var(unsigned short i, unsigned short j) {
    walk_once(top_, [i, j](MM_BDD_NODE* n) {
        if (n->is_terminal() || n->get_idx() > i)
            return WALK_STEP::SKIP;
        if (n->get_idx() < i)
            return WALK_STEP::ON;
        n->set_idx(j);
        return WALK_STEP::SKIP;
    });
    unvisit(top_);
    simplify_top();
}

// Computes "g ? f1 : f0" from the two cofactors of this function on v. Takes ownership of g, which
// if_then deletes.
void MM_BDD_FUNC::substitute_var_with_func(unsigned short v, MM_BDD_FUNC* g) {
    if (g->num_vars != num_vars)
        KOR_MSG->issueFatal(2, "substitue_var_with_func, num_vars mismatch.\n");
    if (verbose) {
        KOR_MSG->issueDebug("sub var %d with func\n", v);
        dump();
    }
    trace_dump("sub func\n", g);
    // The copy must be taken before this function is reduced to its own 0 cofactor below.
    MM_BDD_FUNC* f1 = new MM_BDD_FUNC(this);
    trace_dump("pre sub cofactor f1\n", f1);
    f1->substitute_var_with_constant(v, 1);
    trace_dump("cofactor f1\n", f1);
    substitute_var_with_constant(v, 0);
    trace_dump("cofactor f0\n", this);
    if_then(g, f1);
}

// Turns this function into "if_func ? then_func : this" and deletes both arguments. The three
// graphs must be separate, since their nodes are spliced together rather than copied. A constant
// ZERO condition leaves this function as it is.
void MM_BDD_FUNC::if_then(MM_BDD_FUNC* if_func, MM_BDD_FUNC* then_func) {
    if (if_func->num_vars != num_vars || then_func->num_vars != num_vars)
        KOR_MSG->issueFatal(2, "if_then, num_vars mismatch.\n");
    trace_dump("if_then start\n", this);
    trace_dump("if_then if_func\n", if_func);
    trace_dump("if_then then_func\n", then_func);
    MM_BDD_NODE* cond = if_func->top_;
    if (cond->is_one()) {
        // then_func receives the old graph here, so deleting it below disposes of that one.
        std::swap(top_, then_func->top_);
    } else if (!cond->is_terminal()) {
        // Hang this graph on the condition's ZERO and then_func's on its ONE.
        MM_BDD_NODE* else_top = top_;
        MM_BDD_NODE* then_top = then_func->top_;
        // The old tops stop being tops, so their counts restart and are built up by add_ref for
        // each edge that reaches them.
        else_top->set_ref_count(0);
        then_top->set_ref_count(0);
        MM_BDD_NODE* old_0 = nullptr;
        MM_BDD_NODE* old_1 = nullptr;
        // Marked, so that the walk stays inside the condition's graph.
        else_top->set_visited(true);
        then_top->set_visited(true);
        walk_once(cond, [&](MM_BDD_NODE* n) {
            if (n->is_terminal())
                return WALK_STEP::SKIP;
            for (bool if_side : {true, false}) {
                MM_BDD_NODE* c = if_side ? n->get_if_child() : n->get_else_child();
                if (!c->is_terminal())
                    continue;
                MM_BDD_NODE* to = c->is_zero() ? else_top : then_top;
                (c->is_zero() ? old_0 : old_1) = c;
                add_ref(to);
                if (if_side)
                    n->set_if_child(to);
                else
                    n->set_else_child(to);
            }
            return WALK_STEP::ON;
        });
        if (verbose) {
            KOR_MSG->issueDebug("old_0 %10x\n", node_id(old_0));
            KOR_MSG->issueDebug("old_1 %10x\n", node_id(old_1));
        }
        top_ = cond;
        // Starting from the condition's top, this also reaches the two spliced graphs and clears
        // the marks set on their tops.
        unvisit(top_);
        simplify_top();
        if (verbose)
            KOR_MSG->issueDebug(" post if_then\n");
        // The arguments are left holding the condition's detached terminals, so their deletion
        // does not take nodes that now belong to this graph.
        if_func->top_ = old_0;
        then_func->top_ = old_1;
    }
    trace_dump("pre del if_func\n", if_func);
    delete if_func;
    trace_dump("pre del then_func\n", then_func);
    delete then_func;
}

// Applies the two-input function whose truth table is the low four bits of op, bit 2*g + f giving
// the result for those values, and deletes g. For 8 (AND), h1 is a copy of f and this becomes 0,
// so the result is "g ? f : 0". For 14 (OR), h1 is the constant 1 and this stays, giving "g ? 1 :
// f".
void MM_BDD_FUNC::binary_op(char op, MM_BDD_FUNC* g) {
    if (num_vars < g->num_vars)
        expand_vars(g->num_vars);
    else
        g->expand_vars(num_vars);
    auto bit = [op](int b) { return ((op >> b) & 1) != 0; };
    MM_BDD_FUNC* h1;
    // Bits 2 and 3 cover g = 1. If they agree, f does not matter and a constant will do; otherwise
    // h1 is f, complemented when bit 2 is set. It is built before this function may be overwritten
    // for g = 0.
    if (bit(2) == bit(3)) {
        h1 = new MM_BDD_FUNC();
        h1->expand_vars(num_vars);
    } else {
        h1 = new MM_BDD_FUNC(this);
    }
    if (bit(2))
        h1->complement();
    if (bit(0) == bit(1)) {
        MM_BDD_FUNC zero;
        zero.expand_vars(num_vars);
        assign(&zero);
    }
    if (bit(0))
        complement();
    if_then(g, h1);
}

// The value with all variables at 0, found by following else edges to a terminal.
signed char MM_BDD_FUNC::evaluate_zero_vars() {
    MM_BDD_NODE* n = top_;
    while (!n->is_terminal())
        n = n->get_else_child();
    return n->is_one();
}

signed char MM_BDD_FUNC::is_equivalent(MM_BDD_FUNC* g) {
    // The variable counts must match even if the extra variables are unused, so expand the smaller
    // function before comparing.
    if (num_vars != g->num_vars)
        return false;
    // Pairs of nodes, if children first; a matched internal node of this
    // function keeps its partner in `next`.
    struct FRAME {
        MM_BDD_NODE* a;
        MM_BDD_NODE* b;
        int stage;
    };
    std::vector<FRAME> stack{{top_, g->top_, 0}};
    std::vector<MM_BDD_NODE*> partnered;
    // Both graphs must be canonical: a duplicate node in g would give one node of this function
    // two partners and make equal functions compare as different.
    bool same = true;
    while (same && !stack.empty()) {
        FRAME& f = stack.back();
        MM_BDD_NODE* a = f.a;
        MM_BDD_NODE* b = f.b;
        if (f.stage == 0) {
            if (a->get_idx() != b->get_idx() || a->is_terminal() != b->is_terminal()) {
                same = false;
            } else if (a->is_terminal()) {
                stack.pop_back();
            } else if (a->get_next()) {
                same = a->get_next() == b;
                stack.pop_back();
            } else {
                // Advanced before the push, which may move the stack and invalidate f.
                f.stage = 1;
                stack.push_back({a->get_if_child(), b->get_if_child(), 0});
            }
        } else if (f.stage == 1) {
            f.stage = 2;
            stack.push_back({a->get_else_child(), b->get_else_child(), 0});
        } else {
            // The partner is recorded once both pairs of children have been pushed and compared,
            // so later edges to a check just the pairing instead of walking the subgraph again.
            a->set_next(b);
            partnered.push_back(a);
            stack.pop_back();
        }
    }
    // The links must be null when the next comparison starts, so they are cleared on a mismatch
    // too.
    for (MM_BDD_NODE* n : partnered)
        n->set_next(nullptr);
    return same;
}

// ---------------------------------------------------------------- bound-set split

signed char MM_BDD_FUNC::can_decompose(unsigned short n) {
    clear_cut_slots();
    bool ok = decompose_walk(top_, n);
    unvisit(top_);
    return ok;
}

// Splits this function into "g(first n variables) ? F1_ : F0_". The bound function g is returned
// and owned by the caller; this function keeps the rest, with variable 0 now standing for g's
// output and num_vars unchanged. Returns null, with the graph intact, when a third node lies below
// the cut.
MM_BDD_FUNC* MM_BDD_FUNC::decompose(unsigned short n) {
    clear_cut_slots();
    bool ok = decompose_walk(top_, n);
    trace_snapshot("decomp A\n", top_);
    if (!ok || (!F0_ && !F1_)) {
        unvisit(top_);
        // With both slots empty the top is already below the cut, so nothing depends on the bound
        // variables: a constant is returned and this function stays as it was.
        return ok ? new MM_BDD_FUNC() : nullptr;
    }
    if (!F0_)
        KOR_MSG->issueFatal(2, "F0 is Null, but F1 is not.\n");
    if (!F1_)
        KOR_MSG->issueFatal(2, "F1_ is NULL, but F0_ is not.\n");
    trace_snapshot("decomp B\n", top_);

    MM_BDD_FUNC* g = new MM_BDD_FUNC(0);
    g->expand_vars(n);
    MM_BDD_NODE* lit = g->top_;
    Node_0_ = lit->get_else_child();
    Node_1_ = lit->get_if_child();
    // The literal node gives up its edges to the terminals, which become the ends of the bound
    // part instead.
    Node_0_->set_ref_count(Node_0_->get_ref_count() - 1);
    Node_1_->set_ref_count(Node_1_->get_ref_count() - 1);
    trace_snapshot("decomp C\n", g->top_);

    lit->set_if_child(F1_);
    lit->set_else_child(F0_);
    // These references are taken before redirect_above_cut removes the old edges into the two
    // nodes.
    add_ref(F1_);
    add_ref(F0_);
    trace_snapshot("decomp D\n", lit);

    redirect_above_cut(top_);
    trace_dump("decomp E\n", this);

    // The tops change places: g gets the nodes above the cut with its own terminals, and this
    // function gets the literal node over F1_ and F0_.
    g->top_ = top_;
    top_ = lit;
    trace_dump("decomp F\n", this);
    trace_dump("post decomp\n", this);
    trace_dump("bound_func\n", g);
    return g;
}

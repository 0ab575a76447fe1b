// Decision-diagram self-checks and debug dumps. The checks may not use
// `visited` or `next`, which they test: the optional checks follow every path
// below their start node, the full check keeps its own node set and counts.
#include <unordered_map>
#include <vector>

#include "basmmbdd.h"
#include "basmmbddpkg.h"
#include "port/port_msg.h"
#include "ut/ut_btr_tree.h"

// Checks the structure of decision diagrams and prints them for debugging. The optional checks
// share one walk, and report a missing child as fatal but other findings as debug messages. The
// full check, MM_BDD_FUNC::assert, looks for leftover `next` links and then works in three passes:
// set the reference counts aside, rebuild them by walking the diagram, compare. It overwrites the
// counts in the nodes themselves, so nothing else may rely on them until it ends. One dump prints
// a shared node once by marking it visited, while snapshot prints it again for each path and
// leaves the marks alone.
static const char KOR_UNIT[] = "basmmbdd";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmbddchk_msg_init;

using namespace bdd_pkg;

namespace {

// A place for a debugger breakpoint after a soft finding.
void bomb() {}

// For the optional checks a node is internal when it has a child or tests a variable.
bool counts_as_internal(const MM_BDD_NODE* n) {
    // One child is enough, so a node with only one of its two children still reaches the checks
    // for a missing child instead of passing as a terminal.
    return n->get_if_child() || n->get_else_child() || n->get_idx() < MM_BDD_ZERO_IDX;
}

// Visits every node along every path below n: for small graphs only.
template <class CHECK> void every_path(MM_BDD_NODE* n, CHECK check) {
    // There is no record of visited nodes, so the work grows with the number of paths. With three
    // levels of nodes whose two children are the same node, the terminal below them is checked 2 *
    // 2 * 2 = 8 times. The start node must not be null, as it is read without a test.
    std::vector<MM_BDD_NODE*> stack{n};
    while (!stack.empty()) {
        MM_BDD_NODE* x = stack.back();
        stack.pop_back();
        // The check runs before the children are pushed, so it can report a missing child before
        // the walk would reach it.
        check(x);
        if (counts_as_internal(x)) {
            stack.push_back(x->get_else_child());
            stack.push_back(x->get_if_child());
        }
    }
}

// The nodes seen by the full check, keyed by identity.
class NODE_SET : public UT_BTR_TREE {
public:
    NODE_SET() : UT_BTR_TREE(compare) {}
    // True when n was not in the set yet.
    bool add_node(MM_BDD_NODE* n) {
        const char* key = reinterpret_cast<const char*>(n);
        if (find(key))
            return false;
        *add(key) = n;
        return true;
    }

private:
    // The key is a node address in disguise and is never read as text. The result is positive when
    // the stored item lies below the key: item 0x10 against key 0x20 gives 1.
    static int compare(void* item, const char* key) {
        auto a = reinterpret_cast<std::uintptr_t>(item);
        auto b = reinterpret_cast<std::uintptr_t>(key);
        return a < b ? 1 : a > b ? -1 : 0;
    }
};

// Walks each node reachable from top once, in depth-first order, if child first.
template <class VISIT> void each_node_once(MM_BDD_NODE* top, VISIT visit) {
    NODE_SET seen;
    // Null children may be pushed freely, since they are dropped when popped. The else child goes
    // on first so that the if child comes off first.
    std::vector<MM_BDD_NODE*> stack{top};
    while (!stack.empty()) {
        MM_BDD_NODE* x = stack.back();
        stack.pop_back();
        if (!x || !seen.add_node(x))
            continue;
        visit(x);
        stack.push_back(x->get_else_child());
        stack.push_back(x->get_if_child());
    }
}

const char* kind_text(const MM_BDD_NODE* n) {
    if (n->get_idx() == MM_BDD_ZERO_IDX)
        return "ZERO";
    if (n->get_idx() == MM_BDD_ONE_IDX)
        return "ONE";
    return "";
}

} // namespace

void MM_BDD_NODE::dump() const {
    KOR_MSG->issueDebug("(%10x %d %s %u %10x %10x %10x)%s", node_id(this), idx, kind_text(this),
                        ref_count, node_id(if_child), node_id(else_child), node_id(next),
                        visited ? " V\n" : " no V\n");
}

void MM_BDD_FUNC::dump() const {
    // The snapshot comes first and shows the visited marks as they were found, before the second
    // dump sets its own. It prints nothing for a null top_.
    snapshot(top_);
    KOR_MSG->issueDebug("num_vars = %d\n", num_vars);
    if (top_)
        KOR_MSG->issueDebug("top_ = %10x\n", node_id(top_));
    else
        KOR_MSG->issueDebug("top_ = NULL\n");
    if (top_)
        bdd_pkg::dump(top_);
}

namespace bdd_pkg {

void test_visited(MM_BDD_NODE* n) {
    every_path(n, [](MM_BDD_NODE* x) {
        if (!x->is_visited()) {
            KOR_MSG->issueDebug("test_visited, visited == FALSE %10x.\n", node_id(x));
            bomb();
        }
        if (!counts_as_internal(x))
            return;
        if (!x->get_if_child())
            KOR_MSG->issueFatal(2, "test_visited, if_child == NULL %10x.\n", node_id(x));
        if (!x->get_else_child())
            KOR_MSG->issueFatal(2, "test_visited, else_child == NULL %10x.\n", node_id(x));
    });
}

// Looks each node up by its index and children, terminals included, and expects to get the same
// node back. A different node means that two nodes share one triple.
void test_hashed(MM_BDD_NODE* n) {
    every_path(n, [](MM_BDD_NODE* x) {
        if (counts_as_internal(x)) {
            if (!x->get_if_child())
                KOR_MSG->issueFatal(2, "test_hashed, if_child == NULL %10x.\n", node_id(x));
            if (!x->get_else_child())
                KOR_MSG->issueFatal(2, "test_hashed, else_child == NULL %10x.\n", node_id(x));
        }
        MM_BDD_NODE* found = find_node(x->get_idx(), x->get_if_child(), x->get_else_child());
        if (!found) {
            KOR_MSG->issueDebug("test_hashed, found == NULL %10x.\n", node_id(x));
            dump_hash();
            bomb();
        } else if (found != x) {
            KOR_MSG->issueDebug("test_hashed, found != node %10x %10x.\n", node_id(found),
                                node_id(x));
            dump_hash();
            bomb();
        }
    });
}

void test_in_order(MM_BDD_NODE* n) {
    every_path(n, [](MM_BDD_NODE* x) {
        if (!counts_as_internal(x))
            return;
        MM_BDD_NODE* ic = x->get_if_child();
        MM_BDD_NODE* ec = x->get_else_child();
        if (!ic)
            KOR_MSG->issueFatal(2, "test_in_order, if_child == NULL %10x.\n", node_id(x));
        if (!ec)
            KOR_MSG->issueFatal(2, "test_in_order, else_child == NULL %10x.\n", node_id(x));
        // Only a child that counts as internal is compared, so terminals are left out of this
        // order check.
        if (counts_as_internal(ic) && ic->get_idx() < x->get_idx()) {
            KOR_MSG->issueDebug("test_in_order, if_child out of order %10x.\n", node_id(x));
            bomb();
        }
        if (counts_as_internal(ec) && ec->get_idx() < x->get_idx()) {
            KOR_MSG->issueDebug("test_in_order, else_child out of order %10x.\n", node_id(x));
            bomb();
        }
    });
}

void dump(MM_BDD_NODE* n) {
    std::vector<MM_BDD_NODE*> stack{n};
    while (!stack.empty()) {
        MM_BDD_NODE* x = stack.back();
        stack.pop_back();
        // A marked node is skipped with everything below it, so marks left from earlier work would
        // cut the output short.
        if (!x || x->is_visited())
            continue;
        x->set_visited(true);
        x->dump();
        stack.push_back(x->get_else_child());
        stack.push_back(x->get_if_child());
    }
    // The marks must go again, or the next dump from n would stop at once.
    unvisit(n);
}

// Every node along every path: for small graphs only.
void snapshot(MM_BDD_NODE* n) {
    std::vector<MM_BDD_NODE*> stack{n};
    while (!stack.empty()) {
        MM_BDD_NODE* x = stack.back();
        stack.pop_back();
        if (!x)
            continue;
        x->dump();
        stack.push_back(x->get_else_child());
        stack.push_back(x->get_if_child());
    }
}

} // namespace bdd_pkg

// The parentheses around the name keep a function-like assert macro from expanding here.
void(MM_BDD_FUNC::assert)() {
    if (!is_stack_empty())
        KOR_MSG->issueFatal(2, "assert, stack not empty.\n");
    if (!top_)
        KOR_MSG->issueFatal(2, "assert top == NULL.\n");
    each_node_once(top_, [](MM_BDD_NODE* x) {
        if (x->get_next())
            KOR_MSG->issueFatal(2, "assert_null_next next != NULL.\n");
        if (!counts_as_internal(x))
            return;
        if (!x->get_if_child())
            KOR_MSG->issueFatal(2, "assert_null_next, if_child == NULL.\n");
        if (!x->get_else_child())
            KOR_MSG->issueFatal(2, "assert_null_next, else_child == NULL.\n");
    });

    // Pass 1: keep each count aside and clear it; at most one terminal of each value.
    std::unordered_map<MM_BDD_NODE*, std::uint32_t> kept;
    int zeros = 0;
    int ones = 0;
    std::vector<MM_BDD_NODE*> stack{top_};
    while (!stack.empty()) {
        MM_BDD_NODE* x = stack.back();
        stack.pop_back();
        if (kept.count(x))
            continue;
        if (x->get_ref_count() == 0)
            KOR_MSG->issueFatal(2, "assert_pass_1, ref_count == 0.\n");
        kept[x] = x->get_ref_count();
        // Zero also serves pass 2 as the sign of a node not reached yet, so every count must be
        // cleared before that pass starts.
        x->set_ref_count(0);
        if (x->is_zero() && ++zeros > 1)
            KOR_MSG->issueFatal(2, "assert_pass_1, multiple node_0.\n");
        if (x->is_one() && ++ones > 1)
            KOR_MSG->issueFatal(2, "assert_pass_1, multiple node_1.\n");
        if (!counts_as_internal(x))
            continue;
        MM_BDD_NODE* ic = x->get_if_child();
        MM_BDD_NODE* ec = x->get_else_child();
        if (!ic)
            KOR_MSG->issueFatal(2, "assert_pass_1, if_node == NULL.\n");
        if (!ec)
            KOR_MSG->issueFatal(2, "assert_pass_1, else_node == NULL.\n");
        // Terminals are compared here too, so their indices must lie above those of the variables.
        // The index has to grow strictly on every step down.
        if (ic->get_idx() <= x->get_idx())
            KOR_MSG->issueFatal(2, "assert_pass_1, if out of order.\n");
        if (ec->get_idx() <= x->get_idx())
            KOR_MSG->issueFatal(2, "assert_pass_1, else out of order.\n");
        stack.push_back(ec);
        stack.push_back(ic);
    }

    // Pass 2: one count per arrival, the walk going below a node at its first arrival only.
    stack.push_back(top_);
    while (!stack.empty()) {
        MM_BDD_NODE* x = stack.back();
        stack.pop_back();
        // Must be read before add_ref changes the count. If two parents each point once to a node,
        // it is reached twice and ends at 2, but its children are pushed only the first time. The
        // push of top_ itself stands for the reference held by the function.
        bool first = x->get_ref_count() == 0;
        add_ref(x);
        if (first && !x->is_terminal()) {
            stack.push_back(x->get_else_child());
            stack.push_back(x->get_if_child());
        }
    }

    // Pass 3: the kept counts must equal the recounts.
    stack.push_back(top_);
    while (!stack.empty()) {
        MM_BDD_NODE* x = stack.back();
        stack.pop_back();
        auto it = kept.find(x);
        if (it == kept.end())
            continue;
        // Only references from within this diagram and from top_ are recounted. A node reached
        // twice but also held from elsewhere would have 3 kept against 2 recounted, and fail.
        if (it->second != x->get_ref_count())
            KOR_MSG->issueFatal(2, "assert_pass_3, bad ref count.\n");
        // Erasing the entry marks the node as done, so a later arrival finds nothing and goes no
        // further. When all counts match, the nodes are left with the values they had at the
        // start.
        kept.erase(it);
        if (!x->is_terminal()) {
            stack.push_back(x->get_else_child());
            stack.push_back(x->get_if_child());
        }
    }
}

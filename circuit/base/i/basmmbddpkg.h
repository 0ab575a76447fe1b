// Working state and node-level functions of the decision-diagram package.
// The package is process-wide and not reentrant: no operation may be entered
// from inside another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "basmmbdd.h"

namespace bdd_pkg {

// Switches read at library load: optional checks during simplification, traces,
// and the choices of the equation writers.
extern bool vor_map_bdd_assert_;
extern bool verbose;
extern bool vor_map_dj_disable_;
extern bool vor_map_check_eqn_string_;
extern bool vor_map_dj_verbose_;
// The root under simplification (traces only).
extern MM_BDD_NODE* curtop;

// The low 32 bits of a node's address, as the dumps and traces print it.
inline unsigned int node_id(const MM_BDD_NODE* n) {
    return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(n));
}

// Unique table: hashed on (idx, if child, else child), chained through `next`,
// grows with its load, empty outside a simplification.
std::size_t hash_func(unsigned short idx, const MM_BDD_NODE* if_child,
                      const MM_BDD_NODE* else_child);
void init_hash();
MM_BDD_NODE* find_node(unsigned short idx, MM_BDD_NODE* if_child, MM_BDD_NODE* else_child);
void insert_node(MM_BDD_NODE* n);
void un_hash(MM_BDD_NODE* n);
void flush_hash();

// Reference counts: increments and releases stick at MM_BDD_REF_MAX.
void add_ref(MM_BDD_NODE* n);
// Releases one reference; at 0 the node releases its children, leaves the
// table and is freed. False only when the count was saturated.
bool remove_ref_to_node(MM_BDD_NODE* n);
void change_if_child(MM_BDD_NODE* n, MM_BDD_NODE* c);
void change_else_child(MM_BDD_NODE* n, MM_BDD_NODE* c);

// Simplification of the graph below n (marks `visited`; the caller unmarks).
void simplify_node(MM_BDD_NODE* n);
bool in_order(const MM_BDD_NODE* n);
// Brings the smallest variable of n's children above n's own, at n itself.
void exchange(MM_BDD_NODE* n);

// Copy and destruction walks.
MM_BDD_NODE* get_clone(MM_BDD_NODE* n);
void unlink_clone(MM_BDD_NODE* n);
void zero_refs(MM_BDD_NODE* n);
void unvisit(MM_BDD_NODE* n);

// The walk of the operations: depth first from n, if child first, each node once
// (marking `visited`; the caller unmarks with unvisit). visit(x) answers whether
// to go on below x, to skip its children, or to stop the whole walk; the result
// is false when the walk was stopped. A visit must not start another walk_once.
enum class WALK_STEP { ON, SKIP, STOP };
std::vector<MM_BDD_NODE*>& walk_once_stack();
template <class VISIT> bool walk_once(MM_BDD_NODE* n, VISIT visit) {
    std::vector<MM_BDD_NODE*>& stack = walk_once_stack();
    stack.clear();
    stack.push_back(n);
    while (!stack.empty()) {
        MM_BDD_NODE* x = stack.back();
        stack.pop_back();
        if (x->is_visited())
            continue;
        x->set_visited(true);
        WALK_STEP step = visit(x);
        if (step == WALK_STEP::STOP)
            return false;
        if (step == WALK_STEP::ON && !x->is_terminal()) {
            stack.push_back(x->get_else_child());
            stack.push_back(x->get_if_child());
        }
    }
    return true;
}

// The stack of nodes to free, linked through `next`.
void push_node(MM_BDD_NODE* n);
MM_BDD_NODE* pop_node();
bool is_stack_empty();
// Frees every node on the stack.
void free_stacked_nodes();

// Always-on structural checks; every finding is fatal. They visit each node
// reachable from n once, without touching `visited` or `next`.
void assert_all_paths(MM_BDD_NODE* n);
void assert_in_order(MM_BDD_NODE* n);
void assert_empty_hash();

// The first error of an equation string, as the reader reports it: the fatal
// text and the 1-based character position. Linear in the text; builds nothing.
struct EQN_ERROR {
    const char* text;
    std::int32_t position;
};
bool validate_equation(const char* text, EQN_ERROR* error);

// Optional checks (with vor_map_bdd_assert_) and debug dumps.
void test_visited(MM_BDD_NODE* n);
void test_hashed(MM_BDD_NODE* n);
void test_in_order(MM_BDD_NODE* n);
void dump(MM_BDD_NODE* n);
void snapshot(MM_BDD_NODE* n);
void dump_hash();

} // namespace bdd_pkg

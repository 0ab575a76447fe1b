// Boolean functions as reduced ordered binary decision diagrams. Every function
// owns its own node graph, terminals included; no node is shared between two
// functions. Operations edit the graph in place and restore the canonical form
// with one simplification (post-order walk, unique table, in-place exchange).
#pragma once

#include <cstdint>
#include <vector>

class UT_STROBJ;
class MM_DJD_FUNC;

// Terminal codes held in a node's variable index.
constexpr unsigned short MM_BDD_ZERO_IDX = 0xFFFE;
constexpr unsigned short MM_BDD_ONE_IDX = 0xFFFF;
// The largest variable index a node may test.
constexpr unsigned short MM_BDD_MAX_VAR_IDX = 0xFFFD;
// Reference counts stick at this value: such a node is freed only with its function.
constexpr std::uint32_t MM_BDD_REF_MAX = 0xFFFFFFFFu;

class MM_BDD_NODE {
public:
    MM_BDD_NODE(unsigned short idx, MM_BDD_NODE* else_child, MM_BDD_NODE* if_child)
        : idx(idx), if_child(if_child), else_child(else_child) {}
    ~MM_BDD_NODE() {}
    MM_BDD_NODE(const MM_BDD_NODE&) = delete;
    MM_BDD_NODE& operator=(const MM_BDD_NODE&) = delete;

    unsigned short get_idx() const { return idx; }
    std::uint32_t get_ref_count() const { return ref_count; }
    MM_BDD_NODE* get_if_child() const { return if_child; }
    MM_BDD_NODE* get_else_child() const { return else_child; }
    MM_BDD_NODE* get_next() const { return next; }
    bool is_visited() const { return visited; }

    void set_next(MM_BDD_NODE* n) { next = n; }
    void set_visited(bool v) { visited = v; }
    // Raw writers for the package's in-place edits; they keep no count right.
    void set_idx(unsigned short i) { idx = i; }
    void set_ref_count(std::uint32_t c) { ref_count = c; }
    void set_if_child(MM_BDD_NODE* c) { if_child = c; }
    void set_else_child(MM_BDD_NODE* c) { else_child = c; }

    bool is_terminal() const { return !if_child && !else_child; }
    bool is_zero() const { return is_terminal() && idx == MM_BDD_ZERO_IDX; }
    bool is_one() const { return is_terminal() && idx > MM_BDD_ZERO_IDX; }
    // The positive and the negative literal of the node's variable.
    bool is_buf() const {
        return if_child && else_child && if_child->is_one() && else_child->is_zero();
    }
    bool is_inv() const {
        return if_child && else_child && if_child->is_zero() && else_child->is_one();
    }

    void dump() const;

    // Stamp of the structural checks, which may use neither `visited` nor `next`.
    std::uint32_t get_check_stamp() const { return check_stamp; }
    void set_check_stamp(std::uint32_t s) { check_stamp = s; }

private:
    unsigned short idx;
    std::uint32_t ref_count = 0;
    MM_BDD_NODE* if_child;
    MM_BDD_NODE* else_child;
    MM_BDD_NODE* next = nullptr;
    bool visited = false;
    std::uint32_t check_stamp = 0;
};

class MM_BDD_FUNC {
public:
    // The constant 0 without variables.
    MM_BDD_FUNC();
    // The positive literal of variable i, with i + 1 variables.
    explicit MM_BDD_FUNC(unsigned short i);
    // Same as above; keeps a literal such as MM_BDD_FUNC(0) from meaning a null copy source.
    explicit MM_BDD_FUNC(int i);
    // A node-by-node copy of f; f is unchanged.
    explicit MM_BDD_FUNC(MM_BDD_FUNC* f);
    ~MM_BDD_FUNC();
    MM_BDD_FUNC(const MM_BDD_FUNC&) = delete;
    MM_BDD_FUNC& operator=(const MM_BDD_FUNC&) = delete;

    MM_BDD_NODE* get_top() const { return top_; }
    // Raw write of the root: no count changes.
    void set_top(MM_BDD_NODE* n) { top_ = n; }
    unsigned short get_num_vars() const { return num_vars; }
    // One more (unused) variable at the end; returns the old count.
    unsigned short append_var();

    void simplify_top();
    void change_top(MM_BDD_NODE* n);
    // Frees this graph and takes a copy of g's; num_vars is kept.
    void assign(MM_BDD_FUNC* g);

    bool is_buf() const { return top_->is_buf(); }
    bool is_inv() const { return top_->is_inv(); }

    // Variables: count, removal of an unused one, order.
    void expand_vars(unsigned short n);
    void remove_var(unsigned short v);
    signed char is_var_redundant(unsigned short v);
    // used[v] = 1 for every variable v that a node reachable from the top tests, 0 for
    // the others (one entry per variable). Below a variable that `fixed` sets to 0 or 1
    // (-1 leaves it free) only that side is followed: the marks are then the variables
    // that the function still tests above the fixed ones before these are substituted.
    // Without `fixed` they are the variables the function depends on, in one walk.
    void mark_vars(std::vector<signed char>& used, const std::vector<signed char>* fixed = nullptr);
    void demote_var(unsigned short v);
    void swap_vars(unsigned short i, unsigned short j);

    // Edits of the function. Arguments marked "consumed" are destroyed by the call.
    void complement();
    void invert_var(unsigned short v);
    void substitute_var_with_constant(unsigned short v, signed char value);
    // Every variable that value sets to 0 or 1 (-1 for none) substituted at once.
    void substitute_vars_with_constants(const std::vector<signed char>& value);
    void substitute_var_with_var(unsigned short i, unsigned short j);
    void substitute_var_with_func(unsigned short v, MM_BDD_FUNC* g); // g consumed
    void if_then(MM_BDD_FUNC* if_func, MM_BDD_FUNC* then_func);      // both consumed
    // op is a 4-bit truth table: bit (2 * g + f) is the result for f = this, g = the argument.
    void binary_op(char op, MM_BDD_FUNC* g); // g consumed
    signed char evaluate_zero_vars();
    signed char is_equivalent(MM_BDD_FUNC* g);

    // Split by the bound set of variables 0 to n - 1.
    signed char can_decompose(unsigned short n);
    MM_BDD_FUNC* decompose(unsigned short n);

    // Equation strings. The function of a text is read once per process and
    // copied after that (for the first texts read).
    static MM_BDD_FUNC* read_from_name(const char* text);
    static MM_BDD_FUNC* read_from_init(const char* init, unsigned short n);
    void write_to_string(UT_STROBJ* out);
    void write_var_to_string(UT_STROBJ* out);
    void write_packer_var_string(UT_STROBJ* out);
    // "O=" and the packer text; written once per function of up to 6 variables
    // (for the first functions written) and kept.
    void write_packer_eqn_string(UT_STROBJ* out);
    MM_DJD_FUNC* disjunctive_decompose();

    // Full structural check with recounted references; every finding is fatal.
    // Written in parentheses so that the assert macro cannot take the name.
    void(assert)();
    void dump() const;

private:
    static MM_BDD_FUNC* read_equation(const char* text);
    void make_literal(long i);
    // The variable-peel writer; consumes the graph.
    void peel(UT_STROBJ* out, bool packer);
    void free_graph(bool from_assign);
    void clone_from(MM_BDD_FUNC* f);

    unsigned short num_vars = 0;
    MM_BDD_NODE* top_ = nullptr;
};

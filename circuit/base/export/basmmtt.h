// Boolean functions of up to 14 variables as explicit truth tables packed into
// 32-bit words. Entry k (bit j of k is the value of variable j) is bit k mod 32
// of word k div 32. The offered operations mirror those of MM_BDD_FUNC; every
// operation edits the table in place unless it returns a new table.
#pragma once

class UT_STROBJ;
class MM_BDD_FUNC;

// The most variables a table may have.
constexpr unsigned short MM_TT_MAX_VARS = 14;
// The "no such variable" answer of find_buf_idx and find_inv_idx.
constexpr unsigned short MM_TT_NO_IDX = 65535;

class MM_TT_FUNC {
public:
    // The constant 0 without variables.
    MM_TT_FUNC();
    // The positive literal of variable i, with i + 1 variables.
    explicit MM_TT_FUNC(unsigned short i);
    // A table of n variables copied from words: one word up to 5 variables, else 2^(n-5).
    MM_TT_FUNC(unsigned int* words, unsigned short n);
    explicit MM_TT_FUNC(MM_TT_FUNC* f);
    ~MM_TT_FUNC();
    MM_TT_FUNC(const MM_TT_FUNC&) = delete;
    MM_TT_FUNC& operator=(const MM_TT_FUNC&) = delete;

    // Copies f's words; both must have the same number of variables.
    void assign(MM_TT_FUNC* f);
    unsigned short get_num_vars() const { return num_vars_; }
    unsigned short get_num_words() const { return num_words_; }
    unsigned int get_word(unsigned short w) const { return words_[w]; }
    void dump() const;

    // Variables. The MSB variable is variable n - 1.
    unsigned short append_var();
    void remove_var(unsigned short i);
    void swap_msb_with_var(unsigned short i);
    void swap_vars(unsigned short i, unsigned short j);
    void demote_var(unsigned short i);
    void invert_var(unsigned short i);
    void invert_msb();
    bool is_var_redundant(unsigned short i);
    bool is_msb_redundant() const;
    unsigned int get_single_word_lower_cofactor() const;
    unsigned int get_single_word_upper_cofactor() const;

    // Values and predicates.
    bool is_0() const;
    bool is_1() const;
    unsigned short find_buf_idx();
    bool is_buf() { return find_buf_idx() != MM_TT_NO_IDX; }
    unsigned short find_inv_idx();
    bool is_inv() { return find_inv_idx() != MM_TT_NO_IDX; }
    bool is_equivalent(MM_TT_FUNC* f);

    // Boolean operations. Arguments marked "consumed" are destroyed by the call.
    void complement();
    void substitute_msb_with_constant(signed char c);
    void substitute_var_with_constant(unsigned short i, signed char c);
    void if_then(MM_TT_FUNC* c, MM_TT_FUNC* t);                     // both consumed
    void substitute_var_with_func(unsigned short i, MM_TT_FUNC* g); // g consumed
    void substitute_var_with_var(unsigned short defunct, unsigned short equiv);
    // op is a 4-bit truth table: bit (2 * g + f) is the result for f = this, g = the argument.
    void binary_op(char op, MM_TT_FUNC* g); // g consumed

    // Split by the bound set of variables 0 to m - 1.
    MM_TT_FUNC* calculate_cofactor(unsigned int v, unsigned short b);
    MM_TT_FUNC* decompose(unsigned short m);
    bool can_decompose(unsigned short m);

    // Texts: the equation string, two sums of products (new texts, freed by the
    // caller with delete[]), memory initialisation strings and the diagram.
    void write_to_string(UT_STROBJ* s);
    char* create_sop_string();
    char* create_wc_eqn_string();
    static MM_TT_FUNC* read_from_name(const char* text);
    MM_BDD_FUNC* create_bdd_from_tt();
    void write_rom_init_string(UT_STROBJ* s, unsigned short n);
    bool write_bram_init_string(UT_STROBJ* s, unsigned short idx);

private:
    void alloc(unsigned short n);
    void fill(bool value);
    void clear_unused_bits();
    void sanity_check() const;
    bool get_entry(unsigned int k) const;
    void swap_entries(unsigned int a, unsigned int d);
    bool is_msb_literal() const;
    // The sum of minterms in one of the three forms; false when fewer than 2 variables.
    void write_minterms(UT_STROBJ* s, int form) const;

    unsigned short num_vars_ = 0;
    unsigned short num_words_ = 0;
    unsigned int* words_ = nullptr;
};

// Appends variables to f until it has n; fatal when it already has more.
void expand_vars(MM_TT_FUNC* f, unsigned short n);

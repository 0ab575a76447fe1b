// Truth tables: construction, variables, Boolean operations and the bound-set
// split. Whole-word operations act on the MSB variable; any other variable is
// reached by exchanging it with the MSB variable first and back afterwards.
#include <cstring>

#include "basmmtt.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmmtt";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmtt_msg_init;

namespace {

constexpr unsigned int ALL_ONES = 0xFFFFFFFFu;

// The lowest `bits` bits set; 32 bits is the full word, never 1 << 32.
unsigned int low_mask(unsigned int bits) {
    return bits >= 32 ? ALL_ONES : (1u << bits) - 1;
}

// A table of n variables has 2^n one-bit entries. Up to 5 variables they fit in one 32-bit word,
// and each further variable doubles the count: n = 7 gives 1 << 2 = 4 words.
unsigned short words_for(unsigned short n) {
    return n <= 5 ? 1 : static_cast<unsigned short>(1u << (n - 5));
}

// The highest valid index, -1 for a table without variables.
int max_idx(unsigned short n) {
    // The signed result matters for n = 0: as an unsigned short it would wrap to 65535 and let
    // index checks pass.
    return static_cast<int>(n) - 1;
}

} // namespace

// Leaves a zeroed table, which is the constant 0. An earlier table is not released, so this is for
// constructors, where words_ holds nothing yet.
void MM_TT_FUNC::alloc(unsigned short n) {
    if (n > MM_TT_MAX_VARS)
        KOR_MSG->issueFatal(2, "number of variables %d exceeds limit %d.\n", n, MM_TT_MAX_VARS);
    num_vars_ = n;
    num_words_ = words_for(n);
    words_ = new unsigned int[num_words_]();
}

MM_TT_FUNC::MM_TT_FUNC() {
    alloc(0);
    sanity_check();
}

// Builds the function equal to variable i, with i as the MSB variable of a table of i + 1
// variables.
MM_TT_FUNC::MM_TT_FUNC(unsigned short i) {
    // In int, so that i = 65535 cannot wrap to 0 variables.
    int n = static_cast<int>(i) + 1;
    if (n > MM_TT_MAX_VARS)
        KOR_MSG->issueFatal(2, "cannot create function with %d variables - limit is %d.\n", n,
                            MM_TT_MAX_VARS);
    alloc(static_cast<unsigned short>(n));
    if (num_words_ == 1) {
        // The upper half of the entries becomes 1: i = 2 gives half = 4 and low_mask(4) << 4 =
        // 0xF0.
        unsigned int half = 1u << i;
        words_[0] = low_mask(half) << half;
    } else {
        // From i = 5 on, the MSB variable selects between halves of the word array. For i = 5,
        // word 0 keeps the zeros from alloc and word 1 becomes all ones.
        for (unsigned short w = num_words_ / 2; w < num_words_; ++w)
            words_[w] = ALL_ONES;
    }
    sanity_check();
}

// The array must supply the full word count for n. Below 5 variables the bits from 2^n upwards
// must be zero, or sanity_check is fatal.
MM_TT_FUNC::MM_TT_FUNC(unsigned int* words, unsigned short n) {
    alloc(n);
    std::memcpy(words_, words, num_words_ * sizeof(unsigned int));
    sanity_check();
}

MM_TT_FUNC::MM_TT_FUNC(MM_TT_FUNC* f) {
    alloc(f->num_vars_);
    std::memcpy(words_, f->words_, num_words_ * sizeof(unsigned int));
    sanity_check();
}

MM_TT_FUNC::~MM_TT_FUNC() {
    delete[] words_;
}

void MM_TT_FUNC::assign(MM_TT_FUNC* f) {
    if (f->num_vars_ != num_vars_)
        KOR_MSG->issueFatal(
            2,
            "number of variables %d in this differs from function to be assigned num_vars_ %d.\n",
            num_vars_, f->num_vars_);
    std::memcpy(words_, f->words_, num_words_ * sizeof(unsigned int));
}

void MM_TT_FUNC::dump() const {
    KOR_MSG->issueDebug("num_vars_ = %d\n", num_vars_);
    KOR_MSG->issueDebug("num_words_ = %d\n", num_words_);
    for (unsigned short w = 0; w < num_words_; ++w)
        KOR_MSG->issueDebug("word[%d] = %x\n", w, words_[w]);
}

// Checks the invariant the other methods count on: the word count fits num_vars_, and below 5
// variables the unused high bits are zero. is_1 and is_equivalent compare whole words, so stray
// bits would falsify their answers.
void MM_TT_FUNC::sanity_check() const {
    unsigned short n = num_vars_;
    if (n > MM_TT_MAX_VARS)
        KOR_MSG->issueFatal(2, "number of variables %d exceeds limit %d.\n", n, MM_TT_MAX_VARS);
    if (n == 0) {
        if (num_words_ != 1)
            KOR_MSG->issueFatal(2, "function has 0 variables and has %d != 1 word.\n", num_words_);
        if (words_[0] > 1)
            KOR_MSG->issueFatal(2, "function has 0 variables and is not a constant 0 or 1.\n");
    }
    if (n <= 5) {
        if (num_words_ != 1)
            KOR_MSG->issueFatal(2, "function has %d variables and %d != 1 words.\n", n, num_words_);
        if (n < 5 && (words_[0] & ~low_mask(1u << n)) != 0)
            KOR_MSG->issueFatal(
                2, "unneeded %d most significant bits in truth table %d are non-zero.\n", 1 << n,
                words_[0]);
    } else if (num_words_ != words_for(n)) {
        KOR_MSG->issueFatal(2, "function has %d variables and %d != %d words.\n", n, num_words_,
                            words_for(n));
    }
}

void MM_TT_FUNC::fill(bool value) {
    for (unsigned short w = 0; w < num_words_; ++w)
        words_[w] = value ? ALL_ONES : 0;
    clear_unused_bits();
}

// Needed after whole-word writes: with 2 variables, complementing 0x8 gives 0xFFFFFFF7, which is
// cut to 0x7.
void MM_TT_FUNC::clear_unused_bits() {
    if (num_vars_ < 5)
        words_[0] &= low_mask(1u << num_vars_);
}

// Bit i of the index k is the value of variable i. Entry 37 is bit 5 of word 1; k is not
// range-checked here.
bool MM_TT_FUNC::get_entry(unsigned int k) const {
    return (words_[k / 32] >> (k % 32)) & 1u;
}

void MM_TT_FUNC::swap_entries(unsigned int a, unsigned int d) {
    unsigned int b = a + d;
    if (get_entry(a) == get_entry(b))
        return;
    words_[a / 32] ^= 1u << (a % 32);
    words_[b / 32] ^= 1u << (b % 32);
}

// Adds an MSB variable on which the function does not depend, by repeating the table in the new
// upper half, and returns its index. With 2 variables, 0x8 becomes 0x88. Existing variables keep
// their indexes.
unsigned short MM_TT_FUNC::append_var() {
    unsigned short old = num_vars_;
    if (old + 1 > MM_TT_MAX_VARS)
        KOR_MSG->issueFatal(2, "cannot create function with %d variables - limit is %d.\n", old + 1,
                            MM_TT_MAX_VARS);
    if (old < 5) {
        words_[0] |= words_[0] << (1u << old);
    } else {
        unsigned int* grown = new unsigned int[2 * num_words_];
        std::memcpy(grown, words_, num_words_ * sizeof(unsigned int));
        std::memcpy(grown + num_words_, words_, num_words_ * sizeof(unsigned int));
        delete[] words_;
        words_ = grown;
        num_words_ = static_cast<unsigned short>(2 * num_words_);
    }
    num_vars_ = static_cast<unsigned short>(old + 1);
    sanity_check();
    return old;
}

void MM_TT_FUNC::remove_var(unsigned short i) {
    if (num_vars_ == 0)
        KOR_MSG->issueFatal(2, "cannot remove_var index %d when func has no variables.\n", i);
    if (i > max_idx(num_vars_))
        KOR_MSG->issueFatal(2, "remove_var index %d is greater than max allowable index %d.\n", i,
                            max_idx(num_vars_));
    if (!is_var_redundant(i))
        KOR_MSG->issueFatal(2, "var %d in remove_var() is not redundant.\n", i);
    // Bubble variable i up to the MSB place; the variables above it keep their order.
    for (unsigned short j = i; j + 1 < num_vars_; ++j)
        swap_vars(j, static_cast<unsigned short>(j + 1));
    // The halves are equal because the variable was found redundant, so either may be kept. With
    // several words, lowering the count keeps the lower half and the array stays at its old size.
    if (num_words_ == 1) {
        words_[0] = get_single_word_upper_cofactor();
    } else {
        num_words_ = static_cast<unsigned short>(num_words_ / 2);
    }
    --num_vars_;
    sanity_check();
}

// Permutes the entries so that variable i and the MSB variable trade places. A second call
// restores the table, which the exchange-and-back methods depend on.
void MM_TT_FUNC::swap_msb_with_var(unsigned short i) {
    if (i > max_idx(num_vars_))
        KOR_MSG->issueFatal(2,
                            "swap_msb_with_var index %d is greater than max allowable index %d.\n",
                            i, max_idx(num_vars_));
    if (i == num_vars_ - 1)
        return;
    unsigned int half = 1u << (num_vars_ - 1);
    // An entry with bit i set and the MSB clear trades places with the one where these two bits
    // are reversed, d further on. For 3 variables and i = 0, half = 4 and d = 3, so entries 1 and
    // 4 trade, as do 3 and 6.
    unsigned int d = half - (1u << i);
    for (unsigned int a = 0; a < half; ++a)
        if ((a >> i) & 1u)
            swap_entries(a, d);
    sanity_check();
}

void MM_TT_FUNC::swap_vars(unsigned short i, unsigned short j) {
    if (num_vars_ == 0)
        KOR_MSG->issueFatal(
            2, "cannot swap_vars idx1 %d idx2 %d for a function with zero variables.\n", i, j);
    if (i > max_idx(num_vars_))
        KOR_MSG->issueFatal(2, "swap_vars index1 %d is greater than max allowable index %d.\n", i,
                            max_idx(num_vars_));
    if (j > max_idx(num_vars_))
        KOR_MSG->issueFatal(2, "swap_vars index2 %d is greater than max allowable index %d.\n", j,
                            max_idx(num_vars_));
    unsigned short msb = static_cast<unsigned short>(num_vars_ - 1);
    // Three exchanges through the MSB variable would move i == j to the MSB place.
    if (i == j)
        return;
    if (i == msb) {
        swap_msb_with_var(j);
    } else if (j == msb) {
        swap_msb_with_var(i);
    } else {
        // With A, B, M at i, j and the MSB place, the steps give M, B, A, then M, A, B, then B, A,
        // M, so the MSB variable ends where it began.
        swap_msb_with_var(i);
        swap_msb_with_var(j);
        swap_msb_with_var(i);
    }
}

// Moves variable i up to index i + 1 and the variable there down to i. The highest variable is
// refused because it has no neighbour above.
void MM_TT_FUNC::demote_var(unsigned short i) {
    if (num_vars_ == 0)
        KOR_MSG->issueFatal(2, "cannot demote_var index %d for a function with zero variables.\n",
                            i);
    if (i >= max_idx(num_vars_))
        KOR_MSG->issueFatal(
            2, "cannot demote_var index %d that is greater than max allowable index %d.\n", i,
            max_idx(num_vars_));
    swap_vars(i, static_cast<unsigned short>(i + 1));
}

void MM_TT_FUNC::invert_var(unsigned short i) {
    if (num_vars_ == 0)
        KOR_MSG->issueFatal(2, "cannot invert_var index %d for zero variable function.\n", i);
    if (i > max_idx(num_vars_))
        KOR_MSG->issueFatal(2, "invert_var index %d is greater than max allowable index %d.\n", i,
                            max_idx(num_vars_));
    swap_msb_with_var(i);
    invert_msb();
    swap_msb_with_var(i);
}

// Exchanges the halves for MSB = 0 and MSB = 1. With 2 variables, binary 1110 has lower half 10
// and upper half 11 and becomes 1011.
void MM_TT_FUNC::invert_msb() {
    if (num_vars_ == 0)
        return;
    if (num_words_ == 1) {
        unsigned int half = 1u << (num_vars_ - 1);
        words_[0] = (get_single_word_lower_cofactor() << half) | get_single_word_upper_cofactor();
        return;
    }
    unsigned short h = static_cast<unsigned short>(num_words_ / 2);
    for (unsigned short w = 0; w < h; ++w) {
        unsigned int t = words_[w];
        words_[w] = words_[w + h];
        words_[w + h] = t;
    }
}

// Not const, because the table is permuted for the test and then restored.
bool MM_TT_FUNC::is_var_redundant(unsigned short i) {
    if (num_vars_ == 0)
        KOR_MSG->issueFatal(
            2, "is_var_redundant index %d cannot apply to a zero variable function.\n", i);
    if (i > max_idx(num_vars_))
        KOR_MSG->issueFatal(2,
                            "is_var_redundant index %d is greater than max allowable index %d.\n",
                            i, max_idx(num_vars_));
    swap_msb_with_var(i);
    bool redundant = is_msb_redundant();
    swap_msb_with_var(i);
    return redundant;
}

bool MM_TT_FUNC::is_msb_redundant() const {
    if (num_vars_ == 0)
        return true;
    if (num_words_ == 1)
        return get_single_word_lower_cofactor() == get_single_word_upper_cofactor();
    unsigned short h = static_cast<unsigned short>(num_words_ / 2);
    return std::memcmp(words_, words_ + h, h * sizeof(unsigned int)) == 0;
}

unsigned int MM_TT_FUNC::get_single_word_lower_cofactor() const {
    if (num_words_ != 1)
        KOR_MSG->issueFatal(2, "get_single_word_lower_cofactor called with %d word truth table.\n",
                            num_words_);
    // Without variables the table is its own cofactor.
    if (num_vars_ == 0)
        return words_[0];
    return words_[0] & low_mask(1u << (num_vars_ - 1));
}

// Shifts the half where the MSB variable is 1 down to bit 0, so that it compares directly with the
// lower cofactor. For 3 variables, 0xB4 has upper 0xB and lower 0x4.
unsigned int MM_TT_FUNC::get_single_word_upper_cofactor() const {
    if (num_words_ != 1)
        KOR_MSG->issueFatal(2, "get_single_word_upper_cofactor called with %d word truth table.\n",
                            num_words_);
    if (num_vars_ == 0)
        return words_[0];
    return words_[0] >> (1u << (num_vars_ - 1));
}

bool MM_TT_FUNC::is_0() const {
    for (unsigned short w = 0; w < num_words_; ++w)
        if (words_[w] != 0)
            return false;
    return true;
}

bool MM_TT_FUNC::is_1() const {
    if (num_vars_ <= 5)
        return words_[0] == low_mask(1u << num_vars_);
    for (unsigned short w = 0; w < num_words_; ++w)
        if (words_[w] != ALL_ONES)
            return false;
    return true;
}

// Needs at least one variable, because num_vars_ - 1 serves as a shift count. find_buf_idx meets
// this, as its loop does not run for zero variables.
bool MM_TT_FUNC::is_msb_literal() const {
    if (num_words_ == 1) {
        unsigned int half = 1u << (num_vars_ - 1);
        return words_[0] == (low_mask(half) << half);
    }
    unsigned short h = static_cast<unsigned short>(num_words_ / 2);
    for (unsigned short w = 0; w < num_words_; ++w)
        if (words_[w] != (w < h ? 0 : ALL_ONES))
            return false;
    return true;
}

// Returns the index of the variable that the function equals, or MM_TT_NO_IDX. A function can
// equal at most one variable, so the first hit settles it.
unsigned short MM_TT_FUNC::find_buf_idx() {
    for (unsigned short i = 0; i < num_vars_; ++i) {
        swap_msb_with_var(i);
        bool found = is_msb_literal();
        swap_msb_with_var(i);
        if (found)
            return i;
    }
    return MM_TT_NO_IDX;
}

// The function is the inverse of a variable exactly when its complement equals that variable. The
// copy keeps this table unchanged.
unsigned short MM_TT_FUNC::find_inv_idx() {
    MM_TT_FUNC inverse(this);
    inverse.complement();
    return inverse.find_buf_idx();
}

// Compares functions of different size by expanding copies to the larger variable count: 0x8 with
// 2 variables is equivalent to 0x88 with 3. Neither operand changes.
bool MM_TT_FUNC::is_equivalent(MM_TT_FUNC* f) {
    MM_TT_FUNC a(this);
    MM_TT_FUNC b(f);
    if (a.num_vars_ < b.num_vars_)
        expand_vars(&a, b.num_vars_);
    else
        expand_vars(&b, a.num_vars_);
    return std::memcmp(a.words_, b.words_, a.num_words_ * sizeof(unsigned int)) == 0;
}

void expand_vars(MM_TT_FUNC* f, unsigned short n) {
    if (f->get_num_vars() > n)
        KOR_MSG->issueFatal(2, "expand_vars, already larger.\n");
    while (f->get_num_vars() < n)
        f->append_var();
}

void MM_TT_FUNC::complement() {
    for (unsigned short w = 0; w < num_words_; ++w)
        words_[w] = ~words_[w];
    clear_unused_bits();
}

// Copies one half over the other, which makes the MSB variable redundant but keeps it in the
// count. With 3 variables, 0xB4 becomes 0xBB for c = 1 and 0x44 for c = 0; a nonzero c counts as
// 1.
void MM_TT_FUNC::substitute_msb_with_constant(signed char c) {
    if (num_vars_ == 0)
        return;
    if (num_words_ == 1) {
        unsigned int half = 1u << (num_vars_ - 1);
        unsigned int kept = c ? get_single_word_upper_cofactor() : get_single_word_lower_cofactor();
        words_[0] = kept | (kept << half);
        return;
    }
    unsigned short h = static_cast<unsigned short>(num_words_ / 2);
    unsigned int* from = c ? words_ + h : words_;
    unsigned int* to = c ? words_ : words_ + h;
    std::memcpy(to, from, h * sizeof(unsigned int));
}

void MM_TT_FUNC::substitute_var_with_constant(unsigned short i, signed char c) {
    if (num_vars_ == 0)
        KOR_MSG->issueFatal(
            2, "cannot substitute_var_with_constant index %d for zero variable function.\n", i);
    if (i > max_idx(num_vars_))
        KOR_MSG->issueFatal(
            2, "substitute_msb_with_var index %d is greater than max allowable index %d.\n", i,
            max_idx(num_vars_));
    swap_msb_with_var(i);
    substitute_msb_with_constant(c);
    swap_msb_with_var(i);
}

// Takes the value of t where c is 1 and keeps its own where c is 0. Both arguments are deleted
// before return, so they must be heap objects distinct from each other and from this.
void MM_TT_FUNC::if_then(MM_TT_FUNC* c, MM_TT_FUNC* t) {
    if (c->num_vars_ != num_vars_ || t->num_vars_ != num_vars_)
        KOR_MSG->issueFatal(2, "if_then, num_vars_ mismatch.\n");
    if (c->is_1()) {
        assign(t);
    } else if (!c->is_0()) {
        for (unsigned short w = 0; w < num_words_; ++w)
            words_[w] = (c->words_[w] & t->words_[w]) | (~c->words_[w] & words_[w]);
    }
    delete c;
    delete t;
}

void MM_TT_FUNC::substitute_var_with_func(unsigned short i, MM_TT_FUNC* g) {
    if (num_vars_ == 0)
        KOR_MSG->issueFatal(2, "cannot substitute_var_with_func for zero variable function.\n");
    if (i > max_idx(num_vars_))
        KOR_MSG->issueFatal(
            2, "substitute_var_with_func index %d is greater than max allowable index %d.\n", i,
            max_idx(num_vars_));
    if (g->num_vars_ != num_vars_)
        KOR_MSG->issueFatal(2, "substitue_var_with_func, num_vars_ mismatch.\n");
    // The result is the i = 1 cofactor where g is 1 and the i = 0 cofactor elsewhere. The copy
    // must be made before this table is narrowed to i = 0. if_then deletes g along with upper, so
    // the caller gives g up.
    MM_TT_FUNC* upper = new MM_TT_FUNC(this);
    upper->substitute_var_with_constant(i, 1);
    substitute_var_with_constant(i, 0);
    if_then(g, upper);
}

void MM_TT_FUNC::substitute_var_with_var(unsigned short defunct, unsigned short equiv) {
    if (num_vars_ == 0)
        KOR_MSG->issueFatal(2, "cannot substitute_var_with_var for zero variable function.\n");
    if (defunct > max_idx(num_vars_))
        KOR_MSG->issueFatal(
            2, "substitute_var_with_var defunct_idx %d is greater than max allowable index %d.\n",
            defunct, max_idx(num_vars_));
    if (equiv > max_idx(num_vars_))
        KOR_MSG->issueFatal(
            2, "substitute_var_with_var equiv_idx %d is greater than max allowable index %d.\n",
            equiv, max_idx(num_vars_));
    // A fresh table for equiv has equiv + 1 variables and must grow to the count that
    // substitute_var_with_func demands. Afterwards defunct is redundant but still counted; if both
    // indexes are equal, the function stays as it was.
    MM_TT_FUNC* g = new MM_TT_FUNC(equiv);
    expand_vars(g, num_vars_);
    substitute_var_with_func(defunct, g);
}

// Bit f + 2g of op is the result when this has value f and the operand has value g: 8 is AND, 14
// is OR, 6 is XOR. The smaller table is expanded first. if_then deletes g, so it must be a heap
// object other than this.
void MM_TT_FUNC::binary_op(char op, MM_TT_FUNC* g) {
    if (num_vars_ < g->num_vars_)
        expand_vars(this, g->num_vars_);
    else
        expand_vars(g, num_vars_);
    bool b0 = op & 1, b1 = op & 2, b2 = op & 4, b3 = op & 8;
    // The result where g is 1: from bits 2 and 3.
    MM_TT_FUNC* when_g = new MM_TT_FUNC(this);
    // Equal bits make this half of the result a constant; unequal bits make it this function or,
    // if b2 is set, its complement. For op = 6, b2 = 1 and b3 = 0 give the complement.
    if (b2 == b3)
        when_g->fill(false);
    if (b2)
        when_g->complement();
    // The result where g is 0, in place: from bits 0 and 1.
    if (b0 == b1)
        fill(false);
    if (b0)
        complement();
    if_then(g, when_g);
    sanity_check();
}

// Returns a new table that the caller must delete. It keeps the variable count, so it can be
// compared directly with other cofactors of this table.
MM_TT_FUNC* MM_TT_FUNC::calculate_cofactor(unsigned int v, unsigned short b) {
    if (b >= num_vars_)
        KOR_MSG->issueFatal(
            2, "in calculate_cofactor(), num_bits = %d >= number of variables %d.\n", b, num_vars_);
    // The entries with the b highest variables equal to v form one block of
    // 2^(n-b) entries; the cofactor repeats that block over the whole table.
    MM_TT_FUNC* cof = new MM_TT_FUNC(this);
    // Dropping the bits of v above the lowest b keeps the selected block inside the table.
    v &= low_mask(b);
    unsigned int block = 1u << (num_vars_ - b);
    if (block >= 32) {
        unsigned short block_words = static_cast<unsigned short>(block / 32);
        const unsigned int* src = words_ + v * block_words;
        for (unsigned short w = 0; w < num_words_; ++w)
            cof->words_[w] = src[w % block_words];
        return cof;
    }
    // For 3 variables, 0xB4, b = 1 and v = 1: block = 4, start = 4 and the pattern is 0xB.
    // Doubling fills the word to 0xBBBBBBBB, and clear_unused_bits leaves 0xBB.
    unsigned int start = v * block;
    unsigned int pattern = (words_[start / 32] >> (start % 32)) & low_mask(block);
    for (unsigned int width = block; width < 32; width *= 2)
        pattern |= pattern << width;
    for (unsigned short w = 0; w < num_words_; ++w)
        cof->words_[w] = pattern;
    cof->clear_unused_bits();
    return cof;
}

// Looks for one function g of the m lowest variables through which alone the table depends on
// them. It exists when each cofactor over the remaining variables is 0, 1, g or the complement of
// g. The caller owns the returned g; null means there is none. m = 0 is fatal in
// calculate_cofactor, as b would equal num_vars_.
MM_TT_FUNC* MM_TT_FUNC::decompose(unsigned short m) {
    if (m >= num_vars_)
        KOR_MSG->issueFatal(2, "in decompose(), num_bound = %d >= number of variables %d.\n", m,
                            num_vars_);
    unsigned short free_vars = static_cast<unsigned short>(num_vars_ - m);
    unsigned int count = 1u << free_vars;
    MM_TT_FUNC* g = nullptr;
    MM_TT_FUNC* g_inv = nullptr;
    for (unsigned int v = 0; v < count; ++v) {
        MM_TT_FUNC* cof = calculate_cofactor(v, free_vars);
        if (cof->is_0() || cof->is_1()) {
            delete cof;
        } else if (!g) {
            // The first non-constant cofactor serves as g. For 0x78 with 3 variables and m = 2 the
            // cofactors are 0x88 and 0x77, complements of each other, so 0x88 is returned.
            g = cof;
            g_inv = new MM_TT_FUNC(g);
            g_inv->complement();
        } else {
            bool fits = cof->is_equivalent(g) || cof->is_equivalent(g_inv);
            delete cof;
            if (!fits) {
                delete g;
                delete g_inv;
                return nullptr;
            }
        }
    }
    delete g_inv;
    // With constant cofactors alone, the bound variables do not matter and the constant 0 serves
    // as g. Null stays reserved for a failed split.
    if (!g) {
        g = new MM_TT_FUNC(this);
        g->fill(false);
    }
    g->sanity_check();
    return g;
}

// Runs the full split and discards g, so a caller that needs g as well saves work by calling
// decompose directly.
bool MM_TT_FUNC::can_decompose(unsigned short m) {
    MM_TT_FUNC* g = decompose(m);
    bool found = g != nullptr;
    delete g;
    return found;
}

// Truth tables as text: the equation string (reader and writer), the two
// sums of products, the memory initialisation strings and the diagram.
//
// The reader keeps its nesting on an explicit stack: the standard form of a
// 14-variable table nests some 16,000 deep, far beyond a safe call depth.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "basmmbdd.h"
#include "basmmeqn.h"
#include "basmmtt.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"
#include "ut/ut_strobj.h"
#include "ut/vorform.h"

static const char KOR_UNIT[] = "basmmtt";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmtteqn_msg_init;

namespace {

enum MINTERM_FORM { STANDARD_FORM, PACKER_FORM, WC_FORM };

// A literal of variable j in the given form.
const char* literal(int form, unsigned short j, bool positive) {
    switch (form) {
    case STANDARD_FORM:
        return vorform(positive ? "<%d>" : "!<%d>", j);
    case PACKER_FORM:
        return vorform(positive ? "I%d" : "~I%d", j);
    default:
        return vorform(positive ? "F%d" : "~F%d", j + 1);
    }
}

// A word in hexadecimal with at least `digits` digits.
void append_hex(UT_STROBJ* s, int digits, bool upper, unsigned int word) {
    char buf[16];
    std::snprintf(buf, sizeof buf, upper ? "%0*X" : "%0*x", digits, word);
    s->append(buf);
}

using TT_PTR = std::unique_ptr<MM_TT_FUNC>;

// One pending "!" or "(" of the reader.
struct PARSE_FRAME {
    bool negate = false;
    bool has_left = false;
    char op = 0;
    // Null while the left operand is unread, or when it was out of range.
    TT_PTR left;
};

// An index after "<" or "F": decimal digits and an optional ">"; -1 when out of range.
long parse_idx(const char** pos) {
    const char* start = *pos;
    char* end = nullptr;
    // strtol would skip blanks and take a "+": allow only digits and a sign.
    long value = 0;
    if (std::isdigit(static_cast<unsigned char>(*start)) || *start == '-')
        value = UT_STR::StrToL(start, &end, 10);
    if (!end || end == start)
        KOR_MSG->issueFatal(2, "parse_idx, UT_STR::StrToL failed.\n");
    if (*end == '>')
        ++end;
    *pos = end;
    if (value < 0)
        KOR_MSG->issueFatal(2, "parse_ids, idx < 0.\n");
    return value;
}

// A leaf term at *pos: "0", "1", "<" index or "F" index; null for an index out of range.
MM_TT_FUNC* parse_leaf(const char** pos) {
    char c = **pos;
    ++*pos;
    if (c == '0' || c == '1') {
        MM_TT_FUNC* f = new MM_TT_FUNC();
        if (c == '1')
            f->complement();
        return f;
    }
    if (c != '<' && c != 'F')
        KOR_MSG->issueFatal(2, "parse_term, bad token.\n");
    // The range is checked on the value read, before any narrowing.
    long idx = parse_idx(pos);
    if (c == '<')
        return idx < MM_TT_MAX_VARS ? new MM_TT_FUNC(static_cast<unsigned short>(idx)) : nullptr;
    if (idx >= 1 && idx <= MM_TT_MAX_VARS)
        return new MM_TT_FUNC(static_cast<unsigned short>(idx - 1));
    return nullptr;
}

char op_code(char c) {
    const char code = mm_eqn_op_code(c);
    if (!code)
        KOR_MSG->issueFatal(2, "parse_term, bad op.\n");
    return code;
}

// left op right, both consumed; null when either is null.
TT_PTR combine(TT_PTR left, char op, TT_PTR right) {
    if (!left || !right)
        return nullptr;
    if (left->get_num_vars() < right->get_num_vars())
        expand_vars(left.get(), right->get_num_vars());
    left->binary_op(op, right.release());
    return left;
}

} // namespace

MM_TT_FUNC* MM_TT_FUNC::read_from_name(const char* text) {
    const char* pos = text;
    std::vector<PARSE_FRAME> stack;
    TT_PTR result;
    for (;;) {
        // Open every "!", "~" and "(" up to the next leaf.
        char c = *pos;
        if (c == '!' || c == '~' || c == '(') {
            ++pos;
            stack.emplace_back();
            stack.back().negate = c != '(';
            continue;
        }
        result.reset(parse_leaf(&pos));
        // Close the frames that this operand completes.
        while (!stack.empty()) {
            PARSE_FRAME& top = stack.back();
            if (top.negate) {
                if (result)
                    result->complement();
                stack.pop_back();
                continue;
            }
            if (!top.has_left) {
                top.has_left = true;
                top.left = std::move(result);
                top.op = op_code(*pos);
                ++pos;
                break;
            }
            if (*pos != ')')
                KOR_MSG->issueFatal(2, "parse_term, missing ).\n");
            ++pos;
            result = combine(std::move(top.left), top.op, std::move(result));
            stack.pop_back();
        }
        if (stack.empty())
            break;
    }
    if (result && *pos != '\0')
        KOR_MSG->issueFatal(2, "read_from_name, trailing junk.\n");
    return result.release();
}

void MM_TT_FUNC::write_minterms(UT_STROBJ* s, int form) const {
    if (num_vars_ < 2)
        KOR_MSG->issueFatal(
            2,
            "write_minterm_to_string() requires at least 2 variables but this func has only %d.\n",
            num_vars_);
    unsigned int entries = 1u << num_vars_;
    if (form == STANDARD_FORM) {
        // Left-nested pairs: one "(" for every minterm after the first.
        std::int32_t count = 0;
        for (unsigned int k = 0; k < entries; ++k)
            count += get_entry(k);
        for (std::int32_t p = 1; p < count; ++p)
            s->append('(');
    }
    bool first = true;
    for (unsigned int k = 0; k < entries; ++k) {
        if (!get_entry(k))
            continue;
        if (!first)
            s->append('+');
        if (form == STANDARD_FORM) {
            for (unsigned short j = 1; j < num_vars_; ++j)
                s->append('(');
        } else {
            s->append('(');
        }
        for (unsigned short j = 0; j < num_vars_; ++j) {
            if (j > 0)
                s->append('*');
            s->append(literal(form, j, (k >> j) & 1u));
            if (form == STANDARD_FORM && j > 0)
                s->append(')');
        }
        if (form != STANDARD_FORM)
            s->append(')');
        else if (!first)
            s->append(')');
        first = false;
    }
}

namespace {

// The text of a constant or a literal, or null for any other function.
const char* short_form(MM_TT_FUNC* f, int form) {
    if (f->is_0())
        return "0";
    if (f->is_1())
        return "1";
    unsigned short i = f->find_buf_idx();
    if (i != MM_TT_NO_IDX)
        return literal(form, i, true);
    i = f->find_inv_idx();
    if (i != MM_TT_NO_IDX)
        return literal(form, i, false);
    return nullptr;
}

} // namespace

void MM_TT_FUNC::write_to_string(UT_STROBJ* s) {
    const char* text = short_form(this, STANDARD_FORM);
    if (text)
        s->append(text);
    else
        write_minterms(s, STANDARD_FORM);
}

char* MM_TT_FUNC::create_sop_string() {
    UT_STROBJ s;
    const char* text = short_form(this, PACKER_FORM);
    if (text) {
        s.append(text);
    } else {
        s.append("O=");
        write_minterms(&s, PACKER_FORM);
    }
    return UT_STR::Dup(s.get_text());
}

char* MM_TT_FUNC::create_wc_eqn_string() {
    UT_STROBJ s;
    const char* text = short_form(this, WC_FORM);
    if (text)
        s.append(text);
    else
        write_minterms(&s, WC_FORM);
    return UT_STR::Dup(s.get_text());
}

MM_BDD_FUNC* MM_TT_FUNC::create_bdd_from_tt() {
    UT_STROBJ s;
    write_to_string(&s);
    return MM_BDD_FUNC::read_from_name(s.get_text());
}

void MM_TT_FUNC::write_rom_init_string(UT_STROBJ* s, unsigned short n) {
    if (n > 5)
        KOR_MSG->issueFatal(2,
                            "Bogus usage of write_rom_init_string().  num_vars = %d which is more "
                            "than 5 inputs.\n",
                            n);
    if (num_vars_ > 5)
        KOR_MSG->issueFatal(2,
                            "Cannot write_rom_init_string() if function has num_vars = %d which is "
                            "more than 5 inputs.\n",
                            num_vars_);
    append_hex(s, n == 5 ? 8 : 4, false, words_[0]);
}

bool MM_TT_FUNC::write_bram_init_string(UT_STROBJ* s, unsigned short idx) {
    constexpr unsigned short MAX_STRINGS = 64;
    if (idx >= MAX_STRINGS)
        KOR_MSG->issueFatal(2,
                            "Bogus idx %d for write_bram_init_string().  Since block RAM has "
                            "maximum of %d inputs, idx must be from 0 to %d.\n",
                            idx, MM_TT_MAX_VARS, MAX_STRINGS - 1);
    unsigned int last = num_vars_ > 8 ? (1u << (num_vars_ - 8)) - 1 : 0;
    if (idx > last)
        return false;
    // 256 entries (8 words) per string, the highest entries first.
    unsigned int low = num_vars_ >= 8 ? idx * 8u : 0;
    unsigned int high = num_vars_ >= 8 ? low + 8 : num_words_;
    for (unsigned int w = high; w > low; --w)
        append_hex(s, 8, true, words_[w - 1]);
    return true;
}

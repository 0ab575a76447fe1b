// Equation strings: the reader, the writers (disjunctive decomposition or
// variable peel), the look-up-table configuration string and the INIT reader.
//
// The reader validates the whole text first, on an explicit stack, and only
// then builds the function with an explicit operand stack: outside text can
// neither overflow the C++ stack nor leave half-built functions behind.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "basmmbdd.h"
#include "basmmbddpkg.h"
#include "basmmdjdfunc.h"
#include "basmmeqn.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"
#include "ut/ut_strobj.h"
#include "ut/vorform.h"

static const char KOR_UNIT[] = "basmmbdd";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmbddeqn_msg_init;

using namespace bdd_pkg;

namespace {

const char BAD_FUNCTIONS[] =
    "New Decomposition generates bad functions! PLEASE ALERT MAPPER GROUP. Setenv "
    "VOR_MAP_DJ_DISABLE and rerun the design to work-around the problem.\n";
const char BAD_FUNCTION[] =
    "New Decomposition generates bad function! PLEASE ALERT MAPPER GROUP. Setenv "
    "VOR_MAP_DJ_DISABLE and rerun the design to work-around the problem.\n";

constexpr std::size_t CONTEXT_WIDTH = 120;

// A variable number after "<" at p: its value and the position after ">", or an error.
bool parse_idx(const char* text, std::size_t p, long* idx, std::size_t* after, EQN_ERROR* error) {
    const char* start = text + p + 1;
    char* end = nullptr;
    long n = UT_STR::StrToL(start, &end, 10);
    std::int32_t at = static_cast<std::int32_t>(p + 2);
    if (end == start) {
        *error = {"parse_idx, UT_STR::StrToL failed.\n", at};
        return false;
    }
    if (*end != '>') {
        *error = {"parse_idx, no >\n", static_cast<std::int32_t>(end - text + 1)};
        return false;
    }
    if (n < 0) {
        *error = {"parse_ids, idx < 0.\n", at};
        return false;
    }
    if (n > MM_BDD_MAX_VAR_IDX) {
        *error = {"parse_idx, idx too large.\n", at};
        return false;
    }
    *idx = n;
    *after = static_cast<std::size_t>(end - text) + 1;
    return true;
}

// The reading of one text; with `build` false it only validates. Both runs take
// the same steps in the same order as a recursive descent would.
struct READER {
    READER(const char* text, bool build) : text(text), build(build) {}

    const char* text;
    bool build;
    std::size_t p = 0;
    EQN_ERROR error{nullptr, 0};

    // A pending step of the descent: a "!" to apply, or a parenthesis whose
    // first operand (then its operator) is known.
    struct FRAME {
        enum KIND { NOT, FIRST, SECOND } kind;
        char op;
        MM_BDD_FUNC* first;
    };
    std::vector<FRAME> frames;

    bool fail(EQN_ERROR e) {
        error = e;
        for (FRAME& f : frames)
            delete f.first;
        frames.clear();
        return false;
    }
    bool fail(const char* what, std::size_t at) {
        return fail({what, static_cast<std::int32_t>(at + 1)});
    }

    // Reads the text; the function when building.
    bool run(MM_BDD_FUNC** result) {
        for (;;) {
            MM_BDD_FUNC* term = nullptr;
            if (!read_leaf(&term))
                return false;
            if (!reduce(&term))
                return false;
            if (!frames.empty())
                continue; // an operator was read: the second operand follows
            if (text[p] != '\0') {
                delete term;
                return fail("read_from_name, trailing junk.\n", p);
            }
            *result = term;
            return true;
        }
    }

    // Reads "!" and "(" prefixes, then one constant or variable.
    bool read_leaf(MM_BDD_FUNC** term) {
        for (;;) {
            char c = text[p];
            if (c == '!') {
                frames.push_back({FRAME::NOT, 0, nullptr});
                ++p;
            } else if (c == '(') {
                frames.push_back({FRAME::FIRST, 0, nullptr});
                ++p;
            } else if (c == '0' || c == '1') {
                ++p;
                if (build) {
                    *term = new MM_BDD_FUNC();
                    if (c == '1')
                        (*term)->complement();
                }
                return true;
            } else if (c == '<') {
                long idx = 0;
                std::size_t after = 0;
                EQN_ERROR e{nullptr, 0};
                if (!parse_idx(text, p, &idx, &after, &e))
                    return fail(e);
                p = after;
                if (build)
                    *term = new MM_BDD_FUNC(static_cast<unsigned short>(idx));
                return true;
            } else {
                return fail("parse_term, bad token.\n", p);
            }
        }
    }

    // Applies the pending steps that the finished term completes; stops after
    // reading an operator (a second operand must follow).
    bool reduce(MM_BDD_FUNC** term) {
        while (!frames.empty()) {
            FRAME& f = frames.back();
            if (f.kind == FRAME::NOT) {
                if (build)
                    (*term)->complement();
                frames.pop_back();
            } else if (f.kind == FRAME::FIRST) {
                char code = mm_eqn_op_code(text[p]);
                if (!code) {
                    delete *term;
                    return fail("parse_term, bad op.\n", p);
                }
                ++p;
                f.kind = FRAME::SECOND;
                f.op = code;
                f.first = *term;
                return true;
            } else {
                if (text[p] != ')') {
                    delete *term;
                    return fail("parse_term, missing )\n", p);
                }
                ++p;
                MM_BDD_FUNC* first = f.first;
                char code = f.op;
                frames.pop_back();
                if (build) {
                    unsigned short n = std::max(first->get_num_vars(), (*term)->get_num_vars());
                    first->expand_vars(n);
                    (*term)->expand_vars(n);
                    first->binary_op(code, *term);
                    *term = first;
                }
            }
        }
        return true;
    }
};

// The text around a position, at most CONTEXT_WIDTH characters, "..." at each cut.
std::string context_of(const char* text, std::int32_t position) {
    std::string all(text);
    if (all.size() <= CONTEXT_WIDTH)
        return all;
    std::size_t at = static_cast<std::size_t>(position > 0 ? position - 1 : 0);
    std::size_t start = at > CONTEXT_WIDTH / 2 ? at - CONTEXT_WIDTH / 2 : 0;
    if (start + CONTEXT_WIDTH > all.size())
        start = all.size() - CONTEXT_WIDTH;
    std::string cut = all.substr(start, CONTEXT_WIDTH);
    if (start > 0)
        cut = "..." + cut;
    if (start + CONTEXT_WIDTH < all.size())
        cut += "...";
    return cut;
}

void run_checks(MM_BDD_NODE* top) {
    assert_all_paths(top);
    assert_in_order(top);
    assert_empty_hash();
}

// The variable-peel text of f, made on a copy.
void peel_text(MM_BDD_FUNC* f, UT_STROBJ* out) {
    MM_BDD_FUNC copy(f);
    copy.simplify_top();
    copy.write_var_to_string(out);
}

// What is kept for the rest of the process, so that a gate's function is read
// once per equation and a table's configuration string written once per
// function: the functions read (each caller gets a copy, so no node is shared)
// and the configuration strings. Each table stops growing at KEPT_LIMIT entries,
// and only short texts over few variables are kept, so that what is kept stays
// small whatever a file holds; the work is done each time for the others. Nothing is kept while the
// package traces, runs its optional checks or checks what it writes, so that every trace and check
// still happens. The tables live as long as the process (never destroyed: no order of static
// destruction to respect).
constexpr std::size_t KEPT_LIMIT = 1024;
constexpr std::size_t KEPT_TEXT = 256;
constexpr unsigned short KEPT_VARS = 8;

bool keeping() {
    return !verbose && !vor_map_bdd_assert_ && !vor_map_dj_verbose_ && !vor_map_check_eqn_string_;
}

std::unordered_map<std::string, MM_BDD_FUNC*>& kept_functions() {
    static auto* kept = new std::unordered_map<std::string, MM_BDD_FUNC*>();
    return *kept;
}

// A function of at most 6 variables: its count and its truth table (bit a is
// its value when variable i is bit i of a).
struct TABLE_KEY {
    std::uint64_t table;
    unsigned short num_vars;
    bool operator==(const TABLE_KEY&) const = default;
};
struct TABLE_KEY_HASH {
    std::size_t operator()(const TABLE_KEY& k) const {
        return std::hash<std::uint64_t>()(k.table * 0x9E3779B97F4A7C15ull + k.num_vars);
    }
};

std::unordered_map<TABLE_KEY, std::string, TABLE_KEY_HASH>& kept_configs() {
    static auto* kept = new std::unordered_map<TABLE_KEY, std::string, TABLE_KEY_HASH>();
    return *kept;
}

// The key of f, evaluated path by path; false beyond 6 variables.
bool table_key(const MM_BDD_FUNC* f, TABLE_KEY* key) {
    const unsigned short n = f->get_num_vars();
    if (n > 6)
        return false;
    std::uint64_t table = 0;
    for (std::uint32_t a = 0; a < (std::uint32_t{1} << n); ++a) {
        const MM_BDD_NODE* x = f->get_top();
        while (!x->is_terminal()) {
            if (x->get_idx() >= n)
                return false;
            x = (a >> x->get_idx()) & 1 ? x->get_if_child() : x->get_else_child();
        }
        table |= std::uint64_t{x->is_one() ? 1u : 0u} << a;
    }
    *key = {table, n};
    return true;
}

// Reads text back and compares it with f; on a difference the error line and
// the given fatal, otherwise the verbose line.
void check_written(MM_BDD_FUNC* f, const char* text, const char* fatal) {
    MM_BDD_FUNC* back = MM_BDD_FUNC::read_from_name(text);
    back->expand_vars(f->get_num_vars());
    bool same = back->is_equivalent(f);
    delete back;
    if (!same || vor_map_dj_verbose_) {
        UT_STROBJ peeled;
        peel_text(f, &peeled);
        if (!same) {
            KOR_MSG->issueError("Function %s is not equal to %s\n", text, peeled.get_text());
            KOR_MSG->issueFatal(2, "%s", fatal);
        }
        KOR_MSG->issueDebug("eqn equivalent: %s\n", peeled.get_text());
    }
}

// What the peel walk finds for the highest variable v.
struct FINDINGS {
    bool found_00 = false;
    bool found_11 = false;
    MM_BDD_NODE* node_01 = nullptr;
    MM_BDD_NODE* node_10 = nullptr;
};

FINDINGS find_bottom_nodes(MM_BDD_NODE* top, unsigned short v) {
    FINDINGS found;
    if (top->is_terminal()) {
        (top->is_zero() ? found.found_00 : found.found_11) = true;
        return found;
    }
    walk_once(top, [&](MM_BDD_NODE* n) {
        if (n->is_terminal())
            return WALK_STEP::SKIP;
        if (n->get_idx() == v) {
            if (n->is_buf())
                found.node_01 = n;
            else if (n->is_inv())
                found.node_10 = n;
            else
                KOR_MSG->issueFatal(2, "find_bottom_nodes, neither buffer or inverter.\n");
        } else {
            for (MM_BDD_NODE* c : {n->get_if_child(), n->get_else_child()}) {
                if (c->is_zero())
                    found.found_00 = true;
                else if (c->is_one())
                    found.found_11 = true;
            }
        }
        bool all = found.found_00 && found.found_11 && found.node_01 && found.node_10;
        return all ? WALK_STEP::STOP : WALK_STEP::ON;
    });
    unvisit(top);
    return found;
}

// f with v fixed: each literal node of v gets two equal children and disappears.
void fix_var(MM_BDD_FUNC* f, const FINDINGS& found, unsigned short v, bool value) {
    for (MM_BDD_NODE* n : {found.node_01, found.node_10}) {
        if (!n)
            continue;
        if (value)
            change_else_child(n, n->get_if_child());
        else
            change_if_child(n, n->get_else_child());
    }
    f->simplify_top();
    f->remove_var(v);
}

struct PEEL_TEXTS {
    const char* lit;     // "<%d>"
    const char* neg;     // "!<%d>"
    const char* and_pos; // "(<%d>*"
    const char* and_neg;
    const char* or_pos;
    const char* or_neg;
    const char* xor_pos;
    const char* mux_low;  // "((!<%d>*"
    const char* mux_high; // ")+(<%d>*"
    const char* nothing;
};

const PEEL_TEXTS STANDARD = {
    "<%d>",    "!<%d>",  "(<%d>*",   "(!<%d>*",  "(<%d>+",
    "(!<%d>+", "(<%d>@", "((!<%d>*", ")+(<%d>*", "write_var_to_string, found nothing.\n"};
const PEEL_TEXTS PACKER = {
    "I%d",    "~I%d",  "(I%d*",   "(~I%d*",  "(I%d+",
    "(~I%d+", "(I%d@", "((~I%d*", ")+(I%d*", "write_packer_var_string, found nothing.\n"};

// vorform with a format chosen at run time from the two tables above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
const char* with_var(const char* fmt, unsigned short v) {
    return vorform(fmt, v);
}
#pragma GCC diagnostic pop

} // namespace

bool bdd_pkg::validate_equation(const char* text, EQN_ERROR* error) {
    READER reader(text ? text : "", false);
    MM_BDD_FUNC* none = nullptr;
    if (reader.run(&none))
        return true;
    *error = reader.error;
    return false;
}

MM_BDD_FUNC* MM_BDD_FUNC::read_from_name(const char* text) {
    if (!text)
        text = "";
    if (!keeping() || std::char_traits<char>::length(text) > KEPT_TEXT)
        return read_equation(text);
    std::unordered_map<std::string, MM_BDD_FUNC*>& kept = kept_functions();
    if (auto it = kept.find(text); it != kept.end())
        return new MM_BDD_FUNC(it->second);
    MM_BDD_FUNC* f = read_equation(text);
    if (kept.size() < KEPT_LIMIT && f->get_num_vars() <= KEPT_VARS)
        kept.emplace(text, new MM_BDD_FUNC(f));
    return f;
}

MM_BDD_FUNC* MM_BDD_FUNC::read_equation(const char* text) {
    EQN_ERROR error{nullptr, 0};
    if (!validate_equation(text, &error)) {
        KOR_MSG->issueError("Bad equation string \"%s\" at character %d.\n",
                            context_of(text, error.position).c_str(), error.position);
        KOR_MSG->issueFatal(2, "%s", error.text);
    }
    READER reader(text, true);
    MM_BDD_FUNC* f = nullptr;
    bool read = reader.run(&f);
    UT_ASSERT(read);
    return f;
}

void MM_BDD_FUNC::write_to_string(UT_STROBJ* out) {
    MM_BDD_FUNC* copy = new MM_BDD_FUNC(this);
    copy->simplify_top();
    run_checks(top_);
    if (vor_map_dj_disable_) {
        copy->write_var_to_string(out);
        delete copy;
        return;
    }
    MM_DJD_FUNC* d = copy->disjunctive_decompose();
    d->write_var_to_string(out);
    if (vor_map_dj_verbose_)
        KOR_MSG->issueDebug("newfun: %s \n", out->get_text());
    if (vor_map_check_eqn_string_)
        check_written(this, out->get_text(), BAD_FUNCTIONS);
    delete d;
    delete copy;
}

void MM_BDD_FUNC::write_var_to_string(UT_STROBJ* out) {
    peel(out, false);
}

void MM_BDD_FUNC::write_packer_var_string(UT_STROBJ* out) {
    run_checks(top_);
    if (vor_map_dj_disable_) {
        peel(out, true);
        return;
    }
    MM_DJD_FUNC* d = disjunctive_decompose();
    d->write_packer_var_string(out);
    if (vor_map_check_eqn_string_) {
        if (vor_map_dj_verbose_)
            KOR_MSG->issueDebug("newfun: %s \n", out->get_text());
        UT_STROBJ eqn;
        d->write_var_to_string(&eqn);
        check_written(this, eqn.get_text(), BAD_FUNCTION);
    }
    delete d;
}

// The checks of this graph come first, as the copy would make them.
void MM_BDD_FUNC::write_packer_eqn_string(UT_STROBJ* out) {
    run_checks(top_);
    TABLE_KEY key{0, 0};
    const bool keyed = keeping() && table_key(this, &key);
    std::unordered_map<TABLE_KEY, std::string, TABLE_KEY_HASH>& kept = kept_configs();
    if (keyed)
        if (auto it = kept.find(key); it != kept.end()) {
            out->append(it->second.c_str());
            return;
        }
    MM_BDD_FUNC copy(this);
    copy.simplify_top();
    UT_STROBJ text;
    text.append("O=");
    copy.write_packer_var_string(&text);
    if (keyed && kept.size() < KEPT_LIMIT)
        kept.emplace(key, text.get_text());
    out->append(text.get_text());
}

// Peels the highest variable off, row by row: a row with one remainder goes on
// with the same function, the row with two writes a copy first. Texts that close
// a row wait on the stack until its remainder is written.
void MM_BDD_FUNC::peel(UT_STROBJ* out, bool packer) {
    const PEEL_TEXTS& t = packer ? PACKER : STANDARD;
    struct WORK {
        const char* text;
        MM_BDD_FUNC* func;
        bool owned;
    };
    std::vector<WORK> work{{nullptr, this, false}};
    while (!work.empty()) {
        WORK w = work.back();
        work.pop_back();
        if (w.text) {
            out->append(w.text);
            continue;
        }
        MM_BDD_FUNC* f = w.func;
        bool requeued = false; // f goes on after a copy of it is written
        for (bool more = true; more;) {
            run_checks(f->top_);
            if (verbose) {
                KOR_MSG->issueDebug("write\n");
                f->dump();
            }
            unsigned short v = static_cast<unsigned short>(f->num_vars - 1);
            FINDINGS found = find_bottom_nodes(f->top_, v);
            bool z = found.found_00, o = found.found_11;
            bool p = found.node_01 != nullptr, q = found.node_10 != nullptr;
            more = false;
            auto row = [&](const char* open, bool value) {
                out->append(with_var(open, v));
                work.push_back({")", nullptr, false});
                fix_var(f, found, v, value);
                more = true;
            };
            if (!z && !o && !p && !q)
                KOR_MSG->issueFatal(2, "%s", t.nothing);
            else if (z && !o && !p && !q)
                out->append("0");
            else if (!z && o && !p && !q)
                out->append("1");
            else if (!z && !o && p && !q)
                out->append(with_var(t.lit, v));
            else if (!z && !o && !p && q)
                out->append(with_var(t.neg, v));
            else if (z && o && !p && !q) {
                f->remove_var(v);
                more = true;
            } else if (z && !o && p && !q)
                row(t.and_pos, true);
            else if (z && !o && !p && q)
                row(t.and_neg, false);
            else if (!z && o && p && !q)
                row(t.or_pos, false);
            else if (!z && o && !p && q)
                row(t.or_neg, true);
            else if (!z && !o && p && q)
                row(t.xor_pos, false);
            else {
                MM_BDD_FUNC* low = new MM_BDD_FUNC(f);
                fix_var(low, find_bottom_nodes(low->top_, v), v, false);
                fix_var(f, found, v, true);
                work.push_back({"))", nullptr, false});
                work.push_back({nullptr, f, w.owned});
                requeued = true;
                work.push_back({with_var(t.mux_high, v), nullptr, false});
                work.push_back({nullptr, low, true});
                out->append(with_var(t.mux_low, v));
            }
        }
        if (w.owned && !requeued)
            delete f;
    }
}

// ---------------------------------------------------------------- INIT values

namespace {

// A hexadecimal number of at most 32 bits at the start of text (after blanks).
bool read_hex32(const char* text, std::uint32_t* value) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 16);
    if (end == text || errno == ERANGE || v > 0xFFFFFFFFull)
        return false;
    // strtoull takes a sign; a negative number is not an INIT value.
    for (const char* c = text; c < end; ++c)
        if (*c == '-')
            return false;
    *value = static_cast<std::uint32_t>(v);
    return true;
}

MM_BDD_FUNC* literal(unsigned short k, bool positive) {
    MM_BDD_FUNC* f = new MM_BDD_FUNC(k);
    if (!positive)
        f->complement();
    return f;
}

} // namespace

MM_BDD_FUNC* MM_BDD_FUNC::read_from_init(const char* init, unsigned short n) {
    static const std::uint32_t PATTERNS[] = {0xAAAAAAAA, 0xCCCCCCCC, 0xF0F0F0F0, 0xFF00FF00,
                                             0xFFFF0000};
    if (n < 1 || n > 5)
        KOR_MSG->issueFatal(2, "read_from_init not supporting < 1 or > 5 function size.\n");
    std::uint32_t value = 0;
    if (!init || !read_hex32(init, &value))
        KOR_MSG->issueFatal(2, "read_from_init, bad INIT value.\n");
    std::uint32_t mask = n == 5 ? 0xFFFFFFFFu : (1u << (1u << n)) - 1;
    value &= mask;
    MM_BDD_FUNC* f = nullptr;
    if (value == 0 || value == mask) {
        f = new MM_BDD_FUNC();
        if (value == mask)
            f->complement();
    }
    for (unsigned short k = 0; k < n && !f; ++k)
        if (value == (PATTERNS[k] & mask))
            f = literal(k, true);
    for (unsigned short k = 0; k < n && !f; ++k)
        if ((~value & mask) == (PATTERNS[k] & mask))
            f = literal(k, false);
    if (!f) {
        for (std::uint32_t b = 0; b < (1u << n); ++b) {
            if (!((value >> b) & 1))
                continue;
            MM_BDD_FUNC* minterm = literal(0, b & 1);
            for (unsigned short k = 1; k < n; ++k)
                minterm->binary_op(8, literal(k, (b >> k) & 1));
            if (f)
                f->binary_op(14, minterm);
            else
                f = minterm;
        }
    }
    f->expand_vars(n);
    return f;
}

// Equation strings: reader, writers and the INIT reader.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "basmmbdd.h"
#include "basmmbddpkg.h"
#include "bdd_test_util.h"
#include "port/port_msg.h"
#include "ut/ut_strobj.h"

using namespace bdd_test;
using ::testing::ExitedWithCode;
using FUNC = std::unique_ptr<MM_BDD_FUNC>;

namespace {

// An independent recursive-descent reader for short texts: the first error
// (text and 1-based position), or none.
struct ORACLE {
    // Held by reference, so the text must outlive the reader and stay unchanged while it is used.
    const std::string& s;
    std::size_t p = 0;
    const char* error = nullptr;
    std::size_t at = 0;

    // Takes a 0-based index and stores it 1-based. The false it returns lets callers report and
    // leave in one statement, and since they leave at once, the first error is the one kept.
    bool fail(const char* e, std::size_t where) {
        error = e;
        at = where + 1;
        return false;
    }
    // Past the end this yields a null character, which matches no token. A text that stops early
    // is therefore reported at its length plus one.
    char cur() const { return p < s.size() ? s[p] : '\0'; }
    // Reads one operand at p and leaves p just behind it. Nesting and each '!' cost a level of
    // recursion, which suits short texts only.
    bool term() {
        char c = cur();
        if (c == '0' || c == '1') {
            ++p;
            return true;
        }
        if (c == '!') {
            ++p;
            return term();
        }
        if (c == '<') {
            // The index is scanned the way strtol reads a number: blanks, an optional sign, then
            // digits. That is why "< 1>" and "<+1>" are valid although blanks are refused
            // elsewhere.
            std::size_t q = p + 1;
            while (q < s.size() && (s[q] == ' ' || s[q] == '\t'))
                ++q;
            std::size_t sign = q;
            if (q < s.size() && (s[q] == '+' || s[q] == '-'))
                ++q;
            std::size_t digits = q;
            while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q])))
                ++q;
            // Errors about the number itself point at the character after '<', so "<>" gives
            // position 2. A missing '>' points at where it was expected, so "<1" gives 3.
            if (q == digits)
                return fail("parse_idx, UT_STR::StrToL failed.\n", p + 1);
            if (q >= s.size() || s[q] != '>')
                return fail("parse_idx, no >\n", q);
            // Without a sign, s[sign] is simply the first digit. "<-0>" passes because its value
            // is zero. Only 18 digits are converted, which keeps stoll from throwing on long
            // input.
            bool negative = s[sign] == '-' && std::stoll("0" + s.substr(digits, 18)) != 0;
            if (negative)
                return fail("parse_ids, idx < 0.\n", p + 1);
            // The length is tested first so that stol sees at most six digits and cannot overflow.
            // 65533 is the largest index accepted.
            if (q - digits > 6 || std::stol(s.substr(digits, q - digits)) > 65533)
                return fail("parse_idx, idx too large.\n", p + 1);
            p = q + 1;
            return true;
        }
        if (c == '(') {
            ++p;
            if (!term())
                return false;
            // Parentheses hold exactly two operands and one operator. In "(<0>*<1>*<2>)" the
            // second '*' stands where ')' is required, hence an error at position 9.
            char op = cur();
            if (op != '*' && op != '+' && op != '@')
                return fail("parse_term, bad op.\n", p);
            ++p;
            if (!term())
                return false;
            if (cur() != ')')
                return fail("parse_term, missing )\n", p);
            ++p;
            return true;
        }
        return fail("parse_term, bad token.\n", p);
    }
    bool read() {
        if (!term())
            return false;
        // One term must use up the whole text; in "<0>)" the rest starts at position 4.
        if (p != s.size())
            return fail("read_from_name, trailing junk.\n", p);
        return true;
    }
};

// The equation texts are full of parentheses, '*' and '+', which the death-test pattern would
// otherwise take as operators.
std::string regex_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// The table has one entry per assignment, 2 to the power of nv, so this is for small variable
// counts only.
TT tt_of(MM_BDD_FUNC* f) {
    TT t;
    t.nv = f->get_num_vars();
    t.bits = truth_table(f->get_top(), t.nv);
    return t;
}

} // namespace

TEST(BddEqn, ReadsValidTexts) {
    struct CASE {
        const char* text;
        unsigned num_vars;
        std::function<bool(std::uint64_t)> value;
    };
    auto b = [](std::uint64_t a, int k) { return bit(a, k); };
    const CASE cases[] = {
        {"0", 0, [](auto) { return false; }},
        {"1", 0, [](auto) { return true; }},
        {"!1", 0, [](auto) { return false; }},
        {"<0>", 1, [&](auto a) { return b(a, 0); }},
        {"!<0>", 1, [&](auto a) { return !b(a, 0); }},
        {"!!<2>", 3, [&](auto a) { return b(a, 2); }},
        {"((<0>*<1>)@!<2>)", 3, [&](auto a) { return (b(a, 0) && b(a, 1)) != !b(a, 2); }},
        {"<12>", 13, [&](auto a) { return b(a, 12); }},
        {"(<0>*<3>)", 4, [&](auto a) { return b(a, 0) && b(a, 3); }},
        {"(<0>+<1>)", 2, [&](auto a) { return b(a, 0) || b(a, 1); }},
        {"<+1>", 2, [&](auto a) { return b(a, 1); }},
        {"< 1>", 2, [&](auto a) { return b(a, 1); }},
        {"<007>", 8, [&](auto a) { return b(a, 7); }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.text);
        FUNC f(MM_BDD_FUNC::read_from_name(c.text));
        // The count is the highest index plus one, even when lower variables do not occur:
        // "(<0>*<3>)" has 4.
        ASSERT_EQ(f->get_num_vars(), c.num_vars);
        if (c.num_vars <= 8) {
            EXPECT_EQ(tt_of(f.get()).bits, TT::make(c.num_vars, c.value).bits);
        } else {
            // Thirteen variables would need 8192 entries, so three assignments stand in: all zero,
            // only x12 set, and all set.
            for (std::uint64_t a : {0ull, 1ull << 12, (1ull << 13) - 1})
                EXPECT_EQ(eval(f->get_top(), a), c.value(a));
        }
        expect_canonical(f.get());
    }
}

TEST(BddEqnDeath, RejectsBadTexts) {
    struct CASE {
        const char* text;
        const char* fatal;
        int position;
    };
    // Positions are 1-based and name the character where reading stopped. In "(<0>*!)" the '!' at
    // 6 still needs an operand and finds ')' at 7.
    const CASE cases[] = {
        {"", "parse_term, bad token.\n", 1},
        {"x", "parse_term, bad token.\n", 1},
        {" <0>", "parse_term, bad token.\n", 1},
        {"(<0>-<1>)", "parse_term, bad op.\n", 5},
        {"(<0> * <1>)", "parse_term, bad op.\n", 5},
        {"(<0>*<1>", "parse_term, missing )\n", 9},
        {"(<0>*<1>*<2>)", "parse_term, missing )\n", 9},
        {"<1", "parse_idx, no >\n", 3},
        {"<>", "parse_idx, UT_STR::StrToL failed.\n", 2},
        {"<-1>", "parse_ids, idx < 0.\n", 2},
        {"<0>)", "read_from_name, trailing junk.\n", 4},
        {"<65534>", "parse_idx, idx too large.\n", 2},
        {"<99999999999999999999>", "parse_idx, idx too large.\n", 2},
        {"(<0>*!)", "parse_term, bad token.\n", 7},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.text);
        // Two messages are expected in this order, the quoted text with its position and then the
        // fatal reason. Source line numbers are matched loosely so that they may move.
        std::string expected = "ERROR: basmmbdd:[0-9]+: Bad equation string \"" +
                               regex_escape(c.text) + "\" at character " +
                               std::to_string(c.position) +
                               "\\.\nFATAL\\(2\\): basmmbdd:[0-9]+: " + regex_escape(c.fatal);
        EXPECT_EXIT(MM_BDD_FUNC::read_from_name(c.text), ExitedWithCode(3), expected);
    }
    // Long texts are cut around the position.
    std::string longer = std::string(300, '(') + "<0>*<1>x";
    EXPECT_EXIT(MM_BDD_FUNC::read_from_name(longer.c_str()), ExitedWithCode(3),
                "Bad equation string \"\\.\\.\\.\\(+<0>\\*<1>x\" at character 308\\.");
    // The x is at 101. The window keeps 60 characters before it and 60 from it onwards, so x is
    // followed by 59 exclamation marks and both ends are cut.
    std::string middle = std::string(100, '!') + "x" + std::string(100, '!');
    EXPECT_EXIT(MM_BDD_FUNC::read_from_name(middle.c_str()), ExitedWithCode(3),
                "Bad equation string \"\\.\\.\\.!{60}x!{59}\\.\\.\\.\" at character 101\\.");
}

TEST(BddEqn, ValidatorFindsTheFirstErrorOfMutatedTexts) {
    std::mt19937 rng(5);
    const std::string alphabet = "01<>!()*+@x-9 ";
    int errors = 0;
    for (int round = 0; round < 20000; ++round) {
        TT t = random_tt(rng, rng() % 4);
        FUNC f(from_tt(t));
        UT_STROBJ text;
        f->write_to_string(&text);
        std::string s = text.get_text();
        // Makes one to three edits. The loop stops once the text is empty, because the position
        // below is taken modulo its size.
        for (int k = rng() % 3; k >= 0 && !s.empty(); --k) {
            std::size_t at = rng() % s.size();
            switch (rng() % 3) {
            case 0:
                s.erase(at, 1);
                break;
            case 1:
                s.insert(at, 1, alphabet[rng() % alphabet.size()]);
                break;
            default:
                s[at] = alphabet[rng() % alphabet.size()];
                break;
            }
        }
        ORACLE oracle{s};
        bool ok = oracle.read();
        bdd_pkg::EQN_ERROR error{nullptr, 0};
        // The validator runs before the reader because the reader ends the process on a bad text;
        // only texts passed by both checkers reach it.
        ASSERT_EQ(bdd_pkg::validate_equation(s.c_str(), &error), ok) << s;
        if (!ok) {
            ++errors;
            ASSERT_STREQ(error.text, oracle.error) << s;
            ASSERT_EQ(error.position, static_cast<std::int32_t>(oracle.at)) << s;
        } else {
            FUNC back(MM_BDD_FUNC::read_from_name(s.c_str()));
            expect_canonical(back.get());
        }
    }
    // Guards the test itself: with too few broken texts the error comparison would prove little.
    EXPECT_GT(errors, 5000);
}

TEST(BddEqn, DeepTextsNeedNoStack) {
    const std::size_t n = 1000000;
    bdd_pkg::EQN_ERROR error{nullptr, 0};
    std::string opens(n, '(');
    EXPECT_FALSE(bdd_pkg::validate_equation(opens.c_str(), &error));
    EXPECT_STREQ(error.text, "parse_term, bad token.\n");
    // All n parentheses are accepted and the missing operand is noticed at the end, at n + 1.
    EXPECT_EQ(error.position, static_cast<std::int32_t>(n + 1));
    std::string nots(n, '!');
    EXPECT_FALSE(bdd_pkg::validate_equation(nots.c_str(), &error));
    EXPECT_EQ(error.position, static_cast<std::int32_t>(n + 1));
    // After the opening run the text goes on 0*0*0. The innermost group has both operands after
    // the second 0 and finds '*' instead of ')', so the depth never gets unwound.
    std::string deep = opens;
    for (std::size_t k = 0; k < n; ++k)
        deep += "0*";
    deep += "1";
    EXPECT_FALSE(bdd_pkg::validate_equation(deep.c_str(), &error));
    EXPECT_STREQ(error.text, "parse_term, missing )\n");

    // A valid deep text is read without recursion too.
    std::string many = std::string(200001, '!') + "<3>";
    FUNC f(MM_BDD_FUNC::read_from_name(many.c_str()));
    EXPECT_EQ(tt_of(f.get()).bits, TT::make(4, [](auto a) { return !bit(a, 3); }).bits);
    std::string chain;
    for (int k = 0; k < 3000; ++k)
        chain += "(";
    chain += "<0>";
    // Each step closes one of the 3000 groups. Every variable from x0 to x4 is added 600 times and
    // cancels out, which leaves the initial x0; the count still stays at 5.
    for (int k = 0; k < 3000; ++k)
        chain += "@<" + std::to_string(k % 5) + ">)";
    FUNC g(MM_BDD_FUNC::read_from_name(chain.c_str()));
    EXPECT_EQ(g->get_num_vars(), 5);
    expect_canonical(g.get());
}

TEST(BddEqn, WrittenTextsReadBack) {
    expect_round_trips(17, 400);
}

TEST(BddEqn, NoDebugLinesWithoutSwitches) {
    // The capture is in place before the first diagram call, so reading, writing and editing are
    // all covered.
    Port_MsgCapture capture;
    expect_round_trips(3, 30);
    FUNC f(MM_BDD_FUNC::read_from_name("((<0>*<1>)+<2>)"));
    f->demote_var(0);
    f->swap_vars(0, 2);
    EXPECT_TRUE(capture.get_texts(Port_MsgLevel::Debug).empty());
}

// A configuration string is kept per function of up to 6 variables and serves
// every later table of it: on seeded random functions (many of them repeats), the
// string of a full decision tree and of its simplified form, in turn, reads back
// as the function, and one function has one string. Past 6 variables nothing is
// kept.
TEST(BddEqn, KeptConfigStringsNameTheirFunctions) {
    std::mt19937 rng(29);
    std::map<std::pair<unsigned, std::vector<bool>>, std::string> strings;
    for (int round = 0; round < 400; ++round) {
        // Ranges from 0 to 7, so both sides of the limit of 6 variables are met.
        const unsigned nv = rng() % 8;
        // The random part spans three variables at most and is then widened. That leaves few
        // distinct functions, so repeats are frequent.
        const TT t = random_tt(rng, nv < 4 ? nv : 2 + rng() % 2).widened(nv);
        FUNC tree(from_tt(t, false));
        FUNC simple(from_tt(t));
        // The order alternates between rounds, so that either form can be the first one written
        // for a function.
        for (MM_BDD_FUNC* f : round % 2 ? std::vector{tree.get(), simple.get()}
                                        : std::vector{simple.get(), tree.get()}) {
            UT_STROBJ config;
            f->write_packer_eqn_string(&config);
            // The reader knows only the <k> notation, so the packer text is translated first.
            FUNC back(MM_BDD_FUNC::read_from_name(packer_to_equation(config.get_text()).c_str()));
            // The text may not name the highest variables, and is_equivalent is false for unequal
            // counts, so the result is widened to nv.
            back->expand_vars(static_cast<unsigned short>(nv));
            ASSERT_TRUE(back->is_equivalent(simple.get())) << config.get_text();
            // emplace keeps the string already stored for the function, so a later, different
            // string fails the comparison.
            const auto [at, first] = strings.emplace(std::pair{nv, t.bits}, config.get_text());
            EXPECT_EQ(at->second, config.get_text());
        }
    }
}

TEST(BddEqn, InitValues) {
    struct CASE {
        const char* init;
        unsigned short n;
        std::function<bool(std::uint64_t)> value;
    };
    // Bit a of the value is the result for assignment a, with x0 as the lowest bit of a. "A" is
    // 1010, set at 1 and 3, which is x0. With n = 2 only four bits count, so "18" acts as "8" and
    // "10" as 0.
    const CASE cases[] = {
        {"8", 2, [](auto a) { return bit(a, 0) && bit(a, 1); }},
        {"A", 2, [](auto a) { return bit(a, 0); }},
        {"5", 2, [](auto a) { return !bit(a, 0); }},
        {"6", 2, [](auto a) { return bit(a, 0) != bit(a, 1); }},
        {"FFFF", 4, [](auto) { return true; }},
        {"0", 3, [](auto) { return false; }},
        {"18", 2, [](auto a) { return bit(a, 0) && bit(a, 1); }}, // high bits masked
        {"10", 2, [](auto) { return false; }},
        {"7", 1, [](auto a) { return !bit(a, 0) || bit(a, 0); }},
        {"0xE8", 3, [](auto a) { return bit(a, 0) + bit(a, 1) + bit(a, 2) >= 2; }},
        {"FFFF0000", 5, [](auto a) { return bit(a, 4); }},
        {"96696996", 5,
         [](auto a) { return (bit(a, 0) + bit(a, 1) + bit(a, 2) + bit(a, 3) + bit(a, 4)) % 2; }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.init);
        FUNC f(MM_BDD_FUNC::read_from_init(c.init, c.n));
        EXPECT_EQ(f->get_num_vars(), c.n);
        EXPECT_EQ(tt_of(f.get()).bits, TT::make(c.n, c.value).bits);
        expect_canonical(f.get());
    }
    // "100000000" is 2 to the power of 32. Extra high bits are masked only while the value fits in
    // 32 bits; beyond that it is refused.
    for (const char* bad : {"zz", "", "100000000", "-1"})
        EXPECT_EXIT(MM_BDD_FUNC::read_from_init(bad, 3), ExitedWithCode(3),
                    "read_from_init, bad INIT value\\.");
    // Five variables take 32 bits, the most one value can hold.
    for (unsigned short n : {0, 6})
        EXPECT_EXIT(MM_BDD_FUNC::read_from_init("1", n), ExitedWithCode(3),
                    "read_from_init not supporting < 1 or > 5 function size\\.");
}

TEST(BddEqn, LongParityChainReadsAndWritesBack) {
    // Each step sinks the new variable under a two-node-per-level graph.
    std::string chain(299, '(');
    chain += "<0>";
    for (int k = 1; k < 300; ++k)
        chain += "@<" + std::to_string(k) + ">)";
    FUNC f(MM_BDD_FUNC::read_from_name(chain.c_str()));
    // A parity graph needs two nodes per level, for even and odd so far, but one at the root: 599
    // nodes plus the two constants make 601. A truth table over 300 variables is out of reach, so
    // size and equivalence are checked.
    EXPECT_EQ(reachable(f->get_top()).size(), 2u * 300 - 1 + 2);
    expect_canonical(f.get());
    UT_STROBJ text;
    f->write_to_string(&text);
    FUNC back(MM_BDD_FUNC::read_from_name(text.get_text()));
    EXPECT_TRUE(back->is_equivalent(f.get()));
}

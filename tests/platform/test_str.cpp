/*
 * Checks the string, environment and path helpers, largely with tables of inputs and expected
 * results that include null pointers, empty texts and limits of range or length. A null text is an
 * input like the others: it has a place in the order, converts to nothing and matches no pattern.
 * Other tests overwrite a source text or build thousands of pooled ones to show that earlier
 * results stay as they were.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "port/port_env.h"
#include "port/port_string.h"
#include "ut/ut_path.h"
#include "ut/ut_str.h"
#include "ut/vorform.h"

namespace {

// Comparisons are checked only for the sign of their result, so it is reduced to -1, 0 or 1: 32
// gives 1 - 0 = 1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

TEST(UtStr, ComparisonsAreNullSafeAndOrdered) {
    struct Case {
        const char* a;
        const char* b;
        int exact;
        int folded;
    };
    // Null sorts before the empty text. Bytes compare as unsigned, so "\xe9" (233) follows "z"
    // (122), though it is negative where char is signed. "Abd" comes before "abc" exactly, as 'A'
    // is 65 and 'a' is 97, but after it when case is folded, as 'd' follows 'c'.
    const Case cases[] = {
        {nullptr, nullptr, 0, 0}, {nullptr, "", -1, -1}, {"", nullptr, 1, 1},
        {"a", "b", -1, -1},       {"abc", "abc", 0, 0},  {"abc", "ABC", 1, 0},
        {"a", "ab", -1, -1},      {"z", "\xe9", -1, -1}, {"Abd", "abc", -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
        EXPECT_EQ(sign(UT_STR::Compare(c.a, c.b)), c.exact);
        EXPECT_EQ(sign(UT_STR::ICompare(c.a, c.b)), c.folded);
    }
    // The first 15 characters, up to the second underscore, agree; the 16th is 'a' against 'b'.
    EXPECT_EQ(UT_STR::NCompare("physical_group_a", "physical_group_b", 15), 0);
    EXPECT_LT(UT_STR::NCompare("physical_group_a", "physical_group_b", 16), 0);
    EXPECT_EQ(UT_STR::NCompare("ab", "ab", 10), 0);
    EXPECT_EQ(UT_STR::INCompare("dff", "D", 1), 0);
    EXPECT_NE(UT_STR::INCompare("ibuf", "OBUF", 4), 0);
    EXPECT_LT(UT_STR::NCompare(nullptr, "x", 0), 0);
}

TEST(UtStr, WholeWordStrToLTakesOnlyDecimal32BitWords) {
    struct Case {
        const char* text;
        bool ok;
        long value;
    };
    // The 32-bit range holds for long too, even where long is wider, and the whole text must be a
    // number: blanks, a lone sign or a trailing letter fail.
    const Case cases[] = {
        {"0", true, 0},
        {"-5", true, -5},
        {"+7", true, 7},
        {"2147483647", true, 2147483647L},
        {"-2147483648", true, -2147483648L},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
        {"12a", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"0x10", false, 0},
        {nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // The start value 42 shows that a failed conversion leaves the target alone.
        long value = 42;
        std::int32_t narrow = 42;
        EXPECT_EQ(UT_STR::StrToL(c.text, value), c.ok);
        EXPECT_EQ(UT_STR::StrToL(c.text, narrow), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 42);
        EXPECT_EQ(narrow, c.ok ? c.value : 42);
    }
}

TEST(UtStr, ConvertersWithEndPointer) {
    char* end = nullptr;
    const char* text = "12abc";
    EXPECT_EQ(UT_STR::StrToL(text, &end, 10), 12);
    EXPECT_EQ(end, text + 2);
    EXPECT_EQ(UT_STR::StrToL("-5", nullptr, 10), -5);
    EXPECT_EQ(UT_STR::StrToL(nullptr, &end, 10), 0);
    // The pointer still held the first call's result, so the null must come from the call just
    // made.
    EXPECT_EQ(end, nullptr);
    text = "1.5ns";
    EXPECT_DOUBLE_EQ(UT_STR::StrToD(text, &end), 1.5);
    EXPECT_EQ(end, text + 3);
    unsigned int init = 0;
    EXPECT_EQ(UT_STR::SScanf("fF", "%x", &init), 1);
    EXPECT_EQ(init, 0xFFu);
    EXPECT_EQ(UT_STR::SScanf("zz", "%x", &init), 0);
}

TEST(UtStr, MatchWildcards) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // A pattern must cover the whole text, so "ab" does not match "abc". For "abcbd" and "a*bd"
    // the star cannot stop at the first 'b', which a 'c' follows; it has to take "bc" before "bd"
    // fits.
    const Case cases[] = {
        {"abc", "abc", true},  {"abc", "a*", true},      {"abc", "*c", true},
        {"abc", "a?c", true},  {"abc", "*", true},       {"", "*", true},
        {"", "", true},        {"abc", "", false},       {"abc", "ab", false},
        {"ab", "abc", false},  {"aXbYc", "a*b*c", true}, {"abcbd", "a*bd", true},
        {"abc", "*d", false},  {"ABC", "abc", false},    {"a?", "a?", true},
        {"ab", "a**b", true},  {"ab", "?", false},       {nullptr, "*", false},
        {"a", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " ~ " +
                     (c.pattern ? c.pattern : "(null)"));
        EXPECT_EQ(UT_STR::Match(c.text, c.pattern), c.match);
    }
    // Many stars over a long text must not backtrack exponentially.
    std::string text(20000, 'a');
    EXPECT_FALSE(UT_STR::Match(text.c_str(), "*a*a*a*a*b"));
    EXPECT_TRUE(UT_STR::Match(text.c_str(), "*a*a*a*a"));
}

TEST(UtStr, DupLenFindAndCharacterTests) {
    char* copy = UT_STR::Dup("frag");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "frag");
    // The duplicate comes from new[] and belongs to the caller.
    delete[] copy;
    EXPECT_EQ(UT_STR::Dup(nullptr), nullptr);
    EXPECT_EQ(UT_STR::Len(nullptr), 0u);
    EXPECT_EQ(UT_STR::Len("abc"), 3u);
    const char* lock = "FAST_X";
    EXPECT_EQ(UT_STR::FindString(lock, "FAST"), lock);
    EXPECT_EQ(UT_STR::FindString(lock, "X"), lock + 5);
    EXPECT_EQ(UT_STR::FindString(lock, "SLOW"), nullptr);
    EXPECT_EQ(UT_STR::FindString(nullptr, "a"), nullptr);
    EXPECT_TRUE(UT_STR::ContainsChar("a.b", '.'));
    EXPECT_FALSE(UT_STR::ContainsChar("ab", '.'));
    // The terminator does not count as contained, although strchr would find it.
    EXPECT_FALSE(UT_STR::ContainsChar("ab", '\0'));
    EXPECT_FALSE(UT_STR::ContainsChar(nullptr, 'a'));
    for (char c : std::string(" \t\n\r\f\v"))
        EXPECT_TRUE(UT_STR::IsSpace(c));
    EXPECT_FALSE(UT_STR::IsSpace('x'));
    EXPECT_FALSE(UT_STR::IsSpace('\0'));
    // Where char is signed this byte is negative, a value std::isspace must not be given directly.
    EXPECT_FALSE(UT_STR::IsSpace('\xa0'));
}

TEST(Vorform, PooledTextsStayValidAndAreSharedPerText) {
    std::vector<const char*> kept;
    // The texts are all made before the first one is read back, so a small set of reused buffers
    // would fail.
    for (int i = 0; i < 2000; ++i)
        kept.push_back(vorform("I%d", i));
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(std::string(kept[static_cast<std::size_t>(i)]), "I" + std::to_string(i));
    EXPECT_EQ(vorform("I%d", 7), kept[7]);
    EXPECT_STREQ(vorform("%s '%s'", "FMAP", "NO_LUTMAP"), "FMAP 'NO_LUTMAP'");
    EXPECT_STREQ(vorform("%s", ""), "");
}

TEST(PortEnv, UnsetIsNullAndEmptyCountsAsSet) {
    ::unsetenv("KOR_TEST_ENV_PROBE");
    EXPECT_EQ(Port_Env::GetEnv("KOR_TEST_ENV_PROBE"), nullptr);
    ::setenv("KOR_TEST_ENV_PROBE", "", 1);
    ASSERT_NE(Port_Env::GetEnv("KOR_TEST_ENV_PROBE"), nullptr);
    EXPECT_STREQ(Port_Env::GetEnv("KOR_TEST_ENV_PROBE"), "");
    EXPECT_EQ(Port_Env::GetEnv(nullptr), nullptr);
}

TEST(PortString, OwnsACountedCopy) {
    std::string source = "net_1";
    Port_String name(source.c_str());
    source[0] = 'X';
    EXPECT_STREQ(name.get_text(), "net_1");
    EXPECT_EQ(name.get_length(), 5u);
    Port_String copy = name;
    name.set_text("other");
    EXPECT_STREQ(copy.get_text(), "net_1");
    EXPECT_EQ(Port_String(nullptr).get_length(), 0u);
    // With a length given, the zero byte counts as a character.
    EXPECT_EQ(Port_String("a\0b", 3).get_length(), 3u);
}

// Only the last component loses its extension; a leading dot is no extension.
TEST(UtPath, GetRootRemovesTheLastComponentsExtension) {
    const std::string long_name(3000, 'w');
    // "name." loses its dot although nothing follows it, and of two dots only the last one cuts:
    // "old.a.b" gives "old.a".
    const std::pair<const char*, std::string> cases[] = {
        {nullptr, ""},
        {"", ""},
        {"dir/old.wcd", "dir/old"},
        {"old.a.b", "old.a"},
        {"dir.v2/old", "dir.v2/old"},
        {".hidden", ".hidden"},
        {"dir/.hidden", "dir/.hidden"},
        {"dir/.hidden.wcd", "dir/.hidden"},
        {"name.", "name"},
        {"/", "/"},
        {"./x", "./x"},
    };
    for (const auto& [path, root] : cases) {
        SCOPED_TRACE(path ? path : "(null)");
        EXPECT_EQ(UT_PATH::GetRoot(path), root);
    }
    EXPECT_EQ(UT_PATH::GetRoot((long_name + ".wcd").c_str()), long_name);
    // All seven characters are seen: the extension is ".wcd" and the root keeps the zero byte.
    EXPECT_EQ(UT_PATH::GetRoot(std::string_view("a\0b.wcd", 7)), std::string("a\0b", 3));
}

/*
 * String helpers that mostly wrap the C library and give null text a defined result. The four
 * comparisons share one routine, which settles nulls before reading characters. The strict number
 * parsers accept only a complete decimal number in 32-bit range, while the overloads with an end
 * pointer keep strtol and strtod behaviour.
 */
#include "ut/ut_str.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Folds ASCII letters only, whatever the locale; other bytes become non-negative, so they order as
// in strcmp.
int lower(char c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : static_cast<unsigned char>(c);
}

int sign(int d) {
    return (d > 0) - (d < 0);
}

// Null is ordered before any text; two nulls are equal.
bool null_order(const char* a, const char* b, int& result) {
    if (a && b)
        return false;
    result = a ? 1 : (b ? -1 : 0);
    return true;
}

constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

// Nulls are ordered even when n is 0. Folding to lower case affects order as well as equality: "Z"
// sorts before "_" with case kept, but after it when folded.
int compare_n(const char* a, const char* b, std::size_t n, bool fold) {
    int result;
    if (null_order(a, b, result))
        return result;
    // The C library compares bytes as unsigned char too, and faster.
    if (!fold)
        return sign(n == kWhole ? std::strcmp(a, b) : std::strncmp(a, b, n));
    for (std::size_t i = 0; i < n; ++i) {
        int ca = lower(a[i]);
        int cb = lower(b[i]);
        // Equal characters that are both 0 end the loop here with result 0, so the unlimited n
        // never runs past the text.
        if (ca != cb || ca == 0)
            return sign(ca - cb);
    }
    return 0;
}

} // namespace

int UT_STR::Compare(const char* a, const char* b) {
    return compare_n(a, b, kWhole, false);
}

int UT_STR::ICompare(const char* a, const char* b) {
    return compare_n(a, b, kWhole, true);
}

int UT_STR::NCompare(const char* a, const char* b, std::size_t n) {
    return compare_n(a, b, n, false);
}

int UT_STR::INCompare(const char* a, const char* b, std::size_t n) {
    return compare_n(a, b, n, true);
}

// The copy comes from new[], so the caller must release it with delete[].
char* UT_STR::Dup(const char* text) {
    if (!text)
        return nullptr;
    std::size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

std::size_t UT_STR::Len(const char* text) {
    return text ? std::strlen(text) : 0;
}

const char* UT_STR::FindString(const char* text, const char* sub) {
    return (text && sub) ? std::strstr(text, sub) : nullptr;
}

bool UT_STR::ContainsChar(const char* text, char c) {
    // strchr would find the terminator for '\0', hence the separate test.
    return text && c != '\0' && std::strchr(text, c) != nullptr;
}

bool UT_STR::IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

long UT_STR::StrToL(const char* text, char** end, int base) {
    if (!text) {
        if (end)
            *end = nullptr;
        return 0;
    }
    return std::strtol(text, end, base);
}

double UT_STR::StrToD(const char* text, char** end) {
    if (!text) {
        if (end)
            *end = nullptr;
        return 0.0;
    }
    return std::strtod(text, end);
}

// On failure value is left untouched. Blanks, a lone sign and trailing characters are all refused.
bool UT_STR::StrToL(const char* text, long& value) {
    if (!text)
        return false;
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p == '\0')
        return false;
    // One past the largest magnitude still tells overflow from the limit.
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long magnitude = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        magnitude = magnitude * 10 + (*p - '0');
        // Checking after every digit keeps magnitude far below the long long limit, however long
        // the text is.
        if (magnitude > limit)
            return false;
    }
    value = static_cast<long>(negative ? -magnitude : magnitude);
    return true;
}

bool UT_STR::StrToL(const char* text, std::int32_t& value) {
    long wide;
    if (!StrToL(text, wide))
        return false;
    // The cast loses nothing, because the long overload already limits its result to the 32-bit
    // range.
    value = static_cast<std::int32_t>(wide);
    return true;
}

int UT_STR::SScanf(const char* text, const char* fmt, ...) {
    if (!text || !fmt)
        return EOF;
    va_list args;
    va_start(args, fmt);
    int n = std::vsscanf(text, fmt, args);
    va_end(args);
    return n;
}

bool UT_STR::Match(const char* text, const char* pattern) {
    if (!text || !pattern)
        return false;
    // Greedy walk that backtracks only to the last '*': linear space, no recursion.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == '?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (star) {
            // Lets the last star absorb one more character and retries. For "abcbd" against
            // "a*bd", the first "b" fails at "c", the star then takes "bc", and "bd" matches.
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "ab" fits "ab**"; any other leftover pattern character
    // fails.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

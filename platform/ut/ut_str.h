// String functions. Every function takes null texts: a null text is ordered
// before any other text, two nulls are equal, and a null has length 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/port_msg.h"

class UT_STR {
public:
    // Orderings: negative, 0 or positive; "I" forms ignore ASCII case, "N" forms
    // compare at most n characters.
    static int Compare(const char* a, const char* b);
    static int ICompare(const char* a, const char* b);
    static int NCompare(const char* a, const char* b, std::size_t n);
    static int INCompare(const char* a, const char* b, std::size_t n);

    // A copy made with new[], released by the caller with delete[]; null for null.
    static char* Dup(const char* text);
    static std::size_t Len(const char* text);
    // The first occurrence of sub in text, or null.
    static const char* FindString(const char* text, const char* sub);
    static bool ContainsChar(const char* text, char c);
    static bool IsSpace(char c);

    // As strtol and strtod; a null text converts nothing and gives 0.
    static long StrToL(const char* text, char** end, int base);
    static double StrToD(const char* text, char** end);
    // True only for a whole decimal word (optional sign, digits, nothing else)
    // within the signed 32-bit range; value is left unchanged otherwise.
    static bool StrToL(const char* text, long& value);
    static bool StrToL(const char* text, std::int32_t& value);
    static int SScanf(const char* text, const char* fmt, ...) PORT_SCANF(2, 3);

    // Wildcard match of the whole text: '*' matches any run of characters
    // (also none), '?' any one character; case-sensitive.
    static bool Match(const char* text, const char* pattern);
};

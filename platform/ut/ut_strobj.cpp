/*
 * Appends to a std::string; a null text adds nothing.
 */
#include "ut/ut_strobj.h"

void UT_STROBJ::append(const char* text) {
    if (text)
        text_ += text;
}

void UT_STROBJ::append(char c) {
    text_ += c;
}

/*
 * Splits a command line into switches, each holding its own argument strings, and looks them up by
 * exact name and occurrence. Each word is classified once, at parse time; arguments stay text
 * until a numeric read converts them.
 */
#include "ut/ut_cmdargs.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

short UT_CMDSWINFO::getargnum(int i) const {
    const char* text = getargtxt(i);
    // strtol would skip leading blanks, so they are refused first; "12x" and "40000" also give 0,
    // which a caller cannot tell from a real "0".
    if (!text || !*text || std::isspace(static_cast<unsigned char>(*text)))
        return 0;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < SHRT_MIN || value > SHRT_MAX)
        return 0;
    return static_cast<short>(value);
}

const char* UT_CMDSWINFO::getargtxt(int i) const {
    if (i < 0 || i >= get_argcount())
        return nullptr;
    return args_[static_cast<size_t>(i)].c_str();
}

UT_CMDARGS::UT_CMDARGS(int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) {
        if (is_switch(argv[i]))
            add_switch(argv[i]);
        else
            add_arg(argv[i]);
    }
}

bool UT_CMDARGS::is_switch(const char* word) {
    // Requiring a letter lets "-5" pass as an argument.
    return word && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word[1]));
}

void UT_CMDARGS::add_switch(const char* name) {
    switches_.emplace_back(name);
}

void UT_CMDARGS::add_arg(const char* text) {
    if (!switches_.empty())
        switches_.back().add_arg(text);
}

const UT_CMDSWINFO* UT_CMDARGS::getsw(const char* name, int occurrence) const {
    if (!name)
        return nullptr;
    for (const UT_CMDSWINFO& sw : switches_) {
        // The count drops only on a name match, so occurrence 1 skips the first match and returns
        // the second.
        if (std::strcmp(sw.get_name(), name) == 0 && occurrence-- == 0)
            return &sw;
    }
    return nullptr;
}

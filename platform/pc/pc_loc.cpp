#include "pc/pc_loc.h"

namespace {

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_word(char c) {
    return is_letter(c) || is_digit(c) || c == '_';
}

// Skips a run of word characters; false when there is none.
bool skip_word(const char*& p) {
    const char* start = p;
    while (is_word(*p))
        ++p;
    return p != start;
}

// Skips an optional minus and at least one digit.
bool skip_int(const char*& p) {
    if (*p == '-')
        ++p;
    const char* start = p;
    while (is_digit(*p))
        ++p;
    return p != start;
}

// An optional "." and a word closes the text; answers whether the text ends well
// and whether the extension is there.
bool skip_extension(const char*& p, bool& present) {
    present = *p == '.';
    if (present && !skip_word(++p))
        return false;
    return *p == '\0';
}

} // namespace

int PC_RLOC::ext_type_ = 0;

bool PC_LOC::is_valid(const char* text) {
    if (!text || !is_letter(*text))
        return false;
    const char* p = text;
    bool digit = false;
    for (; is_word(*p); ++p)
        digit = digit || is_digit(*p);
    bool suffix;
    return digit && skip_extension(p, suffix);
}

PC_RLOC* PC_RLOC::createRloc(const char* text) {
    if (!text)
        return nullptr;
    const char* p = text;
    bool extension;
    if (*p++ != 'R' || !skip_int(p) || *p++ != 'C' || !skip_int(p) || !skip_extension(p, extension))
        return nullptr;
    return new PC_RLOC(text, extension);
}

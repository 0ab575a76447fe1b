// UT_STROBJ: a growable text that writers append to; the text is read back whole.
#pragma once

#include <cstdint>
#include <string>

class UT_STROBJ {
public:
    UT_STROBJ() = default;

    void append(const char* text);
    void append(char c);

    // The text appended so far (empty, never null, for a new object).
    const char* get_text() const { return text_.c_str(); }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

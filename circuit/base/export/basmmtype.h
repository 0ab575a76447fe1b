// Interned texts: every distinct text is stored once for the life of the
// process, so two interned texts are equal exactly when they are one pointer.
#pragma once

class MM_TYPE_CACHE {
public:
    MM_TYPE_CACHE() = delete;

    // The interned copy of text, made on the first request; null for null.
    static const char* find_create_type(const char* text);
    // The interned copy when text was interned before, else null; never creates.
    static const char* find_type(const char* text);
};

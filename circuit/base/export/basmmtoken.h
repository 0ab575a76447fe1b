// Token reader and writer of the circuit text dump and of the library's rule
// and delay texts: blank-separated tokens, "//" comments in files.
#pragma once

#include <cstdint>
#include <string>

#include "ut/ut_stream.h"

class UT_STROBJ;

class MM_TOKEN_STREAM : public UT_STREAM {
public:
    // Unbound stream of the given access; the caller binds a file to it.
    explicit MM_TOKEN_STREAM(UT_STREAM::Access access);
    // Writes to standard output.
    MM_TOKEN_STREAM();
    // Reads tokens from the text, which must outlive the stream.
    explicit MM_TOKEN_STREAM(const char* text);
    // Appends everything written to the string object, which must outlive the stream.
    explicit MM_TOKEN_STREAM(UT_STROBJ* out);

    void fill_tokbuf();
    const char* peek_token();
    signed char peek_is_match(const char* text);
    void shift_token() { tokbuf_.clear(); }
    void match_token(const char* text);
    signed char may_match_token(const char* text);
    std::int32_t get_long();
    // get_long for a 16-bit field: a value outside 0..65535 is fatal, naming the field.
    unsigned short get_ushort(const char* field);

    void write_token(const char* text);
    void write_long(std::int32_t value);
    void write_newline();
    void write_indent(std::int32_t count);
    void write_comment_open();

private:
    void fetch_from_text();
    void fetch_from_stream();
    void emit(const char* text);
    // The pending token as a 32-bit number, left pending; fatal when it is none.
    long parse_long();

    // The pending token; empty when none is pending. Reused, so that reading
    // allocates nothing once it has grown to the longest token.
    std::string tokbuf_;
    const char* text_ = nullptr;
    UT_STROBJ* out_ = nullptr;
};

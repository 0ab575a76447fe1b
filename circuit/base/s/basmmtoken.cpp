// Tokens of the circuit text dump and of the library texts.
#include "basmmtoken.h"

#include <climits>
#include <cstdio>

#include "port/port_msg.h"
#include "ut/ut_str.h"
#include "ut/ut_strobj.h"

static const char KOR_UNIT[] = "basmmtoken";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmtoken_msg_init;
static UT_StreamInit basmmtoken_stream_init;

namespace {
constexpr std::size_t stream_buffer_size = 4096;
// Comment lines are discarded through a small buffer; the stream drops the
// rest of a line that does not fit, so a line of any length is skipped whole.
constexpr std::size_t comment_chunk = 256;
} // namespace

MM_TOKEN_STREAM::MM_TOKEN_STREAM(UT_STREAM::Access access)
    : UT_STREAM(access, stream_buffer_size) {}

MM_TOKEN_STREAM::MM_TOKEN_STREAM() : UT_STREAM(1, UT_STREAM::Access(2), stream_buffer_size) {}

// A text is read in place: the stream's own buffer is never used.
MM_TOKEN_STREAM::MM_TOKEN_STREAM(const char* text)
    : UT_STREAM(UT_STREAM::Access(1), 1), text_(text) {}

MM_TOKEN_STREAM::MM_TOKEN_STREAM(UT_STROBJ* out)
    : UT_STREAM(1, UT_STREAM::Access(2), stream_buffer_size), out_(out) {}

void MM_TOKEN_STREAM::fetch_from_text() {
    while (*text_ && UT_STR::IsSpace(*text_))
        ++text_;
    const char* start = text_;
    while (*text_ && !UT_STR::IsSpace(*text_))
        ++text_;
    tokbuf_.assign(start, text_ - start);
}

void MM_TOKEN_STREAM::fetch_from_stream() {
    char skipped[comment_chunk];
    while (readtoken(tokbuf_) && tokbuf_.starts_with("//"))
        readline(skipped, sizeof skipped);
    if (tokbuf_.starts_with("//"))
        tokbuf_.clear();
    // Every reader takes a token as a C text: a NUL would silently cut it.
    if (tokbuf_.find('\0') != std::string::npos)
        KOR_MSG->issueFatal(2, "token holds a NUL character.\n");
}

void MM_TOKEN_STREAM::fill_tokbuf() {
    if (!tokbuf_.empty())
        return;
    if (text_)
        fetch_from_text();
    else
        fetch_from_stream();
}

const char* MM_TOKEN_STREAM::peek_token() {
    fill_tokbuf();
    if (tokbuf_.empty())
        KOR_MSG->issueFatal(2, "found EOF while peeking at next token.\n");
    return tokbuf_.c_str();
}

signed char MM_TOKEN_STREAM::peek_is_match(const char* text) {
    return UT_STR::Compare(peek_token(), text) == 0;
}

void MM_TOKEN_STREAM::match_token(const char* text) {
    fill_tokbuf();
    if (tokbuf_.empty())
        KOR_MSG->issueFatal(2, "expecting %s token, found EOF.\n", text);
    if (UT_STR::Compare(tokbuf_.c_str(), text) != 0)
        KOR_MSG->issueFatal(2, "expecting %s token, found %s.\n", text, tokbuf_.c_str());
    shift_token();
}

signed char MM_TOKEN_STREAM::may_match_token(const char* text) {
    if (!peek_is_match(text))
        return 0;
    shift_token();
    return 1;
}

long MM_TOKEN_STREAM::parse_long() {
    const char* token = peek_token();
    char* end = nullptr;
    long value = UT_STR::StrToL(token, &end, 10);
    // A value outside 32 bits would be wrapped; refuse it like a non-number.
    if ((end == token && value == 0) || value < INT32_MIN || value > INT32_MAX)
        KOR_MSG->issueFatal(2, "expecting long token, found %s.\n", token);
    return value;
}

std::int32_t MM_TOKEN_STREAM::get_long() {
    long value = parse_long();
    shift_token();
    return static_cast<std::int32_t>(value);
}

unsigned short MM_TOKEN_STREAM::get_ushort(const char* field) {
    long value = parse_long();
    if (value < 0 || value > USHRT_MAX)
        KOR_MSG->issueFatal(2, "expecting %s in 0..65535, found %s.\n", field, tokbuf_.c_str());
    shift_token();
    return static_cast<unsigned short>(value);
}

void MM_TOKEN_STREAM::emit(const char* text) {
    if (out_)
        out_->append(text);
    else
        *this << text;
}

void MM_TOKEN_STREAM::write_token(const char* text) {
    emit(text);
    emit(" ");
}

void MM_TOKEN_STREAM::write_long(std::int32_t value) {
    // Formatted locally: dumps write many distinct numbers, and the shared
    // formatting pool keeps every text it ever made.
    char text[16];
    std::snprintf(text, sizeof text, "%d ", value);
    emit(text);
}

void MM_TOKEN_STREAM::write_newline() {
    emit("\n");
}

void MM_TOKEN_STREAM::write_indent(std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        emit("    ");
}

void MM_TOKEN_STREAM::write_comment_open() {
    emit("// ");
}

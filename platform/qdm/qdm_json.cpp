/*
 * Checks a JSON text once and afterwards reads values straight from it by offset. check walks the
 * whole text, sets root_ and fills large_ with the ends of long containers; the readers rely on
 * both and make few tests of their own, so check must succeed first. A caller starts at root, asks
 * for the kind of a value and goes down with get_members or first_item and next_item, all of which
 * use skip to step over values. Offsets and undecoded strings refer to the original text, so it
 * must stay unchanged while they are in use.
 */
#include "qdm/qdm_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Containers at least this long are found by their noted end instead of a scan:
// reading an object's members then never walks a large member twice.
constexpr std::size_t large_container = 256;

// A plain range test does not depend on the locale and accepts negative char values, which
// std::isdigit does not.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits at s, or -1.
long hex4(const char* s) {
    long value = 0;
    // The NUL at the end of the text is no hex digit, so the loop stops there and never reads past
    // it. For example, "00e9" gives 233.
    for (int i = 0; i < 4; ++i) {
        int digit = hex_value(s[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool in_range(unsigned char c, unsigned char lo, unsigned char hi) {
    return c >= lo && c <= hi;
}

// The length of the valid UTF-8 sequence of more than one byte at s, or 0.
int utf8_length(const unsigned char* s) {
    // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF match no branch and give 0. Each && stops at the
    // first bad byte, so a sequence cut off by the final NUL is not read beyond it.
    unsigned char c = s[0];
    if (in_range(c, 0xC2, 0xDF))
        return in_range(s[1], 0x80, 0xBF) ? 2 : 0;
    if (in_range(c, 0xE0, 0xEF)) {
        // After 0xE0 a second byte below 0xA0 would be an overlong form of a shorter sequence.
        // After 0xED one above 0x9F would encode a surrogate, D800 to DFFF.
        unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        return in_range(s[1], lo, hi) && in_range(s[2], 0x80, 0xBF) ? 3 : 0;
    }
    if (in_range(c, 0xF0, 0xF4)) {
        // 0xF0 needs at least 0x90 to reach U+10000, and 0xF4 at most 0x8F to stay within
        // U+10FFFF.
        unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        return in_range(s[1], lo, hi) && in_range(s[2], 0x80, 0xBF) && in_range(s[3], 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

// Each branch puts the top bits in the lead byte and six bits in each byte after it. For example,
// 0x20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string* out, unsigned long cp) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (cp >> 18));
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

const Qdm_Json::Member* Qdm_Json::Members::find(std::string_view key) const {
    // Duplicate keys are all kept in items_, and the scan returns the earliest of them.
    for (const Member& member : items_)
        if (member.key == key)
            return &member;
    return nullptr;
}

std::size_t Qdm_Json::skip_ws(std::size_t pos) const {
    const char* s = text_.data();
    // The closing NUL is not white space, so the loop needs no length test.
    while (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\t' || s[pos] == '\r')
        ++pos;
    return pos;
}

bool Qdm_Json::check_string(std::size_t* at) const {
    const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
    // at points to the opening quote and is moved past the closing one only on success. After a
    // failure it still names the start of the string, which check then reports as the fault.
    std::size_t pos = *at + 1;
    for (;;) {
        unsigned char c = s[pos];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++pos;
        } else if (c == '"') {
            *at = pos + 1;
            return true;
        } else if (c == '\\') {
            switch (s[pos + 1]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                pos += 2;
                break;
            case 'u': {
                long cp = hex4(text_.data() + pos + 2);
                // The step covers the backslash, the u and four digits. If the digits were bad it
                // may pass the end of the text, but cp is then -1 and the function returns before
                // reading there.
                pos += 6;
                // A high surrogate must be followed at once by an escaped low one, and a low one
                // on its own is refused. get_string depends on this when it joins pairs without
                // testing them.
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (s[pos] != '\\' || s[pos + 1] != 'u')
                        return false;
                    long low = hex4(text_.data() + pos + 2);
                    if (low < 0xDC00 || low > 0xDFFF)
                        return false;
                    pos += 6;
                } else if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) {
                    return false;
                }
                break;
            }
            default:
                return false;
            }
        } else if (c >= 0x80) {
            int n = utf8_length(s + pos);
            if (n == 0)
                return false;
            pos += static_cast<std::size_t>(n);
        } else {
            return false; // a control character, or the end of the text
        }
    }
}

bool Qdm_Json::check_number(std::size_t* at) const {
    const char* s = text_.data();
    const std::size_t start = *at;
    std::size_t pos = start;
    if (s[pos] == '-')
        ++pos;
    // A leading zero stands alone: for "01" the number ends after the 0, and check then fails on
    // the 1.
    if (s[pos] == '0')
        ++pos;
    else if (s[pos] >= '1' && s[pos] <= '9')
        while (is_digit(s[pos]))
            ++pos;
    else
        return false;
    // A number that is read as a float must be finite, as the JSON library wants.
    bool may_overflow = pos - start >= 20;
    if (s[pos] == '.') {
        may_overflow = true;
        // At least one digit must follow the point, so "1." is refused.
        if (!is_digit(s[++pos]))
            return false;
        while (is_digit(s[pos]))
            ++pos;
    }
    if (s[pos] == 'e' || s[pos] == 'E') {
        may_overflow = true;
        // With a sign, pos moves onto it here, and the next increment steps to the first exponent
        // digit in both cases.
        if (s[pos + 1] == '+' || s[pos + 1] == '-')
            ++pos;
        if (!is_digit(s[++pos]))
            return false;
        while (is_digit(s[pos]))
            ++pos;
    }
    *at = pos;
    if (!may_overflow)
        return true;
    // An integer of up to 19 characters fits in 64 bits, so only longer ones, fractions and
    // exponents are worth reading here. For example, 1e999 becomes infinite and is refused; at has
    // already moved, so that fault is reported at the end of the number.
    Number number = get_number(start);
    return number.kind != Float || std::isfinite(number.f);
}

bool Qdm_Json::check(std::size_t* fault) {
    const char* s = text_.data();
    std::size_t pos = 0;
    large_.clear();
    // Nesting is tracked in this vector rather than by recursion, so deep input uses heap memory
    // and not the call stack. The character at the last entry tells whether an object or an array
    // is open.
    std::vector<std::size_t> open; // where each open container starts
    // A leading 0xEF is accepted only as part of a complete UTF-8 byte order mark, which is then
    // skipped.
    if (static_cast<unsigned char>(s[0]) == 0xEF) {
        if (text_.compare(0, 3, "\xEF\xBB\xBF") != 0) {
            *fault = 0;
            return false;
        }
        pos = 3;
    }
    root_ = pos = skip_ws(pos);
    // Only the word itself is compared; in "truex" the x is caught by the code at the after label.
    auto literal = [&](const char* word) {
        std::size_t n = std::strlen(word);
        if (text_.compare(pos, n, word) != 0)
            return false;
        pos += n;
        return true;
    };
value:
    switch (s[pos]) {
    case '{':
        open.push_back(pos);
        pos = skip_ws(pos + 1);
        // An empty container is closed only here, directly after its opening bracket. After a
        // comma control goes to key or value instead, so "[1,]" and a trailing comma in an object
        // are refused.
        if (s[pos] == '}')
            goto close;
        goto key;
    case '[':
        open.push_back(pos);
        pos = skip_ws(pos + 1);
        if (s[pos] == ']')
            goto close;
        goto value;
    case '"':
        if (!check_string(&pos))
            goto bad;
        goto after;
    case 't':
        if (!literal("true"))
            goto bad;
        goto after;
    case 'f':
        if (!literal("false"))
            goto bad;
        goto after;
    case 'n':
        if (!literal("null"))
            goto bad;
        goto after;
    default:
        if (!check_number(&pos))
            goto bad;
        goto after;
    }
key:
    if (s[pos] != '"' || !check_string(&pos))
        goto bad;
    pos = skip_ws(pos);
    if (s[pos] != ':')
        goto bad;
    pos = skip_ws(pos + 1);
    goto value;
close : {
    std::size_t start = open.back();
    open.pop_back();
    ++pos;
    // The length counts both brackets. Inner containers close before outer ones, so the spans are
    // added out of start order.
    if (pos - start >= large_container)
        large_.push_back({start, pos});
}
after:
    pos = skip_ws(pos);
    if (open.empty()) {
        // The JSON library takes a NUL byte for the end of the text.
        if (pos == text_.size() || s[pos] == '\0') {
            // skip does a binary search by start, which needs this sort.
            std::sort(large_.begin(), large_.end(),
                      [](const Span& a, const Span& b) { return a.start < b.start; });
            return true;
        }
        goto bad;
    }
    // Inside an object a comma must lead to a key, inside an array to a value.
    if (s[pos] == ',') {
        pos = skip_ws(pos + 1);
        if (s[open.back()] == '{')
            goto key;
        goto value;
    }
    if (s[pos] == (s[open.back()] == '{' ? '}' : ']'))
        goto close;
bad:
    *fault = std::min(pos, text_.size());
    return false;
}

Qdm_Json::Kind Qdm_Json::kind(std::size_t pos) const {
    switch (text_[pos]) {
    case '{':
        return Object;
    case '[':
        return Array;
    case '"':
        return String;
    case 't':
    case 'f':
        return Bool;
    case 'n':
        return Null;
    default:
        // A number has to be read to tell Int, Uint and Float apart, so is_number is cheaper when
        // the exact kind does not matter.
        return get_number(pos).kind;
    }
}

Qdm_Json::Number Qdm_Json::get_number(std::size_t pos) const {
    const char* s = text_.data();
    std::size_t end = pos;
    const bool negative = s[end] == '-';
    if (negative)
        ++end;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; is_digit(s[end]); ++end) {
        auto digit = static_cast<std::uint64_t>(s[end] - '0');
        // Tests whether value * 10 + digit would pass UINT64_MAX before it is computed. With value
        // 1844674407370955161 the digit 5 still fits and 6 does not. Once set, the flag stays set.
        overflow = overflow || value > (UINT64_MAX - digit) / 10;
        value = value * 10 + digit;
    }
    Number number{Float};
    const bool integral = s[end] != '.' && s[end] != 'e' && s[end] != 'E';
    // Every non-negative integer that fits is Uint, even a small one like 5; Int is left for
    // numbers with a minus sign.
    if (integral && !overflow && !negative) {
        number.kind = Uint;
        number.u = value;
        return number;
    }
    // Only negative numbers get this far with both flags favourable. The magnitude may be 2^63
    // itself, and subtracting in unsigned arithmetic yields the lowest int64 without signed
    // overflow.
    if (integral && !overflow && value <= (std::uint64_t{1} << 63)) {
        number.kind = Int;
        number.i = static_cast<std::int64_t>(0 - value);
        return number;
    }
    // strchr also finds the terminating NUL, so s[end] is tested first to stop at the end of the
    // text.
    while (s[end] && std::strchr("0123456789.eE+-", s[end]))
        ++end;
    auto res = std::from_chars(s + pos, s + end, number.f);
    // from_chars leaves number.f unchanged in this case. strtod gives infinity for a huge number
    // and zero or a tiny value for a very small one; it needs a NUL-terminated copy that holds
    // just this number.
    if (res.ec == std::errc::result_out_of_range) // beyond a double: what strtod makes of it
        number.f = std::strtod(std::string(s + pos, end - pos).c_str(), nullptr);
    return number;
}

std::size_t Qdm_Json::skip_string(std::size_t pos) const {
    const char* s = text_.data();
    // Stepping over the character after a backslash keeps an escaped quote from ending the string.
    // There is no test for the end of the text, so this works only on checked text.
    for (++pos;; ++pos) {
        if (s[pos] == '\\')
            ++pos;
        else if (s[pos] == '"')
            return pos + 1;
    }
}

std::string_view Qdm_Json::get_string(std::size_t pos, std::string* scratch) const {
    const char* s = text_.data();
    std::size_t end = pos + 1;
    while (s[end] != '"' && s[end] != '\\')
        ++end;
    // Without escapes the result points into the text and scratch is untouched. Otherwise it
    // points into scratch and is valid only until scratch changes or goes away.
    if (s[end] == '"')
        return std::string_view(s + pos + 1, end - pos - 1);
    scratch->assign(s + pos + 1, end - pos - 1);
    while (s[end] != '"') {
        if (s[end] != '\\') {
            *scratch += s[end++];
            continue;
        }
        char e = s[end + 1];
        end += 2;
        switch (e) {
        case 'b':
            *scratch += '\b';
            break;
        case 'f':
            *scratch += '\f';
            break;
        case 'n':
            *scratch += '\n';
            break;
        case 'r':
            *scratch += '\r';
            break;
        case 't':
            *scratch += '\t';
            break;
        case 'u': {
            auto cp = static_cast<unsigned long>(hex4(s + end));
            end += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                // end is at the second backslash, so its digits start two characters on. For
                // example, D83D and DE00 combine to 0x10000 + 0xF400 + 0x200 = 0x1F600.
                auto low = static_cast<unsigned long>(hex4(s + end + 2));
                end += 6;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(scratch, cp);
            break;
        }
        default: // '"', '\\' and '/' stand for themselves
            *scratch += e;
        }
    }
    return *scratch;
}

std::size_t Qdm_Json::skip(std::size_t pos) const {
    const char* s = text_.data();
    switch (s[pos]) {
    case '"':
        return skip_string(pos);
    case '{':
    case '[': {
        // Empty containers are common ("properties": []) and need no search.
        std::size_t inner = skip_ws(pos + 1);
        if (s[inner] == '}' || s[inner] == ']')
            return inner + 1;
        // The search finds the first span starting at or after pos; it belongs to this container
        // only if the starts are equal.
        auto large =
            std::lower_bound(large_.begin(), large_.end(), pos,
                             [](const Span& span, std::size_t at) { return span.start < at; });
        if (large != large_.end() && large->start == pos)
            return large->end;
        // This scan meets only containers below the large limit. It begins on the opening bracket,
        // which raises depth to 1, and passes over strings whole so that brackets inside them do
        // not count.
        std::size_t depth = 0;
        for (;;) {
            char c = s[pos];
            if (c == '"') {
                pos = skip_string(pos);
                continue;
            }
            ++pos;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return pos;
        }
    }
    default:
        // The set holds the characters of numbers and of true, false and null, so the loop stops
        // at a comma, bracket, white space or the end.
        while (s[pos] && std::strchr("0123456789.eE+-truefalsn", s[pos]))
            ++pos;
        return pos;
    }
}

// pos must be the start of an object. Old content of out is dropped, which ends the life of any
// decoded keys taken from it earlier.
void Qdm_Json::get_members(std::size_t pos, Members* out) const {
    out->items_.clear();
    out->decoded_.clear();
    const char* s = text_.data();
    pos = skip_ws(pos + 1);
    if (s[pos] == '}')
        return;
    for (;;) {
        std::size_t key = pos;
        pos = skip_ws(skip_string(pos)); // at ':'
        std::size_t value = skip_ws(pos + 1);
        std::string scratch;
        std::string_view text = get_string(key, &scratch);
        // Equal addresses mean the key was decoded. Moving a short string can move its characters
        // too, so the view is taken again from the stored copy.
        if (text.data() == scratch.data()) {
            out->decoded_.push_back(std::move(scratch));
            text = out->decoded_.back();
        }
        out->items_.push_back({text, value});
        pos = skip_ws(skip(value));
        if (s[pos] == '}')
            return;
        pos = skip_ws(pos + 1);
    }
}

std::size_t Qdm_Json::first_item(std::size_t array) const {
    std::size_t pos = skip_ws(array + 1);
    return text_[pos] == ']' ? npos : pos;
}

std::size_t Qdm_Json::next_item(std::size_t item) const {
    std::size_t pos = skip_ws(skip(item));
    // What follows an item is either the closing bracket or a comma, and the next item starts
    // after the comma.
    return text_[pos] == ']' ? npos : skip_ws(pos + 1);
}

std::string Qdm_Json::pointer_of(std::size_t pos) const {
    std::string pointer;
    std::size_t at = root_;
    Members members;
    // Each round goes down into the child whose range holds pos. For {"a":[10,20]} and the offset
    // of 20 the result is "/a/1". If no child holds pos, as for an offset on a key, the pointer of
    // the innermost container found is returned.
    while (at != pos) {
        std::size_t next = npos;
        if (text_[at] == '{') {
            get_members(at, &members);
            for (const Member& member : members.all()) {
                if (member.value <= pos && pos < skip(member.value)) {
                    // Going through c_str cuts a key at its first NUL character.
                    pointer += "/" + std::string(std::string(member.key).c_str());
                    next = member.value;
                    break;
                }
            }
        } else if (text_[at] == '[') {
            std::size_t index = 0;
            for (std::size_t item = first_item(at); item != npos; item = next_item(item), ++index) {
                if (item <= pos && pos < skip(item)) {
                    pointer += "/" + std::to_string(index);
                    next = item;
                    break;
                }
            }
        }
        if (next == npos)
            break;
        at = next;
    }
    return pointer;
}

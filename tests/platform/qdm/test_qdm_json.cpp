// The in-place JSON reader of the design-database files: it accepts exactly the
// texts the JSON library accepts, and reads each value as the library does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qdm/qdm_json.h"

namespace {

// The fault offset that check() is given room for is dropped here: the library's accept() answers
// only yes or no, so there is nothing to hold it against.
bool accepted(const std::string& text) {
    Qdm_Json json(text);
    std::size_t fault = 0;
    return json.check(&fault);
}

// The value at pos must equal the library's value, container by container.
void expect_same(const Qdm_Json& json, std::size_t pos, const nlohmann::json& value,
                 const std::string& where) {
    // The trace puts the pointer of every enclosing container on a failure. A failed ASSERT in a
    // nested call returns from that call alone, so the caller still goes on to the next item or
    // member.
    SCOPED_TRACE(where);
    // where grows by one "/" part at each level, as in "/n/2" for the third item of the member
    // "n". The reader has to arrive at the same text from the position alone. Keys go into where
    // as they are, without the escapes that JSON Pointer has for "/" and "~".
    EXPECT_EQ(json.pointer_of(pos), where);
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        EXPECT_EQ(json.kind(pos), Qdm_Json::Null);
        break;
    case nlohmann::json::value_t::boolean:
        // The kind is asserted, not just expected, before a value is read: a getter is then not
        // called on a value of another kind. The other cases do the same.
        ASSERT_EQ(json.kind(pos), Qdm_Json::Bool);
        EXPECT_EQ(json.get_bool(pos), value.get<bool>());
        break;
    // The library's parser makes an integer of a number with a minus sign that fits 64 bits, an
    // unsigned of one without a sign that fits, and a double of the rest. So "-0" is an Int of
    // value 0, while "0" is a Uint.
    case nlohmann::json::value_t::number_integer:
        ASSERT_EQ(json.kind(pos), Qdm_Json::Int);
        EXPECT_EQ(json.get_number(pos).i, value.get<std::int64_t>());
        break;
    case nlohmann::json::value_t::number_unsigned:
        ASSERT_EQ(json.kind(pos), Qdm_Json::Uint);
        EXPECT_EQ(json.get_number(pos).u, value.get<std::uint64_t>());
        break;
    case nlohmann::json::value_t::number_float: {
        ASSERT_EQ(json.kind(pos), Qdm_Json::Float);
        double got = json.get_number(pos).f, want = value.get<double>();
        // The sign is compared apart because -0.0 == 0.0 holds: a reader that lost the minus of
        // "-0.0" would pass the next line. That line allows no tolerance, so both sides must round
        // a decimal text to the same double.
        EXPECT_EQ(std::signbit(got), std::signbit(want));
        EXPECT_EQ(got, want);
        break;
    }
    case nlohmann::json::value_t::string: {
        ASSERT_EQ(json.kind(pos), Qdm_Json::String);
        std::string scratch;
        EXPECT_EQ(std::string(json.get_string(pos, &scratch)), value.get<std::string>());
        break;
    }
    case nlohmann::json::value_t::array: {
        ASSERT_EQ(json.kind(pos), Qdm_Json::Array);
        // i lives outside the loop to serve two checks: inside, it stops before value[i] would
        // read past the end, which the library does not check for a const array; after the loop,
        // it shows up a walk that ended too early. An empty array must give npos at once.
        std::size_t i = 0;
        for (std::size_t item = json.first_item(pos); item != Qdm_Json::npos;
             item = json.next_item(item), ++i) {
            ASSERT_LT(i, value.size());
            expect_same(json, item, value[i], where + "/" + std::to_string(i));
        }
        EXPECT_EQ(i, value.size());
        break;
    }
    case nlohmann::json::value_t::object: {
        ASSERT_EQ(json.kind(pos), Qdm_Json::Object);
        Qdm_Json::Members members;
        json.get_members(pos, &members);
        // The library keeps the last of equal keys.
        std::set<std::string> later;
        // all() has to keep repeated keys in the order of the text, since the walk runs from the
        // back and takes only the first sight of a key. In {"a":1,"a":2} it meets 2 first and
        // compares that; the earlier 1 is skipped because "a" is already in the set.
        const auto& all = members.all();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            std::string key(it->key);
            // A const library object must not be indexed with a key it lacks, so a surplus key
            // ends the comparison of this object here.
            ASSERT_TRUE(value.contains(key)) << key;
            if (later.insert(key).second)
                expect_same(json, it->value, value[key], where + "/" + key.c_str());
        }
        // The set holds each distinct key once, so equal sizes together with the check above mean
        // that neither side has a key the other lacks.
        EXPECT_EQ(later.size(), value.size());
        break;
    }
    default:
        FAIL() << "unexpected value";
    }
}

} // namespace

// No expected verdict is written beside the texts: the library is asked about each, so a new case
// needs only its text. They run from layout and byte order marks through literals, numbers and
// escapes to the limits of UTF-8 sequences.
TEST(QdmJson, AcceptsExactlyWhatTheJsonLibraryAccepts) {
    // With 100000 levels, a reader that called itself once per level could run out of stack. One
    // text closes all the levels and the other leaves a single one open.
    const std::string deep(100000, '[');
    // Texts with a NUL inside are built with an explicit length, as a plain literal would be cut
    // at the NUL. "[1]\0" is thus four bytes long. When adding one, count the NUL but not the
    // literal's own terminator.
    const std::vector<std::string> texts = {"",
                                            " ",
                                            "{}",
                                            "[]",
                                            " \t\r\n[ ] \n",
                                            "{} x",
                                            "{},",
                                            "[1,]",
                                            "[,1]",
                                            "{\"a\"}",
                                            "{\"a\":}",
                                            "{\"a\":1,}",
                                            "{,}",
                                            "{1:2}",
                                            "[1 2]",
                                            "\xEF\xBB\xBF[]",
                                            "\xEF\xBB[]",
                                            "\xEF[]",
                                            " \xEF\xBB\xBF[]",
                                            "\xEF\xBB\xBF",
                                            "true",
                                            "tru",
                                            "truex",
                                            "nul",
                                            "null ",
                                            "False",
                                            "0",
                                            "-0",
                                            "01",
                                            "-01",
                                            "1.",
                                            "1.5",
                                            ".5",
                                            "-",
                                            "+1",
                                            "1e",
                                            "1e+",
                                            "1E-2",
                                            "1e5.0",
                                            "0x10",
                                            "18446744073709551615",
                                            "18446744073709551616",
                                            "-9223372036854775808",
                                            "-9223372036854775809",
                                            "1e400",
                                            "-1e-400",
                                            "4.9e-324",
                                            "\"a\"",
                                            "\"a",
                                            "\"\\\"",
                                            "\"\\x\"",
                                            "\"\\/\\b\\f\\n\\r\\t\"",
                                            "\"\\u00e9\"",
                                            "\"\\u00G0\"",
                                            "\"\\u12\"",
                                            "\"\\ud83d\\ude00\"",
                                            "\"\\ud83d\"",
                                            "\"\\ud83dx\"",
                                            "\"\\ud83d\\u0041\"",
                                            "\"\\ude00\"",
                                            "\"\\u0000\"",
                                            std::string("\"a\0b\"", 5),
                                            std::string("[1]\0", 4),
                                            std::string("[1] \0 x", 7),
                                            std::string("[1,\0]", 5),
                                            std::string(1, '\0'),
                                            std::string(400, '9'),
                                            "[1e308, 1e309]",
                                            "-1e400",
                                            "\"\t\"",
                                            "\"\x7f\"",
                                            "\"\xc2\x80\"",
                                            "\"\xc1\xbf\"",
                                            "\"\xdf\xbf\"",
                                            "\"\xe0\xa0\x80\"",
                                            "\"\xe0\x9f\xbf\"",
                                            "\"\xed\x9f\xbf\"",
                                            "\"\xed\xa0\x80\"",
                                            "\"\xef\xbf\xbf\"",
                                            "\"\xf0\x90\x80\x80\"",
                                            "\"\xf0\x8f\xbf\xbf\"",
                                            "\"\xf4\x8f\xbf\xbf\"",
                                            "\"\xf4\x90\x80\x80\"",
                                            "\"\xf5\x80\x80\x80\"",
                                            "\"\x80\"",
                                            "\"\xc3\"",
                                            "\"\xe2\x82\"",
                                            "[\"\xe2\x82\"]",
                                            deep + std::string(100000, ']'),
                                            deep + std::string(99999, ']'),
                                            "{\"a\":[{\"b\":[1,{}]}],\"a\":null}"};
    // Only the first 40 characters go into a failure message, which keeps the deeply nested texts
    // from filling the log.
    for (const std::string& text : texts)
        EXPECT_EQ(accepted(text), nlohmann::json::accept(text)) << text.substr(0, 40);
}

// Each round damages a fresh copy of one valid text, then compares the verdicts and, where the
// text is still valid, all the values as well.
TEST(QdmJson, AgreesWithTheJsonLibraryOnRandomlyDamagedTexts) {
    const std::string base =
        "{\"format\": \"x\", \"n\": [0, -1, 2.5e-3, 18446744073709551615, true, false, null],\n"
        " \"s\": \"a\\\"b\\\\c\\u00e9\\ud83d\\ude00\xc3\xa9\", \"o\": {\"k\": [[], {}]}}";
    // The characters are those that matter to the grammar: brackets, quotes, digits, the letters
    // of true, false and null, a control character, and lead and continuation bytes of UTF-8. Most
    // edits thus land near a rule instead of being plainly foreign.
    const std::string alphabet = "{}[]:,\"\\ \n0123456789-+.eEtrufalsn\x01\x80\xbf\xc3\xed\xf4";
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round comes back on the next run. Each round draws once for the number of edits and three
    // times per edit; adding or moving a draw changes all the texts after it.
    std::mt19937_64 rng(7);
    for (int round = 0; round < 20000; ++round) {
        std::string text = base;
        for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
            // The extra 1 lets at equal the size, so that an insertion can also append. Erasing
            // and replacing have no character there and do nothing, which is why a round may end
            // with fewer changes than it drew.
            std::size_t at = rng() % (text.size() + 1);
            char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
            case 0:
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
                break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                if (at < text.size())
                    text[at] = c;
            }
        }
        ASSERT_EQ(accepted(text), nlohmann::json::accept(text)) << text;
        // parse() throws on a text it rejects, so values are compared only for texts that the
        // library accepts.
        if (nlohmann::json::accept(text)) {
            Qdm_Json json(text);
            std::size_t fault = 0;
            // The verdict is asserted again on this reader, as accepted() used one of its own. The
            // tests walk values only after check() has returned true.
            ASSERT_TRUE(json.check(&fault));
            // The root's pointer is the empty text, and each level below adds its part to it.
            expect_same(json, json.root(), nlohmann::json::parse(text), "");
        }
    }
}

TEST(QdmJson, ReadsValuesAndPointersAsTheJsonLibraryDoes) {
    const std::string text =
        "\xEF\xBB\xBF { \"big\": [18446744073709551615, 18446744073709551616, -9223372036854775808,"
        " -9223372036854775809, -0, 0, 1e-400, 4.9e-324, 0.1, 1.7976931348623157e308],"
        " \"text\": [\"plain\", \"\\u0000nul\", \"\\t\\\"\\\\\\/\", \"\\ud834\\udd1e\", "
        "\"\xe2\x82\xac\","
        " \"" +
        std::string(5000, 'x') +
        "\"], \"k\\u0065y\": {\"a\": {}, \"b\": [[[]]]},"
        " \"long\": [" +
        std::string(300, '9') + "]}";
    Qdm_Json json(text);
    std::size_t fault = 0;
    ASSERT_TRUE(json.check(&fault));
    expect_same(json, json.root(), nlohmann::json::parse(text), "");
}

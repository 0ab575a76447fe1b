/*
 * Checks that a token stream splits text at white space, skips comments when it reads a file, and
 * writes tokens in a form it can read back. The same reader is fed from strings and from temporary
 * files, and a token stays pending until it is matched or shifted. Texts that are read to the end
 * close with the marker END, because peeking past the last token ends the process. Fatal cases run
 * in a child process and are judged by exit code 3 and the message.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "basmmtoken.h"
#include "port/port_file.h"
#include "test_files.h"
#include "ut/ut_strobj.h"

using ::testing::ExitedWithCode;

namespace {

std::string temp_file(const std::string& name, const std::string& text) {
    std::string path = kor_test::shared_temp_path("kor_token_" + name);
    // Binary mode keeps newlines and NUL bytes as given. The stream is a temporary, so the file is
    // flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

MM_TOKEN_STREAM* open_file(const std::string& path) {
    auto* ts = new MM_TOKEN_STREAM(UT_STREAM::READ);
    // A failed open is recorded but does not stop the test here, since a fatal assertion cannot be
    // used in a function that returns a value. The caller owns the stream.
    EXPECT_TRUE(Port_File::open(path.c_str(), ts, 1));
    return ts;
}

// Tokens up to the marker "END", which every test text ends with.
std::vector<std::string> tokens_to_end(MM_TOKEN_STREAM* ts) {
    std::vector<std::string> tokens;
    // A successful may_match_token also consumes the marker, so END is gone when the loop ends.
    while (!ts->may_match_token("END")) {
        tokens.push_back(ts->peek_token());
        ts->shift_token();
    }
    return tokens;
}

// A comment starts only where a token begins with two slashes: x//y stays whole, while the two
// real comments run to the end of their lines.
const char mixed_text[] = "MM_CCT( 7 // tag of the circuit\n"
                          "  x//y z\n"
                          "// MM_MODELS( skipped whole\n"
                          "\t) END";

} // namespace

TEST(TokenStream, FileSkipsCommentsThatStringModeKeeps) {
    MM_TOKEN_STREAM* file = open_file(temp_file("mixed", mixed_text));
    EXPECT_EQ(tokens_to_end(file), (std::vector<std::string>{"MM_CCT(", "7", "x//y", "z", ")"}));
    delete file;

    MM_TOKEN_STREAM text(mixed_text);
    EXPECT_EQ(tokens_to_end(&text),
              (std::vector<std::string>{"MM_CCT(", "7", "//", "tag", "of", "the", "circuit", "x//y",
                                        "z", "//", "MM_MODELS(", "skipped", "whole", ")"}));
}

TEST(TokenStream, PeekKeepsTheTokenPendingUntilConsumed) {
    MM_TOKEN_STREAM ts("no_trim_x no_trim END");
    // The pending token is longer than the word asked for. A match needs the whole token, and a
    // failed try consumes nothing.
    EXPECT_FALSE(ts.may_match_token("no_trim"));
    EXPECT_STREQ(ts.peek_token(), "no_trim_x");
    EXPECT_TRUE(ts.peek_is_match("no_trim_x"));
    ts.match_token("no_trim_x");
    EXPECT_TRUE(ts.may_match_token("no_trim"));
    EXPECT_TRUE(ts.may_match_token("END"));
}

TEST(TokenStream, EndOfInputIsFatal) {
    const std::string only_comments = temp_file("comments", "  \n// a b\n\n   // c\n");
    EXPECT_EXIT(open_file(only_comments)->peek_token(), ExitedWithCode(3),
                "found EOF while peeking at next token\\.");
    EXPECT_EXIT(MM_TOKEN_STREAM(" \n\t ").peek_token(), ExitedWithCode(3),
                "found EOF while peeking at next token\\.");
    EXPECT_EXIT(MM_TOKEN_STREAM("").may_match_token(")"), ExitedWithCode(3),
                "found EOF while peeking at next token\\.");
    EXPECT_EXIT(MM_TOKEN_STREAM("").get_long(), ExitedWithCode(3),
                "found EOF while peeking at next token\\.");
    // match_token names the token it wanted, at the end of input as well as on a mismatch, so its
    // message differs from that of a peek.
    EXPECT_EXIT(MM_TOKEN_STREAM(" ").match_token(")"), ExitedWithCode(3),
                "expecting \\) token, found EOF\\.");
    EXPECT_EXIT(MM_TOKEN_STREAM("(").match_token(")"), ExitedWithCode(3),
                "expecting \\) token, found \\(\\.");
}

TEST(TokenStream, ANulInsideAFileTokenIsFatal) {
    // The length of 27 is given because the literal holds two NULs, and a plain C string would
    // stop at the first.
    const std::string nul = temp_file("nul", std::string("MM_FRAG( 3 \0\0inv was_guided", 27));
    MM_TOKEN_STREAM* ts = open_file(nul);
    ts->match_token("MM_FRAG(");
    EXPECT_EQ(ts->get_long(), 3);
    EXPECT_EXIT(ts->peek_token(), ExitedWithCode(3), "token holds a NUL character\\.");
}

TEST(TokenStream, GetLongReadsLeadingDigitsWithinThirtyTwoBits) {
    const struct {
        const char* token;
        std::int32_t value;
    } good[] = {{"-5", -5},
                {"0", 0},
                {"12ab", 12},
                {"2147483647", 2147483647},
                {"-2147483648", -2147483647 - 1}};
    // 12ab yields 12, yet the whole token is consumed, as the END check after each value shows.
    for (const auto& c : good) {
        const std::string text = std::string(c.token) + " END";
        MM_TOKEN_STREAM ts(text.c_str());
        EXPECT_EQ(ts.get_long(), c.value) << c.token;
        EXPECT_TRUE(ts.may_match_token("END")) << c.token;
    }
    // Values one past either end of the range are refused, not clipped to it.
    for (const char* bad : {"abc", "2147483648", "-2147483649", "99999999999999999999"}) {
        EXPECT_EXIT(MM_TOKEN_STREAM(bad).get_long(), ExitedWithCode(3),
                    std::string("expecting long token, found ") + bad + "\\.")
            << bad;
    }
}

TEST(TokenStream, WritersAreByteExact) {
    UT_STROBJ out;
    {
        MM_TOKEN_STREAM ts(&out);
        ts.write_comment_open();
        ts.write_token("a");
        ts.write_newline();
        // Two levels give eight spaces, four for each level; zero and negative levels write
        // nothing.
        ts.write_indent(2);
        ts.write_indent(0);
        ts.write_indent(-1);
        ts.write_long(-3);
        ts.write_long(-2147483647 - 1);
    }
    EXPECT_STREQ(out.get_text(), "// a \n        -3 -2147483648 ");

    const std::string path = kor_test::shared_temp_path("kor_token_written");
    MM_TOKEN_STREAM* file = new MM_TOKEN_STREAM(UT_STREAM::NEW_FILE);
    ASSERT_TRUE(Port_File::open(path.c_str(), file, 1));
    file->write_indent(1);
    file->write_token("MM_SIG(");
    file->write_long(42);
    file->write_newline();
    file->flush();
    delete file;
    EXPECT_EQ(file_text(path), "    MM_SIG( 42 \n");

    testing::internal::CaptureStdout();
    MM_TOKEN_STREAM stdout_stream;
    stdout_stream.write_token("x");
    stdout_stream.write_newline();
    // Without the flush, text still held in a buffer could miss the capture.
    stdout_stream.flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "x \n");
}

TEST(TokenStream, TokensOfAnyLengthInBothModes) {
    for (std::size_t len : {300u, 100000u}) {
        const std::string word(len, 'w');
        const std::string text = "a " + word + " b END";
        MM_TOKEN_STREAM from_text(text.c_str());
        EXPECT_EQ(tokens_to_end(&from_text), (std::vector<std::string>{"a", word, "b"})) << len;

        MM_TOKEN_STREAM* from_file = open_file(temp_file("long_word", text));
        EXPECT_EQ(tokens_to_end(from_file), (std::vector<std::string>{"a", word, "b"})) << len;
        delete from_file;
    }
}

TEST(TokenStream, LongCommentLineIsSkippedWhole) {
    // If skipping stopped part way through the long line, MM_SIG( and 1 would turn up among the
    // tokens.
    const std::string comment = "// " + std::string(10000, 'c') + " MM_SIG( 1\n";
    MM_TOKEN_STREAM* ts = open_file(temp_file("long_comment", "x " + comment + "y END"));
    EXPECT_EQ(tokens_to_end(ts), (std::vector<std::string>{"x", "y"}));
    delete ts;
}

TEST(TokenStream, WrittenDumpReadsBack) {
    // A look-up table's equation is written as one token, however long.
    std::string eqn;
    // Round i = 0 adds (<0>*!<1>)+ and round i = 5 wraps to (<5>*!<0>)+. Forty rounds of 11
    // characters and the last <0> make one token of 443 characters.
    for (int i = 0; i < 40; ++i)
        eqn += "(<" + std::to_string(i % 6) + ">*!<" + std::to_string((i + 1) % 6) + ">)+";
    eqn += "<0>";
    UT_STROBJ out;
    {
        MM_TOKEN_STREAM ts(&out);
        // The file reader drops this whole line, so the first token it sees is MM_LUT_FRAG(.
        ts.write_comment_open();
        ts.write_token(std::string(400, 'n').c_str());
        ts.write_newline();
        ts.write_token("MM_LUT_FRAG(");
        ts.write_token(eqn.c_str());
        ts.write_long(6);
        ts.write_token("END");
    }
    MM_TOKEN_STREAM* ts = open_file(temp_file("dump", out.get_text()));
    ts->match_token("MM_LUT_FRAG(");
    EXPECT_EQ(std::string(ts->peek_token()), eqn);
    ts->shift_token();
    EXPECT_EQ(ts->get_long(), 6);
    ts->match_token("END");
    delete ts;
}

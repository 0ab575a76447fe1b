// The interactive command loop, fed through a pipe or a regular file on
// descriptor 0 (each test runs in a process of its own).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "basmamgr.h"
#include "test_files.h"

namespace {

// The whole text is written before anything reads it, so it has to fit into the pipe's buffer; the
// longest text here is a little over 5000 bytes.
void stdin_from_pipe(const std::string& text) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // With the write end closed, the reader meets the end of input after the last byte instead of
    // waiting for more.
    close(fds[1]);
    ASSERT_EQ(dup2(fds[0], 0), 0);
    close(fds[0]);
}

void stdin_from_file(const std::string& text) {
    std::string path = kor_test::shared_temp_path("loop_input.txt");
    // The temporary stream is destroyed at the end of this statement, which flushes the text
    // before the file is opened for reading.
    std::ofstream(path) << text;
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dup2(fd, 0), 0);
    close(fd);
}

struct LoopRun {
    int result;
    std::string out;
};

LoopRun run_loop(MA_MAPMGR& mapmgr) {
    testing::internal::CaptureStdout();
    int result = mapmgr.eval_commands("kormap> ", "", "ERROR: ");
    return {result, testing::internal::GetCapturedStdout()};
}

// The loop prompts once more before it meets the end of input, so the tail starts with a prompt.
const std::string eof_tail = "kormap> \nreadline() == 0, EOF encountered\n";
const std::string nosuch_trace = "    while executing\n\"nosuch\"\n";

} // namespace

// cct_summary 0 has an empty result, which leaves a bare line after the prompt. The line after
// exit is not run, and the result is 0 although nosuch failed earlier.
TEST(CommandLoop, PipedLinesRunUntilExit) {
    stdin_from_pipe("cct_summary 0\nnosuch\nexit\ncct_summary 0\n");
    MA_MAPMGR mapmgr;
    LoopRun run = run_loop(mapmgr);
    EXPECT_EQ(run.out, "kormap> \nkormap> ERROR: invalid command name \"nosuch\"\n"
                       "    while executing\n\"nosuch\"\n"
                       "kormap> is_done() == TRUE\n");
    EXPECT_EQ(run.result, 0);
}

TEST(CommandLoop, RegularFileIsReadOnceToItsEnd) {
    stdin_from_file("set a 1\nset b 2\nset c 3\n");
    MA_MAPMGR mapmgr;
    LoopRun run = run_loop(mapmgr);
    EXPECT_EQ(run.out, "kormap> 1\nkormap> 2\nkormap> 3\n" + eof_tail);
    EXPECT_EQ(run.result, 0);
}

TEST(CommandLoop, EndOfInputReturnsTheLastLinesResult) {
    struct Case {
        const char* input;
        std::string out;
        int result;
    };
    // The status is that of the last line run: nosuch alone gives 1, while nosuch followed by
    // cct_summary 0 gives 0. That last line has no newline at its end and still runs. Empty input
    // gives 0.
    const Case cases[] = {
        {"", "", 0},
        {"nosuch\n", "kormap> ERROR: invalid command name \"nosuch\"\n" + nosuch_trace, 1},
        {"nosuch\ncct_summary 0",
         "kormap> ERROR: invalid command name \"nosuch\"\n" + nosuch_trace + "kormap> \n", 0},
        {"exit now\n", "kormap> usage: exit\nERROR: \n    while executing\n\"exit now\"\n", 1},
        // A failure without a text shows the command's usage.
        {"create_cct 99\n",
         "kormap> ERROR: \n    (usage: create_cct <factory_tag>)\n    invoked from within\n"
         "\"create_cct 99\"\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        stdin_from_pipe(c.input);
        MA_MAPMGR mapmgr;
        LoopRun run = run_loop(mapmgr);
        EXPECT_EQ(run.out, c.out + eof_tail);
        EXPECT_EQ(run.result, c.result);
    }
}

TEST(CommandLoop, LongLinesRunWhole) {
    std::string letters(5000, 'a');
    stdin_from_pipe("set v " + letters + "\nstring length $v\n");
    MA_MAPMGR mapmgr;
    LoopRun run = run_loop(mapmgr);
    EXPECT_EQ(run.out, "kormap> " + letters + "\nkormap> 5000\n" + eof_tail);
}

// exit does not cut the script short: the set after it runs and leaves the result 1. The later
// loop still takes one line before it stops. The error text of nosuch is not printed, but its
// status 1 is returned.
TEST(CommandLoop, ExitInAScriptStopsALaterLoopAfterItsFirstLine) {
    stdin_from_pipe("nosuch\ncct_summary 0\n");
    MA_MAPMGR mapmgr;
    EXPECT_EQ(mapmgr.eval_script("exit\nset after 1"), 0);
    EXPECT_STREQ(mapmgr.get_result(), "1");
    LoopRun run = run_loop(mapmgr);
    EXPECT_EQ(run.out, "kormap> is_done() == TRUE\n");
    EXPECT_EQ(run.result, 1);
}

// Both loops read the same descriptor 0 through different MA_MAPMGR objects. Input that the first
// loop has taken in beyond exit must stay available to the second.
TEST(CommandLoop, LaterLoopsGoOnWhereEarlierOnesStopped) {
    stdin_from_pipe("set a 1\nexit\nset b 2\n");
    MA_MAPMGR first;
    EXPECT_EQ(run_loop(first).out, "kormap> 1\nkormap> is_done() == TRUE\n");
    MA_MAPMGR second;
    EXPECT_EQ(run_loop(second).out, "kormap> 2\n" + eof_tail);
}

// Descriptor 0 is open for writing only, so a read fails rather than reporting the end of input.
// No line has run, hence the result 0.
TEST(CommandLoop, UnreadableInputEndsTheLoopAtOnce) {
    int fd = open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dup2(fd, 0), 0);
    close(fd);
    MA_MAPMGR mapmgr;
    LoopRun run = run_loop(mapmgr);
    EXPECT_EQ(run.out, "kormap> setfoffset() == FALSE\n");
    EXPECT_EQ(run.result, 0);
}

TEST(CommandLoop, PutsOutputStaysBetweenPromptAndResult) {
    stdin_from_pipe("puts hello; set x 5\n");
    MA_MAPMGR mapmgr;
    EXPECT_EQ(run_loop(mapmgr).out, "kormap> hello\n5\n" + eof_tail);
}

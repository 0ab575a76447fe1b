/*
 * Checks the way of a message from its issue call to the outputs: the prefix with level, unit and
 * line, the streams and captures that receive it, and the exit status of a fatal one. Calls that
 * end the process run in a child, whose status and stderr are then compared.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "port/port_msg.h"
#include "test_files.h"
#include "ut/ut_assert.h"

// The macro KOR_MSG takes the unit from here, which is why "testmsg" stands in the expected lines.
static const char KOR_UNIT[] = "testmsg";
static const char KOR_UNIT_REVISION[] = "1.0";

namespace {

using kor_test::read_all;
using kor_test::shared_temp_path;

class CountingStream : public Port_MsgStream {
public:
    std::vector<std::string> lines;

protected:
    void write(Port_MsgLevel, const std::string& line) override { lines.push_back(line); }
};

[[noreturn]] void nested_fatal(int depth) {
    if (depth > 0)
        nested_fatal(depth - 1);
    KOR_MSG->issueFatal(2, "broken %s", "invariant");
}

} // namespace

TEST(Messages, FatalFromNestedCallExitsWithStatus3AndFormattedLine) {
    EXPECT_EXIT(nested_fatal(3), ::testing::ExitedWithCode(3),
                "^FATAL\\(2\\): testmsg:[0-9]+: broken invariant\n$");
}

TEST(Messages, AbortExitsWithStatus4) {
    EXPECT_EXIT(Port_MsgDispatcher::abort(), ::testing::ExitedWithCode(4), "");
}

TEST(Messages, NothingReachesStdoutAfterAFatal) {
    // The child runs this body again, so stdout is sent to a file both can name.
    std::string path = shared_temp_path("stdout_after_fatal");
    EXPECT_EXIT(
        {
            if (!std::freopen(path.c_str(), "w", stdout))
                std::_Exit(9);
            KOR_MSG->issueStatus("kept");
            KOR_MSG->issueFatal(-1, "stop");
            std::puts("after");
        },
        ::testing::ExitedWithCode(3), "FATAL\\(-1\\): testmsg:[0-9]+: stop\n");
    // Status text issued before the fatal is flushed; nothing follows it.
    EXPECT_EQ(read_all(path), "kept");
    std::remove(path.c_str());
}

TEST(Messages, StreamCountsByLevel) {
    // This capture keeps the messages below off the terminal, while the added stream still
    // receives them.
    Port_MsgCapture quiet;
    CountingStream stream;
    Port_MsgDispatcher::AddStream(&stream);
    KOR_MSG->issueError("e1\n");
    KOR_MSG->issueError("e2\n");
    KOR_MSG->issueWarning("w\n");
    KOR_MSG->issueInternal("i\n");
    KOR_MSG->issueInfo("n\n");
    Port_MsgDispatcher::RemoveStream(&stream);
    // Issued after the stream was removed, so the error count stays at 2 and the lines at 5: two
    // errors and one each of warning, internal and info.
    KOR_MSG->issueError("not counted\n");
    EXPECT_EQ(stream.GetErrorCount(), 2);
    EXPECT_EQ(stream.GetWarningCount(), 1);
    EXPECT_EQ(stream.GetInternalCount(), 1);
    EXPECT_EQ(stream.GetFatalCount(), 0);
    ASSERT_EQ(stream.lines.size(), 5u);
    EXPECT_EQ(stream.lines[0].rfind("ERROR: testmsg:", 0), 0u);
    EXPECT_EQ(stream.lines[2].rfind("WARNING: testmsg:", 0), 0u);
}

TEST(Messages, StatusIsVerbatimOnStdout) {
    testing::internal::CaptureStdout();
    KOR_MSG->issueStatus("a");
    KOR_MSG->issueStatus("b %d\n", 7);
    // This text goes to stdout as it is too, in order with the status texts.
    Port_MsgManData::debugStub("c");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ab 7\nc");
}

TEST(Messages, CaptureRecordsDebugWithoutPrinting) {
    testing::internal::CaptureStderr();
    std::vector<Port_MsgRecord> records;
    {
        // The capture lasts until the end of this block, so the records are copied out before it
        // goes.
        Port_MsgCapture capture;
        KOR_MSG->issueDebug("trace %d\n", 5);
        KOR_MSG->issueError("bad\n");
        records = capture.get_records();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, Port_MsgLevel::Debug);
    EXPECT_EQ(records[0].text, "trace 5\n");
    EXPECT_EQ(records[0].unit, "testmsg");
    EXPECT_EQ(records[1].level, Port_MsgLevel::Error);
}

TEST(Messages, UserFatalRunsTheReplacedTerminateHook) {
    EXPECT_EXIT(
        {
            Port_MsgDispatcher::SetTerminateHook([](Port_MsgEnd end, int code) {
                // Status 7 needs both the Fatal end and the code 2, and 8 shows that the hook ran
                // with something else. Without the hook the status would be 3. It is set in the
                // child only, so other tests keep the usual ending.
                std::_Exit(end == Port_MsgEnd::Fatal && code == 2 ? 7 : 8);
            });
            KOR_MSG->issueUserFatal(2, "bad guide\n");
        },
        ::testing::ExitedWithCode(7), "FATAL\\(2\\): testmsg:[0-9]+: bad guide");
}

TEST(Messages, AssertNamesUnitLineAndExpression) {
    int x = 1;
    // The assertion names the source file, not the unit set above, and gives the expression as
    // written.
    EXPECT_EXIT(UT_ASSERT(x == 2), ::testing::ExitedWithCode(3),
                "FATAL\\(2\\): test_msg.cpp:[0-9]+: assertion failed: x == 2");
}

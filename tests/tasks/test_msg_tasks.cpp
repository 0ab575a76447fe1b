// The message and timer commands, evaluated in a map manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "basmamgr.h"
#include "fake_clock.h"
#include "port/port_msg.h"
#include "ut/ut_timer.h"

using ::testing::ExitedWithCode;

namespace {

// The manager lives as long as the fixture, so a timer started by one run() can be stopped by a
// later one.
struct MsgFixture {
    MA_MAPMGR mapmgr;

    // The script's status (0 or 1) and what it printed on stdout.
    std::pair<int, std::string> run(const std::string& line) {
        // Capturing has to begin before the script is evaluated, and fetching the text also ends
        // it, so each call returns only its own output.
        testing::internal::CaptureStdout();
        int status = mapmgr.eval_script(line.c_str()) ? 1 : 0;
        return {status, testing::internal::GetCapturedStdout()};
    }
};

const std::pair<int, std::string> quiet_success{0, ""};

} // namespace

TEST(MsgTasks, AbortOnErrorContinuesWithoutStreamOrCountedProblems) {
    MsgFixture t;
    EXPECT_EQ(t.run("abort_on_error any words"), quiet_success);
    Port_MsgStream stream;
    // The stream is initialised before it is added, so it is ready when the first message reaches
    // it.
    MA_MAPMGR::init_mrq_msgstream(&stream);
    Port_MsgDispatcher::AddStream(&stream);
    EXPECT_EQ(t.run("abort_on_error"), quiet_success);
    // A warning is not a problem that stops the run.
    Port_MsgManData::createObject("Korlib", "test", 1, "1")->issueWarning("only a warning\n");
    EXPECT_EQ(t.run("abort_on_error"), quiet_success);
    // The stream is a local object, so it must leave the dispatcher before the test returns.
    Port_MsgDispatcher::RemoveStream(&stream);
}

TEST(MsgTasks, AbortOnErrorEndsTheRunAfterAnError) {
    // The statement runs in a child process, so the stream it adds doesn't have to be removed
    // here. The expected text is matched against stderr.
    EXPECT_EXIT(
        {
            MsgFixture t;
            Port_MsgStream stream;
            MA_MAPMGR::init_mrq_msgstream(&stream);
            Port_MsgDispatcher::AddStream(&stream);
            t.mapmgr.eval_script("test_error x y");
            t.mapmgr.eval_script("abort_on_error");
        },
        ExitedWithCode(4), "Testing error message.\n");
}

TEST(MsgTasks, PrintStatusPrintsOncePerParse) {
    MsgFixture t;
    // One script holds both commands, so an equal message on the next line must be printed again.
    EXPECT_EQ(t.run("print_status hi\nprint_status hi"),
              std::make_pair(0, std::string("hi\nhi\n")));
    EXPECT_EQ(t.run("print_status"),
              std::make_pair(1, std::string("usage: print_status \"message\"\n")));
}

TEST(MsgTasks, TimerOnTheTestClock) {
    // These clocks are shared by the whole process, hence the reset to null at the end: the next
    // test needs the real ones.
    UT_TIMER::set_test_clocks(fake_clock::read_cpu, fake_clock::read_real);
    MsgFixture t;
    EXPECT_EQ(t.run("timer start 2"), quiet_success);
    fake_clock::cpu += 1.5;
    fake_clock::real += 2.25;
    const std::string line = "Timer 2 stopped, CPU Time: 1.500 s, Real Time: 2.250 s.\n";
    EXPECT_EQ(t.run("timer stop 2"), std::make_pair(0, line));
    // The timer keeps running: a second stop reports from the same start.
    fake_clock::cpu += 1;
    fake_clock::real += 1;
    // Nothing was reset by the first stop, so the times add up: 1.5 + 1 = 2.5 and 2.25 + 1 = 3.25.
    // The subcommand is accepted in upper case.
    EXPECT_EQ(t.run("timer STOP 2").second,
              "Timer 2 stopped, CPU Time: 2.500 s, Real Time: 3.250 s.\n");
    // A second start restarts from zero.
    EXPECT_EQ(t.run("timer start 2"), quiet_success);
    fake_clock::cpu += 0.5;
    fake_clock::real += 0.75;
    EXPECT_EQ(t.run("timer stop 2").second,
              "Timer 2 stopped, CPU Time: 0.500 s, Real Time: 0.750 s.\n");

    // An unknown subcommand with a tag succeeds silently, a bad tag fails without text, and a
    // missing tag fails with the usage line.
    EXPECT_EQ(t.run("timer pause 1"), quiet_success);
    EXPECT_EQ(t.run("timer start -1"), std::make_pair(1, std::string()));
    EXPECT_EQ(t.run("timer start x"), std::make_pair(1, std::string()));
    EXPECT_EQ(t.run("timer start"),
              std::make_pair(1, std::string("usage: timer start|stop <timer_tag>\n")));
    UT_TIMER::set_test_clocks(nullptr, nullptr);
}

TEST(MsgTasks, TimerOnTheRealClocks) {
    MsgFixture t;
    ASSERT_EQ(t.run("timer start 1").first, 0);
    auto [status, text] = t.run("timer stop 1");
    // Real times can't be predicted, so only the status and the shape of the line are checked.
    EXPECT_EQ(status, 0);
    // The platform's regular expressions: <regex> draws false warnings from the sanitizer build.
    EXPECT_THAT(text, ::testing::MatchesRegex("Timer 1 stopped, CPU Time: [0-9]+\\.[0-9]{3} s, "
                                              "Real Time: [0-9]+\\.[0-9]{3} s\\.\n"));
}

TEST(MsgTasks, TimerStopOfAnUndefinedTimerEndsTheRun) {
    struct Case {
        const char* script;
        const char* message;
    };
    // The message depends on the tag: a negative one or one above the highest started gives the
    // first text, while an unused one below it, such as 3 after starting 5, gives the second.
    const Case cases[] = {
        {"timer stop 0", "No such timer defined.\n"},
        {"timer start 1\ntimer stop 7", "No such timer defined.\n"},
        {"timer start 1\ntimer stop -1", "No such timer defined.\n"},
        {"timer start 5\ntimer stop 3", "No valid timer at tag position.\n"},
        {"timer start 2000000000\ntimer stop 5", "No valid timer at tag position.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Ending the run means leaving the process with code 3, so each script needs a child
        // process of its own.
        EXPECT_EXIT(
            {
                MsgFixture t;
                t.mapmgr.eval_script(c.script);
            },
            ExitedWithCode(3), c.message);
    }
}

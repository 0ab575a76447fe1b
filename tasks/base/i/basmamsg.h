// Message and timer commands: stop the run on reported errors, issue a test
// error, print a status line, and time the stages of a script.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "basmatask.h"
#include "ut/ut_timer.h"

// `abort_on_error [words...]`: ends the run in an orderly way when the report
// stream counted errors, internal errors or fatals.
class MA_ABORT_ON_ERROR_TASK : public MA_TASK {
public:
    const char* get_name() override { return "abort_on_error"; }
    int parseargs(int, char**) override { return 0; }
    int execute() override;
};

// `test_error [words...]`: issues one error message.
class MA_TEST_LOC_ERR_TASK : public MA_TASK {
public:
    const char* get_name() override { return "test_error"; }
    int parseargs(int, char**) override { return 0; }
    int execute() override;
};

// `print_status "message"`: the message as a status line, once per parse.
class MA_PRINT_STATUS_TASK : public MA_TASK {
public:
    const char* get_name() override { return "print_status"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    MA_NAME_ARG message_;
};

// `timer start|stop <timer_tag>`: start restarts the tag's timer from zero; stop
// reports the CPU and real time since its last start and leaves it running.
class MA_TIMER_TASK : public MA_TASK {
public:
    const char* get_name() override { return "timer"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    // Timers by tag; tags below the length without a timer are empty slots.
    std::unordered_map<std::int32_t, std::unique_ptr<UT_TIMER>> timers_;
    // Highest started tag + 1.
    std::int64_t length_ = 0;
    bool start_ = false;
    bool stop_ = false;
    std::int32_t tag_ = 0;
};

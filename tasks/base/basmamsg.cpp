// Message and timer commands.
#include "basmamsg.h"

#include "basmamgr.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmamsg";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmamsg_msg_init;

// ---- abort_on_error

int MA_ABORT_ON_ERROR_TASK::execute() {
    Port_MsgStream* stream = MA_MAPMGR::get_mrq_msgstream();
    // With no message stream registered there are no counts to look at, and the command succeeds.
    if (!stream)
        return 0;
    // Widening the first count makes the whole sum 64-bit. Warnings are not part of it, so they do
    // not stop the run.
    std::int64_t problems = std::int64_t{stream->GetErrorCount()} + stream->GetInternalCount() +
                            stream->GetFatalCount();
    if (problems == 0)
        return 0;
    KOR_MSG->issueStatus("\n");
    KOR_MSG->issueStatus("Error found in mapping process, exiting...\n");
    // No return follows, so the function relies on abort not coming back.
    Port_MsgDispatcher::abort();
}

// ---- test_error

int MA_TEST_LOC_ERR_TASK::execute() {
    KOR_MSG->issueError("Testing error message.\n");
    return 0;
}

// ---- print_status

static const char print_status_usage[] = "usage: print_status \"message\"\n";
int MA_PRINT_STATUS_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, print_status_usage))
        return 1;
    message_.set(argv[1]);
    return 0;
}

int MA_PRINT_STATUS_TASK::execute() {
    if (message_.is_set()) {
        KOR_MSG->issueStatus("%s\n", message_.get());
        // The message is used up by printing; running the task again without new arguments prints
        // nothing.
        message_.set(nullptr);
    }
    return 0;
}

// ---- timer

static const char timer_usage[] = "usage: timer start|stop <timer_tag>\n";
int MA_TIMER_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, timer_usage))
        return 1;
    start_ = UT_STR::ICompare(argv[1], "start") == 0;
    stop_ = !start_ && UT_STR::ICompare(argv[1], "stop") == 0;
    if (!parse_number(argv[2], tag_))
        return 1;
    // A negative tag names no timer that could be started.
    return start_ && tag_ < 0 ? 1 : 0;
}

int MA_TIMER_TASK::execute() {
    if (start_) {
        // The first start of a tag creates an empty slot here, which is then filled; a later start
        // reuses the timer and resets it.
        std::unique_ptr<UT_TIMER>& timer = timers_[tag_];
        if (!timer)
            timer = std::make_unique<UT_TIMER>();
        timer->reset();
        // length_ is one past the highest tag started. After starts of 2 and 5 it is 6, so
        // stopping 7 reports no such timer and stopping 3 no valid timer. Widening before the
        // addition keeps tag 2147483647 from overflowing.
        if (tag_ >= length_)
            length_ = std::int64_t{tag_} + 1;
    } else if (stop_) {
        if (tag_ < 0 || tag_ >= length_)
            KOR_MSG->issueFatal(2, "No such timer defined.\n");
        // Uses find because indexing would add an empty slot, and the dereference below needs a
        // real timer.
        auto found = timers_.find(tag_);
        if (found == timers_.end())
            KOR_MSG->issueFatal(2, "No valid timer at tag position.\n");
        // The entry stays in the map, so the same tag can be stopped again without a new start.
        const UT_TIMER& timer = *found->second;
        KOR_MSG->issueStatus("Timer %d stopped, CPU Time: %s, Real Time: %s.\n", tag_,
                             UT_TIMER::asciitime(timer.get_delta_cpu(), 0),
                             UT_TIMER::asciitime(timer.get_delta_real(), 0));
    }
    return 0;
}

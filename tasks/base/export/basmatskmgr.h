// The command interpreter of a map manager: registers command tasks by name,
// evaluates scripts and runs the interactive command loop.
#pragma once

#include "basmatask.h"
#include "tc/tc_task.h"

class UT_STREAM;

// The task manager's own default script ("exit \n"); writable.
extern const char* tskmgr_default_script;

// `exit`: ends the interactive loop. The flag stays set once raised.
class MA_EXIT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "exit"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;
    bool is_done() const { return done_; }

private:
    bool done_ = false;
};

class MA_TSKMGR : public TC_TSKMGR {
public:
    MA_TSKMGR();
    virtual const char* get_default_script();

    // Registers the task under its own name; the manager owns it.
    void add_task(TC_TASK* task);

    // 0 on success; on failure get_result() tells why.
    int eval_script(const char* text);
    int eval_script_file(const char* file);
    int eval_default_script();

    // Reads and evaluates standard input line by line, printing the prompt
    // before each line and the prefix and result after it (after a failure,
    // also the failing command and what led to it, from Tcl's error
    // information), until `exit`, the end of input, or an input that cannot be read. Returns the
    // result of the last line evaluated (0 when none was).
    int eval_commands(const char* prompt, const char* ok_prefix, const char* error_prefix);
    // The same loop over the lines of in (null: "cannot be read").
    int eval_lines(UT_STREAM* in, const char* prompt, const char* ok_prefix,
                   const char* error_prefix);

    bool is_done() const { return exit_task_->is_done(); }

private:
    MA_EXIT_TASK* exit_task_;
};

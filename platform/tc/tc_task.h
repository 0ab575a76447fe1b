// Task manager stand-in: a Tcl interpreter whose commands are task objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct Tcl_Interp;
struct Tcl_Obj;

// One command: the interpreter calls parseargs with the words of the call and,
// when it returned 0, execute. A status other than 0 fails the command.
class TC_TASK {
public:
    TC_TASK() = default;
    virtual ~TC_TASK() = default;
    TC_TASK(const TC_TASK&) = delete;
    TC_TASK& operator=(const TC_TASK&) = delete;

    virtual const char* get_name() = 0;
    virtual int parseargs(int argc, char** argv) = 0;
    virtual int execute() = 0;

    // The result is kept here until the call ends, then copied into the interpreter.
    void set_long_result(long value);
    void set_string_result(const char* text);

    bool has_result() const { return has_result_; }
    const std::string& get_pending_result() const { return result_; }
    void clear_result();

    // What the interpreter's error information adds when this call fails
    // without a result text (a line, or lines, of explanation); cleared before
    // each call.
    void set_error_info(const std::string& text) { error_info_ = text; }
    const std::string& get_error_info() const { return error_info_; }
    // The same for the task's usage text, added only when the call also issued
    // no error message and set no other explanation.
    void set_usage_info(const std::string& text) { usage_info_ = text; }
    const std::string& get_usage_info() const { return usage_info_; }

private:
    std::string result_;
    bool has_result_ = false;
    std::string error_info_;
    std::string usage_info_;
};

class TC_TSKMGR {
public:
    TC_TSKMGR();
    virtual ~TC_TSKMGR();
    TC_TSKMGR(const TC_TSKMGR&) = delete;
    TC_TSKMGR& operator=(const TC_TSKMGR&) = delete;

    // The word runs the task from now on; the manager owns the task.
    void add_task(const char* name, TC_TASK* task);

    // Tcl's completion code: 0 (TCL_OK) on success.
    int eval(char* text);
    int eval_script_file(char* file);
    const char* get_result() const;
    // After a failed evaluation, Tcl's account of its error (errorInfo): the result
    // text, then the commands and file lines the error came through.
    const char* get_error_info();

    // Runs after every call of a task, whatever its status; none by default.
    using AfterCommandHook = std::function<void(TC_TASK& task)>;
    void set_after_command_hook(AfterCommandHook hook) { after_command_ = std::move(hook); }

    // The words registered so far, in registration order (replaced ones included).
    const std::vector<std::string>& get_task_names() const { return names_; }

    // Writes out what Tcl's standard output channel holds.
    static void flush_output();

private:
    // What the interpreter hands each call of a word.
    struct COMMAND {
        TC_TSKMGR* mgr;
        std::unique_ptr<TC_TASK> task;
    };
    // Runs one task for one call. noexcept: nothing may unwind through Tcl's frames.
    static int run_command(void* data, Tcl_Interp* interp, int objc,
                           Tcl_Obj* const objv[]) noexcept;

    Tcl_Interp* interp_;
    std::string error_info_;
    AfterCommandHook after_command_;
    std::vector<std::unique_ptr<COMMAND>> tasks_;
    std::vector<std::string> names_;
};

#include "tc/tc_task.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <tcl.h>

#include "port/port_msg.h"

static Port_MsgDispatcherInit tc_task_msg_init;

namespace {

// Tcl's buffered stdout and C stdio's stdout share descriptor 1: flushing one
// before the other writes keeps output in call order.
void flush_tcl_stdout() {
    if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT))
        Tcl_Flush(out);
}

void flush_callback(void*) {
    flush_tcl_stdout();
}

void start_tcl() {
    static std::once_flag once;
    std::call_once(once, [] {
        Tcl_FindExecutable(nullptr);
        Port_MsgDispatcher::AddFlushCallback(flush_callback, nullptr);
    });
}

} // namespace

void TC_TASK::set_long_result(long value) {
    result_ = std::to_string(value);
    has_result_ = true;
}

void TC_TASK::set_string_result(const char* text) {
    result_ = text ? text : "";
    has_result_ = true;
}

void TC_TASK::clear_result() {
    result_.clear();
    has_result_ = false;
    error_info_.clear();
    usage_info_.clear();
}

TC_TSKMGR::TC_TSKMGR() {
    start_tcl();
    interp_ = Tcl_CreateInterp();
    // No script library is loaded (no `unknown`); `exit` and `source` exist
    // only as the engine registers them.
    Tcl_DeleteCommand(interp_, "exit");
    Tcl_DeleteCommand(interp_, "source");
}

TC_TSKMGR::~TC_TSKMGR() {
    flush_tcl_stdout();
    Tcl_DeleteInterp(interp_);
    tasks_.clear();
}

void TC_TSKMGR::add_task(const char* name, TC_TASK* task) {
    tasks_.push_back(std::make_unique<COMMAND>(COMMAND{this, std::unique_ptr<TC_TASK>(task)}));
    names_.emplace_back(name);
    Tcl_CreateObjCommand(interp_, name, run_command, tasks_.back().get(), nullptr);
}

// Runs one task for one call. noexcept: nothing may unwind through Tcl's frames.
int TC_TSKMGR::run_command(void* data, Tcl_Interp* interp, int objc,
                           Tcl_Obj* const objv[]) noexcept {
    COMMAND* command = static_cast<COMMAND*>(data);
    TC_TASK* task = command->task.get();
    std::vector<std::string> words(static_cast<size_t>(objc));
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (int i = 0; i < objc; ++i) {
        words[i] = Tcl_GetString(objv[i]);
        argv.push_back(words[i].data());
    }
    argv.push_back(nullptr);

    flush_tcl_stdout();
    task->clear_result();
    const std::uint64_t errors = Port_MsgDispatcher::GetErrorsIssued();
    int status = task->parseargs(objc, argv.data());
    if (status == 0)
        status = task->execute();
    std::fflush(stdout);

    Tcl_ResetResult(interp);
    const std::string& text = task->get_pending_result();
    if (task->has_result())
        Tcl_SetObjResult(interp, Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
    // A failure without a text of its own gets the task's explanation in the
    // error information, which the caller's failure report shows.
    if (status != 0 && text.empty()) {
        std::string info = task->get_error_info();
        if (info.empty() && Port_MsgDispatcher::GetErrorsIssued() == errors)
            info = task->get_usage_info();
        if (!info.empty())
            Tcl_AddErrorInfo(interp, (info.front() == '\n' ? info : "\n" + info).c_str());
    }
    task->clear_result();
    if (command->mgr->after_command_)
        command->mgr->after_command_(*task);
    return status == 0 ? TCL_OK : TCL_ERROR;
}

int TC_TSKMGR::eval(char* text) {
    std::fflush(stdout);
    int code = Tcl_EvalEx(interp_, text, -1, TCL_EVAL_GLOBAL);
    flush_tcl_stdout();
    return code;
}

int TC_TSKMGR::eval_script_file(char* file) {
    std::fflush(stdout);
    int code = Tcl_EvalFile(interp_, file);
    flush_tcl_stdout();
    return code;
}

const char* TC_TSKMGR::get_result() const {
    return Tcl_GetStringResult(interp_);
}

// The return options give the error information even for a failure that ran no
// command (a script file that cannot be read), where it is the result text alone.
const char* TC_TSKMGR::get_error_info() {
    Tcl_Obj* options = Tcl_GetReturnOptions(interp_, TCL_ERROR);
    Tcl_IncrRefCount(options);
    Tcl_Obj* key = Tcl_NewStringObj("-errorinfo", -1);
    Tcl_IncrRefCount(key);
    Tcl_Obj* info = nullptr;
    Tcl_DictObjGet(nullptr, options, key, &info);
    error_info_ = info ? Tcl_GetString(info) : Tcl_GetStringResult(interp_);
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    return error_info_.c_str();
}

void TC_TSKMGR::flush_output() {
    flush_tcl_stdout();
}

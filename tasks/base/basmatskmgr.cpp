#include "basmatskmgr.h"

#include <fcntl.h>
#include <string>

#include "ut/ut_str.h"
#include "ut/ut_stream.h"

static const char tskmgr_default_script_text[] = "exit \n";
const char* tskmgr_default_script = tskmgr_default_script_text;

namespace {

const int loop_buffer_size = 4096;

// The one reader of standard input, shared by every loop of the process: a
// reader per loop would lose what an earlier one read ahead. Null while
// descriptor 0 is not readable.
UT_STREAM* stdin_reader() {
    static UT_STREAM* reader = nullptr;
    if (!reader) {
        int flags = fcntl(0, F_GETFL);
        if (flags != -1 && (flags & O_ACCMODE) != O_WRONLY)
            reader = new UT_STREAM(0, UT_STREAM::READ, loop_buffer_size);
    }
    return reader;
}

// Evaluates a writable copy of the text with the given evaluation.
template <class Eval> int eval_copy(const char* text, Eval eval) {
    char* copy = UT_STR::Dup(text ? text : "");
    int result = eval(copy);
    delete[] copy;
    return result;
}

// What Tcl's error information adds to a failure's result text: the failing
// command and what led to it, a line end after each line; empty when nothing.
std::string error_trace(const std::string& result, const std::string& info) {
    std::string trace =
        info.compare(0, result.size(), result) == 0 ? info.substr(result.size()) : info;
    if (!trace.empty() && trace.front() == '\n')
        trace.erase(0, 1);
    return trace.empty() ? trace : trace + "\n";
}

} // namespace

static const char exit_usage[] = "usage: exit\n";

int MA_EXIT_TASK::parseargs(int argc, char**) {
    return check_word_count(argc, 1, 1, exit_usage) ? 0 : 1;
}

int MA_EXIT_TASK::execute() {
    done_ = true;
    return 0;
}

MA_TSKMGR::MA_TSKMGR() : exit_task_(new MA_EXIT_TASK) {
    add_task(exit_task_);
}

const char* MA_TSKMGR::get_default_script() {
    return tskmgr_default_script;
}

void MA_TSKMGR::add_task(TC_TASK* task) {
    TC_TSKMGR::add_task(task->get_name(), task);
}

int MA_TSKMGR::eval_script(const char* text) {
    return eval_copy(text, [this](char* copy) { return eval(copy); });
}

int MA_TSKMGR::eval_script_file(const char* file) {
    return eval_copy(file, [this](char* copy) { return TC_TSKMGR::eval_script_file(copy); });
}

int MA_TSKMGR::eval_default_script() {
    return eval_script(get_default_script());
}

int MA_TSKMGR::eval_commands(const char* prompt, const char* ok_prefix, const char* error_prefix) {
    return eval_lines(stdin_reader(), prompt, ok_prefix, error_prefix);
}

int MA_TSKMGR::eval_lines(UT_STREAM* in, const char* prompt, const char* ok_prefix,
                          const char* error_prefix) {
    UT_STREAM out(1, UT_STREAM::NEW_FILE, loop_buffer_size);
    int result = 0;
    std::string line;
    for (;;) {
        out << prompt;
        out.flush();
        if (!in) {
            out << "setfoffset() == FALSE";
            break;
        }
        if (in->readline(line) == 0) {
            out << "\nreadline() == 0, EOF encountered";
            break;
        }
        result = eval(line.data());
        if (is_done()) {
            out << "is_done() == TRUE";
            break;
        }
        out << (result != 0 ? error_prefix : ok_prefix) << get_result() << "\n";
        if (result != 0)
            out << error_trace(get_result(), get_error_info()).c_str();
        out.flush();
    }
    out << "\n";
    out.flush();
    return result;
}

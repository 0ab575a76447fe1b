#include "fuzz_harness.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "port_msg.h"

namespace {

std::jmp_buf* active_jump = nullptr;

[[noreturn]] void jump_back(Port_MsgEnd, int) {
    if (!active_jump)
        kor_fuzz_finding("fatal message outside a protected run");
    std::longjmp(*active_jump, 1);
}

// Silent capture for the whole process, emptied after every run.
Port_MsgCapture& capture() {
    static Port_MsgCapture* silent = new Port_MsgCapture(true);
    return *silent;
}

} // namespace

bool kor_fuzz_run(void (*body)(void*), void* arg) {
    capture().clear();
    Port_MsgDispatcher::SetTerminateHook(jump_back);
    std::jmp_buf jump;
    std::jmp_buf* outer = active_jump;
    active_jump = &jump;
    bool accepted = false;
    if (setjmp(jump) == 0) {
        body(arg);
        accepted = true;
    }
    active_jump = outer;
    capture().clear();
    return accepted;
}

void kor_fuzz_finding(const char* what) {
    std::fprintf(stderr, "FUZZ FINDING: %s\n", what);
    std::abort();
}

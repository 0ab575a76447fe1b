#include "fuzz_harness.h"

#include <dirent.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "port/port_msg.h"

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

// The descriptors open now, but for the one that lists them (the number it
// takes may belong to a reader's file at the next listing).
std::set<int> open_descriptors() {
    std::set<int> fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.' && std::atoi(e->d_name) != dirfd(dir))
                fds.insert(std::atoi(e->d_name));
        closedir(dir);
    }
    return fds;
}

// A rejected input leaves the files its reader had opened: close them, or a
// long run would run out of descriptors.
void close_abandoned(const std::set<int>& before) {
    for (int fd : open_descriptors())
        if (!before.count(fd) && fd > 2)
            close(fd);
}

} // namespace

bool kor_fuzz_run(void (*body)(void*), void* arg) {
    capture().clear();
    Port_MsgDispatcher::SetTerminateHook(jump_back);
    std::jmp_buf jump;
    std::jmp_buf* outer = active_jump;
    const std::set<int> before = outer ? std::set<int>() : open_descriptors();
    active_jump = &jump;
    bool accepted = false;
    if (setjmp(jump) == 0) {
        body(arg);
        accepted = true;
    }
    active_jump = outer;
    if (!accepted && !outer)
        close_abandoned(before);
    capture().clear();
    return accepted;
}

void kor_fuzz_finding(const char* what) {
    std::fprintf(stderr, "FUZZ FINDING: %s\n", what);
    std::abort();
}

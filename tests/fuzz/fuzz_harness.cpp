#include "fuzz_harness.h"

#include <dirent.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "basmmcct.h"
#include "basmmplist.h"
#include "port/port_msg.h"

namespace {

// A protected run: where a fatal message jumps back to, and the process-wide state
// its input found, to restore when the input is abandoned.
struct Run {
    std::jmp_buf jump;
    std::int32_t walk_depth;
    std::int32_t max_cct_tag;
};

Run* active_run = nullptr;

// Called inside the fatal message, below every frame of the input: the walks those
// frames hold come off the iterator stack while they still exist.
[[noreturn]] void jump_back(Port_MsgEnd, int) {
    if (!active_run)
        kor_fuzz_finding("fatal message outside a protected run");
    PLIST::unwind_walks(active_run->walk_depth);
    std::longjmp(active_run->jump, 1);
}

// The circuits an abandoned input made leave the registry, so that no later input
// reaches them.
void unregister_ccts_after(std::int32_t tag) {
    for (std::int32_t t = tag + 1; t <= MM_CCT::get_max_cct_tag(); ++t)
        if (MM_CCT* cct = MM_CCT::find_cct_by_tag(t))
            cct->unregister();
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
    Run run{{}, PLIST::get_walk_depth(), MM_CCT::get_max_cct_tag()};
    Run* outer = active_run;
    const std::set<int> before = outer ? std::set<int>() : open_descriptors();
    active_run = &run;
    bool accepted = false;
    if (setjmp(run.jump) == 0) {
        body(arg);
        accepted = true;
    }
    active_run = outer;
    if (!accepted) {
        unregister_ccts_after(run.max_cct_tag);
        if (!outer)
            close_abandoned(before);
    }
    capture().clear();
    return accepted;
}

void kor_fuzz_finding(const char* what) {
    std::fprintf(stderr, "FUZZ FINDING: %s\n", what);
    std::abort();
}

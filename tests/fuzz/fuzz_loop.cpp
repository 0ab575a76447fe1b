// The interactive command loop fed a byte stream: lines of any length, NULs,
// invalid UTF-8, unbalanced braces. The Tcl built-ins and the commands that
// name files are taken away from each manager first, so that an input can
// neither touch the file system nor loop for ever.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <set>
#include <string>

#include "basmamgr.h"
#include "basmatskmgr.h"
#include "fuzz_harness.h"
#include "ut/ut_stream.h"

namespace {

const std::set<std::string> file_commands = {"read_cct",  "write_cct", "source",    "read_qdm",
                                             "write_qdm", "dump_file", "build_cct", "write_lnm"};

// A script that deletes every command but the kept ones, the deleting
// commands last.
std::string confinement(MA_TSKMGR* tm) {
    std::string keep;
    for (const std::string& name : tm->get_task_names())
        if (!file_commands.count(name))
            keep += " " + name;
    return "foreach c [info commands] {if {[lsearch -exact {" + keep +
           " foreach info lsearch if rename} $c] < 0} {rename $c {}}}\n"
           "rename info {}; rename lsearch {}; rename if {}; rename foreach {}; rename rename {}\n";
}

// The manager of the inputs so far: a fresh one after `exit` (which stays
// raised) and after a rejected input (abandoned half-way, never deleted).
MA_MAPMGR* manager = nullptr;

MA_TSKMGR* fresh_tskmgr() {
    if (manager && !manager->get_tskmgr()->is_done())
        return manager->get_tskmgr();
    delete manager;
    manager = MA_MAPMGR::create_mapmgr(nullptr);
    MA_TSKMGR* tm = manager->get_tskmgr();
    if (tm->eval_script(confinement(tm).c_str()) != 0)
        kor_fuzz_finding("the confinement script failed");
    return tm;
}

void run_loop(const std::uint8_t* data, std::size_t size) {
    MA_TSKMGR* tm = fresh_tskmgr();
    int fd = memfd_create("fuzz-loop", 0);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) ||
        lseek(fd, 0, SEEK_SET) != 0)
        kor_fuzz_finding("cannot make the input file");
    {
        UT_STREAM in(fd, UT_STREAM::READ, 4096);
        tm->eval_lines(&in, "kormap> ", "", "ERROR: ");
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The loop's prompts and results are of no interest here.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0)
        dup2(null, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!kor_fuzz_protect([&] { run_loop(data, size); }))
        manager = nullptr;
    return 0;
}

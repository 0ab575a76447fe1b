// The import of generated logical designs (tests/support/logical_netlist.h) with the
// base factory: per size, the seconds to generate and to import, the import's time per
// terminal block and the peak memory. A process imports one design, so every size runs
// in a process of its own.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "basmmcct.h"
#include "basmmfactory.h"
#include "bench_timer.h"
#include "logical_netlist.h"
#include "port_msg.h"

namespace {

long peak_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

int run(std::int32_t terminals) {
    auto start = std::chrono::steady_clock::now();
    LogicalNetlistGen gen(1);
    Qdm* qdm = gen.build(terminals);
    const double gen_s = seconds_since(start);
    auto* factory = new MM_FACTORY; // reads the cell-model library
    auto* cct = new MM_CCT(factory);
    Port_MsgCapture quiet;
    start = std::chrono::steady_clock::now();
    cct->read_qdm(qdm);
    const double import_s = seconds_since(start);
    const std::int32_t problems =
        static_cast<std::int32_t>(quiet.get_texts(Port_MsgLevel::Warning).size() +
                                  quiet.get_texts(Port_MsgLevel::Error).size());
    std::printf("| %9d | %8d | %8d | %7.3f | %8.3f | %10.2f | %7ld | %8d |\n",
                gen.stats().terminals, cct->get_num_frags(), cct->get_num_sigs(), gen_s, import_s,
                import_s * 1e6 / gen.stats().terminals, peak_mb(), problems);
    std::fflush(stdout);
    return problems || cct->get_num_frags() != gen.stats().terminals ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--run")
        return run(std::atoi(argv[2]));
    const bool million = argc == 2 && std::string(argv[1]) == "--1m";
    if (argc != 1 && !million) {
        std::fprintf(stderr, "usage: bench_import [--1m]\n");
        return 2;
    }
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        std::fprintf(stderr, "bench_import: cannot find its own program file\n");
        return 2;
    }
    std::vector<std::int32_t> sizes = {10000, 100000};
    if (million)
        sizes.push_back(1000000);
    std::printf("Import of generated logical designs (one process per size)\n"
                "| terminals |    frags |  signals |   gen s | import s | us / block | peak MB | "
                "problems |\n"
                "|-----------|----------|----------|---------|----------|------------|---------|-"
                "---------|\n");
    std::fflush(stdout); // before the rows of the child processes
    int failed = 0;
    for (std::int32_t size : sizes)
        failed += std::system((std::string(self) + " --run " + std::to_string(size)).c_str()) != 0;
    return failed ? 1 : 0;
}

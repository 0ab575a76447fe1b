// The import of generated logical designs (tests/support/logical_netlist.h) with the
// base factory, and the export of each imported circuit as the physical view into the
// same database: per size, the seconds to generate, to import and to export, each
// step's processor time per terminal block and its memory. A process imports one
// design, so every size runs in a process of its own.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "basmmcct.h"
#include "basmmfactory.h"
#include "bench_child.h"
#include "bench_memory.h"
#include "bench_timer.h"
#include "logical_netlist.h"
#include "port/port_msg.h"

namespace {

std::int32_t count_problems(const Port_MsgCapture& capture) {
    return static_cast<std::int32_t>(capture.get_texts(Port_MsgLevel::Warning).size() +
                                     capture.get_texts(Port_MsgLevel::Error).size());
}

int run(std::int32_t terminals) {
    auto start = std::chrono::steady_clock::now();
    LogicalNetlistGen gen(1);
    Qdm* qdm = gen.build(terminals);
    const double gen_s = seconds_since(start);
    auto* factory = new MM_FACTORY; // reads the cell-model library
    auto* cct = new MM_CCT(factory);
    Port_MsgCapture quiet;
    double cpu = cpu_seconds();
    cct->read_qdm(qdm);
    const double import_s = cpu_seconds() - cpu;
    const double import_peak = status_mb("VmHWM");
    const std::int32_t import_problems = count_problems(quiet);

    const double before_export = status_mb("VmRSS");
    reset_peak_memory();
    cpu = cpu_seconds();
    cct->write_qdm(nullptr);
    const double export_s = cpu_seconds() - cpu;
    const double export_mb = status_mb("VmHWM") - before_export;
    const std::int32_t export_problems = count_problems(quiet) - import_problems;

    const double blocks = gen.stats().terminals;
    std::printf("| %9d | %8d | %8d | %7.3f | %8.3f | %8.2f | %7.0f | %8.3f | %8.2f | %9.0f | "
                "%8d | %8d |\n",
                gen.stats().terminals, cct->get_num_frags(), cct->get_num_sigs(), gen_s, import_s,
                import_s * 1e6 / blocks, import_peak, export_s, export_s * 1e6 / blocks, export_mb,
                import_problems, export_problems);
    std::fflush(stdout);
    return import_problems || export_problems || cct->get_num_frags() != gen.stats().terminals ? 1
                                                                                               : 0;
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
    const std::string self = bench_self("bench_import");
    if (self.empty())
        return 2;
    std::vector<std::int32_t> sizes = {10000, 100000};
    if (million)
        sizes.push_back(1000000);
    std::printf("Import and export of generated logical designs (one process per size; "
                "processor seconds)\n"
                "| terminals |    frags |  signals |   gen s | import s | us/block | peak MB | "
                "export s | us/block | export MB | imp. pb. | exp. pb. |\n"
                "|-----------|----------|----------|---------|----------|----------|---------|-"
                "---------|----------|-----------|----------|----------|\n");
    std::fflush(stdout); // before the rows of the child processes
    int failed = 0;
    for (std::int32_t size : sizes)
        failed += std::system((self + " --run " + std::to_string(size)).c_str()) != 0;
    return failed ? 1 : 0;
}

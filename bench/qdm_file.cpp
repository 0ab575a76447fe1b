// Saving and loading design-database files: a flat design of four-input gates
// (each with a LOC property, reading the four gates before it) and a generated
// logical design (tests/support/logical_netlist.h), each of 100k primitive blocks
// (1M too with --1m). Each design is built and saved in a process of its own and
// loaded in another, so that the load's memory is its own: processor seconds and
// MB per second of the save and of the load, and the memory the load adds to the
// process (its peak above the memory before it) against the file's size.
//
//   bench_qdm_file          100k blocks
//   bench_qdm_file --1m     and 1M
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_child.h"
#include "bench_memory.h"
#include "bench_timer.h"
#include "logical_netlist.h"

namespace {

double file_mb(const std::string& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return static_cast<double>(st.st_size) / (1 << 20);
}

int save(const std::string& kind, std::int32_t blocks, const std::string& file) {
    Qdm* qdm = kind == "gates" ? gate_chain_design(blocks) : LogicalNetlistGen(1).build(blocks);
    double cpu = cpu_seconds();
    if (!qdm->Save(file.c_str()))
        return 1;
    double save_s = cpu_seconds() - cpu;
    std::printf("| %-7s | %7d | %7.1f | %6.2f | %9.0f |", kind.c_str(), blocks, file_mb(file),
                save_s, file_mb(file) / save_s);
    std::fflush(stdout);
    delete qdm;
    return 0;
}

int load(const std::string& file) {
    const double before = status_mb("VmRSS");
    double cpu = cpu_seconds();
    Qdm qdm(file.c_str(), "bench", "1", false);
    if (!qdm.Open(file.c_str(), nullptr))
        return 1;
    double load_s = cpu_seconds() - cpu;
    const double added = status_mb("VmHWM") - before;
    std::printf(" %6.2f | %9.0f | %7.0f | %5.2f |\n", load_s, file_mb(file) / load_s, added,
                added / file_mb(file));
    std::fflush(stdout);
    qdm.SetReadOnly(true);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--save")
        return save(argv[2], std::atoi(argv[3]), argv[4]);
    if (argc == 3 && std::string(argv[1]) == "--load")
        return load(argv[2]);
    const bool million = argc == 2 && std::string(argv[1]) == "--1m";
    if (argc != 1 && !million) {
        std::fprintf(stderr, "usage: bench_qdm_file [--1m]\n");
        return 2;
    }
    const std::string self = bench_self("bench_qdm_file");
    if (self.empty())
        return 2;
    std::vector<std::int32_t> sizes = {100000};
    if (million)
        sizes.push_back(1000000);
    const std::string file = "/tmp/bench_qdm_file." + std::to_string(getpid()) + ".qdb";
    std::printf(
        "Design files saved and loaded (processor seconds; load MB: the memory the load "
        "adds, and its ratio to the file)\n"
        "| design  |  blocks | file MB | save s | save MB/s | load s | load MB/s | "
        "load MB | ratio |\n"
        "|---------|---------|---------|--------|-----------|--------|-----------|---------|"
        "-------|\n");
    std::fflush(stdout);
    int failed = 0;
    for (std::int32_t size : sizes) {
        for (const char* kind : {"gates", "logical"}) {
            const std::string run = self + " --save " + kind + " " + std::to_string(size) + " " +
                                    file + " && " + self + " --load " + file;
            failed += std::system(run.c_str()) != 0;
            std::remove(file.c_str());
        }
    }
    return failed ? 1 : 0;
}

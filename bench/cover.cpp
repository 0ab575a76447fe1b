// The LUT cover on large generated netlists: a ripple-carry adder, an array
// multiplier and random logic, and in and-inverter form a majority voter, the
// multiplier and random logic, each covered for K = 4 and 6 in the three modes.
// Every run reads the netlist's dump twice, covers the first copy, records every
// signal's values under seeded random vectors on the second and checks the cover:
// no LUT wider than K, the same values on every surviving signal, and every signal
// that must survive still there. One row per run: the cover's stats (LUTs, LUT
// depth, sub-circuits, refused collapses; the cut enumeration's candidate pairs,
// those its index skipped, limit warnings), the LUTs left driving nothing, the
// cover's processor time beside the time to read the dump, the simulation time,
// the memory the read dump takes and the peak memory the cover adds to it (at full
// size; the small matrix shares one process and one heap).
//
//   bench_cover            the matrix at 100k+ gates, each run in its own process
//   bench_cover --small    the same matrix at a few thousand gates, in this process
//   bench_cover --run DUMP NAME GATES K MODE   one run (what the matrix starts)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "basmalutmp.h"
#include "basmmcheck.h"
#include "bench_child.h"
#include "bench_memory.h"
#include "bench_timer.h"
#include "cover_netlist.h"

namespace {

constexpr std::int32_t vector_words = 4; // 256 random vectors

MM_CCT* read_dump(const std::string& file) {
    auto* cct = new MM_CCT(static_cast<MM_FACTORY*>(nullptr));
    cct->read_mmm(file.c_str(), static_cast<Qdh_PrimDesign*>(nullptr));
    return cct;
}

// LUTs whose output drives nothing.
std::int32_t unloaded_luts(MM_CCT* cct) {
    std::int32_t n = 0;
    for (MM_FRAG* f : LutSim::lut_order(cct)) {
        MM_SIG* s = f->get_single_out_pin()->get_sig();
        n += !s || s->get_num_load_pins() == 0;
    }
    return n;
}

std::uint64_t vector_word(const std::string& name, std::int32_t w) {
    std::seed_seq seed(name.begin(), name.end());
    std::mt19937_64 rng(seed);
    rng.discard(static_cast<unsigned long long>(w));
    return rng();
}

// One run; answers the number of failed checks after printing its row.
int run(const std::string& dump, const std::string& name, std::int32_t gates, int k,
        const char* mode) {
    // The copy to cover is read first, so that its memory and the cover's are
    // measured on a fresh heap.
    const double before_read = status_mb("VmRSS");
    double start = cpu_seconds();
    MM_CCT* cct = read_dump(dump);
    const double read_time = cpu_seconds() - start;
    const double read_mb = status_mb("VmRSS") - before_read;
    cct->simulate();
    const std::int32_t unloaded_before = unloaded_luts(cct);
    const std::vector<std::string> survivors = gen_must_survive(cct);
    reset_peak_memory();
    const double before_cover = status_mb("VmRSS");
    start = cpu_seconds();
    MA_LUT_DYNAM dynam(cct, mode, 0);
    {
        Port_MsgCapture quiet; // the cover's trace line and any limit warnings
        dynam.cover(0, static_cast<unsigned short>(k));
    }
    const double cover_time = cpu_seconds() - start;
    const double cover_mb = status_mb("VmHWM") - before_cover;
    const MA_COVER_STATS& stats = dynam.get_stats();

    MM_CCT* reference = read_dump(dump);
    start = cpu_seconds();
    reference->simulate();
    const double sim_time = cpu_seconds() - start;
    const LutSim before(reference, vector_words, vector_word);
    delete reference;

    int failed = 0;
    auto fail = [&failed](const std::string& what) {
        if (failed++ < 5)
            std::fprintf(stderr, "check failed: %s\n", what.c_str());
    };
    std::int32_t luts = 0;
    for (MM_FRAG* f : LutSim::lut_order(cct)) {
        ++luts;
        if (f->get_num_in_pins() > k)
            fail(std::string("LUT wider than K: ") + f->get_name());
    }
    if (luts != cct->get_num_frags())
        fail("LUTs that no order reaches");
    if (luts != stats.luts)
        fail("LUT count of the stats");
    for (const std::string& problem : mm_check_cct(cct))
        fail("circuit check: " + problem);
    const LutSim after(cct, vector_words, vector_word);
    for (const auto& [sig, words] : after.values())
        if (before.values().count(sig) && before.values().at(sig) != words)
            fail("values changed on " + sig);
    for (const std::string& sig : survivors)
        if (!cct->find_sig_by_name(sig.c_str()))
            fail("signal gone: " + sig);
    // Merging a cone can make one of its leaves redundant, and the leaf's LUT
    // then drives nothing (left for trimming); a collapse is refused only for
    // such an interior, whose load an earlier merge dropped.
    const std::int32_t dead = unloaded_luts(cct) - unloaded_before;
    if (stats.refused_collapses > dead)
        fail("refused collapses of LUTs that still drive a load");
    std::printf("| %-14s | %7d | %d | %-8s | %7d | %5d | %7d | %7d | %5d | %8.3f | %7.3f | %7.1f "
                "| %11lld | %11lld | %5d | %7.3f | %7.1f | %8.1f |%s\n",
                name.c_str(), gates, k, mode, stats.luts, stats.lut_depth, stats.subccts,
                stats.refused_collapses, dead, cover_time, read_time, cover_time / read_time,
                static_cast<long long>(stats.pairs), static_cast<long long>(stats.skipped_pairs),
                stats.limit_warnings, sim_time, read_mb, cover_mb, failed ? " FAILED" : "");
    std::fflush(stdout);
    delete cct;
    return failed;
}

void print_header() {
    std::printf(
        "| netlist        |   gates | K | mode     |    LUTs | depth | subccts | refused |  dead "
        "|  cover s |  read s | cov/rd |       pairs |     skipped | warns |   sim s | read MB "
        "| cover MB |\n"
        "|----------------|---------|---|----------|---------|-------|---------|---------|------"
        "-|----------|---------|--------|-------------|-------------|-------|---------|---------"
        "|----------|\n");
    std::fflush(stdout); // before the rows of the child processes
}

struct Design {
    std::string name;
    GenNetlist netlist;
};

std::vector<Design> designs(bool small) {
    return {{"adder", gen_adder(small ? 600 : 20000)},
            {"multiplier", gen_multiplier(small ? 22 : 130)},
            {"random", gen_random(small ? 3000 : 100000, 1)},
            {"aig-voter", gen_aig_voter(small ? 101 : 1001)},
            {"aig-multiplier", gen_aig_form(gen_multiplier(small ? 8 : 32))},
            {"aig-random", gen_aig_random(small ? 3000 : 100000, 1)}};
}

std::string write_dump(const Design& d) {
    const std::string file =
        "/tmp/kor_bench_cover_" + std::to_string(getpid()) + "_" + d.name + ".mmm";
    std::ofstream(file) << gen_dump(d.netlist);
    return file;
}

// The matrix; at full size every run is a child process, so that its peak memory
// is its own.
int matrix(bool small, const std::string& self) {
    print_header();
    int failed = 0;
    for (const Design& d : designs(small)) {
        const std::string file = write_dump(d);
        const auto gates = static_cast<std::int32_t>(d.netlist.gates.size());
        for (int k : {4, 6})
            for (const char* mode : {"area", "speed", "balanced"}) {
                if (small) {
                    failed += run(file, d.name, gates, k, mode) ? 1 : 0;
                    continue;
                }
                const std::string cmd = self + " --run " + file + " " + d.name + " " +
                                        std::to_string(gates) + " " + std::to_string(k) + " " +
                                        mode;
                failed += std::system(cmd.c_str()) != 0 ? 1 : 0;
            }
        std::remove(file.c_str());
    }
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::string(argv[1]) == "--run")
        return run(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argv[6]) ? 1 : 0;
    if (argc == 2 && std::string(argv[1]) == "--small")
        return matrix(true, argv[0]);
    if (argc != 1) {
        std::fprintf(stderr, "usage: bench_cover [--small]\n");
        return 2;
    }
    const std::string self = bench_self("bench_cover");
    if (self.empty())
        return 2;
    std::printf("LUT cover of generated netlists (%d random vectors per check)\n",
                vector_words * 64);
    return matrix(false, self);
}

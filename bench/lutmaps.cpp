// process_lutmaps on many small user maps: each FMAP covers a tree of three LUTs
// whose four inputs come from a shared pool of 64 signals (each driven by a
// cell), so the pool signals have loads in many maps. The time per map should
// stay about flat as the number of maps grows.
#include <chrono>
#include <cstdio>
#include <string>

#include "basmamgr.h"
#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "bench_cells.h"
#include "bench_timer.h"
#include "lut_sim.h"
#include "port/port_msg.h"

namespace {

constexpr std::int32_t pool_size = 64;

std::string lut(std::int32_t tag, const std::string& name, const char* eqn, std::int32_t in0,
                std::int32_t in1, std::int32_t out) {
    return mmm_text::frag(tag, name, mmm_text::lut_kind(2, eqn), {{"I0", in0}, {"I1", in1}},
                          {{"OUT", out}});
}

// The pool signals p0 .. p63 (tags 1 .. 64), each driven by a cell (tags 1 .. 64), and
// n maps. Map i: y = (p[4i] * p[4i+1]) @ (p[4i+2] + p[4i+3]), pool indices modulo 64,
// on signals l, r, y and tables and, or, xor, covered by the FMAP m.
std::string maps_dump(std::int32_t n) {
    std::string sigs, frags, phantoms;
    for (std::int32_t k = 0; k < pool_size; ++k) {
        sigs += mmm_text::sig(k + 1, "p" + std::to_string(k), "01Z", false);
        frags += cell_block(k + 1, k, 0, k + 1);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const std::string id = std::to_string(i);
        std::int32_t in[4];
        for (std::int32_t k = 0; k < 4; ++k)
            in[k] = (4 * i + k) % pool_size + 1;
        const std::int32_t left = pool_size + 3 * i + 1, right = left + 1, y = left + 2;
        sigs += mmm_text::sig(left, "l" + id, "01Z", false);
        sigs += mmm_text::sig(right, "r" + id, "01Z", false);
        sigs += mmm_text::sig(y, "y" + id, "01Z", true);
        const std::int32_t tag = pool_size + 4 * i + 1;
        frags += lut(tag, "and" + id, "(<0>*<1>)", in[0], in[1], left);
        frags += lut(tag + 1, "or" + id, "(<0>+<1>)", in[2], in[3], right);
        frags += lut(tag + 2, "xor" + id, "(<0>@<1>)", left, right, y);
        phantoms += mmm_text::frag(tag + 3, "m" + id, "MM_LUTMAP_FRAG( FMAP 4 1 )",
                                   {{"I0", in[0]}, {"I1", in[1]}, {"I2", in[2]}, {"I3", in[3]}},
                                   {{"O0", y}});
    }
    return mmm_text::cct(sigs, frags, phantoms);
}

// Seconds of process_lutmaps on n maps.
double run(MA_MAPMGR& mapmgr, std::int32_t n) {
    MM_FACTORY factory;
    auto* cct = new MM_CCT(&factory);
    mmm_text::read(cct, maps_dump(n));
    cct->simulate();
    const std::string command = "process_lutmaps " + std::to_string(cct->get_tag());
    Port_MsgCapture quiet;
    auto start = std::chrono::steady_clock::now();
    const int status = mapmgr.eval_script(command.c_str());
    double t = seconds_since(start);
    if (status != 0 || cct->get_num_phantoms() != 0 || count_luts(cct) != n)
        std::printf("process_lutmaps: status %d, %d maps and %d LUTs left of %d\n", status,
                    cct->get_num_phantoms(), count_luts(cct), n);
    delete cct;
    return t;
}

} // namespace

int main() {
    MA_MAPMGR mapmgr;
    std::printf("process_lutmaps: FMAPs of three LUTs on a pool of %d signals\n", pool_size);
    std::printf("%10s %12s %14s\n", "maps", "seconds", "ns per map");
    for (std::int32_t n = 1000; n <= 100000; n *= 10) {
        const double t = run(mapmgr, n);
        std::printf("%10d %12.3f %14.1f\n", n, t, t * 1e9 / n);
    }
    return 0;
}

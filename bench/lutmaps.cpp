// process_lutmaps on many small user maps: each FMAP covers a tree of three LUTs
// whose four inputs come from a shared pool of 64 signals (each driven by a
// cell), so the pool signals have loads in many maps. The time per map should
// stay about flat as the number of maps grows.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "basmamgr.h"
#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmlut.h"
#include "basmmlutmap.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "bench_cells.h"
#include "bench_timer.h"
#include "port_msg.h"

namespace {

constexpr std::int32_t pool_size = 64;

MM_FRAG* add_named(MM_CCT_NUGGET* nug, MM_FRAG_NUGGET* kind, const std::string& name) {
    MM_FRAG* frag = nug->create_frag(kind);
    nug->set_frag_tag(frag, nug->get_frag_tag_hash()->get_next_tag());
    nug->get_nugget(frag)->set_xref(nug->get_xref_cache()->find_create_xref(name.c_str()));
    return frag;
}

MM_FRAG* add_lut(MM_CCT_NUGGET* nug, const std::string& name, const char* eqn, MM_SIG* in0,
                 MM_SIG* in1, MM_SIG* out) {
    MM_FRAG* lut = add_named(nug, new MM_LUT_NUGGET(2, eqn), name);
    nug->add_frag(lut);
    nug->connect(lut->get_in_pin_by_count(0), in0);
    nug->connect(lut->get_in_pin_by_count(1), in1);
    nug->connect(lut->get_out_pin_by_count(0), out);
    return lut;
}

// Map i: y = (p[4i] * p[4i+1]) @ (p[4i+2] + p[4i+3]), pool indices modulo 64.
void add_map(MM_CCT* cct, MM_CCT_NUGGET* nug, const std::vector<MM_SIG*>& pool, std::int32_t i) {
    const std::string id = std::to_string(i);
    MM_SIG* in[4];
    for (std::int32_t k = 0; k < 4; ++k)
        in[k] = pool[static_cast<std::size_t>((4 * i + k) % pool_size)];
    MM_SIG* left = nug->create_sig(("l" + id).c_str());
    MM_SIG* right = nug->create_sig(("r" + id).c_str());
    MM_SIG* y = nug->create_sig(("y" + id).c_str());
    nug->get_nugget(y)->set_no_clip();
    add_lut(nug, "and" + id, "(<0>*<1>)", in[0], in[1], left);
    add_lut(nug, "or" + id, "(<0>+<1>)", in[2], in[3], right);
    add_lut(nug, "xor" + id, "(<0>@<1>)", left, right, y);
    MM_FRAG* map = add_named(nug, new MM_LUTMAP_NUGGET(4, 1), "m" + id);
    nug->add_phantom(map);
    map->set_pm_type("FMAP");
    for (std::int32_t k = 0; k < 4; ++k)
        cct->connect_phantom_pin(map->get_in_pin_by_count(k), in[k]);
    cct->connect_phantom_pin(map->get_out_pin_by_count(0), y);
}

std::int32_t count_luts(MM_CCT* cct) {
    std::int32_t n = 0;
    PLIST_ITER it;
    cct->push_frag_iter(it);
    for (MM_FRAG* f = cct->get_first_frag(it); f; f = cct->get_next_frag(it))
        n += f->is_lut() ? 1 : 0;
    cct->pop_frag_iter(it);
    return n;
}

// Seconds of process_lutmaps on n maps.
double run(MA_MAPMGR& mapmgr, std::int32_t n) {
    MM_FACTORY factory;
    auto* cct = new MM_CCT(&factory);
    MM_CCT_NUGGET* nug = cct->get_nugget(cct);
    std::vector<MM_SIG*> pool;
    for (std::int32_t k = 0; k < pool_size; ++k) {
        pool.push_back(nug->create_sig(("p" + std::to_string(k)).c_str()));
        nug->connect(add_cell(nug, k)->get_out_pin_by_count(0), pool.back());
    }
    for (std::int32_t i = 0; i < n; ++i)
        add_map(cct, nug, pool, i);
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

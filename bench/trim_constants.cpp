// Constant merging and trimming on large circuits: a constant signal whose loads all
// move to the gathered constant, and a trimming pass over a circuit of unobserved frags
// (each in its own annotation, half of them buffers, walked in random order).
// Each time per load or frag should stay about flat as the circuit grows.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "basmmcct.h"
#include "basmmdoodle.h"
#include "basmmfrag.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "bench_cells.h"
#include "bench_timer.h"

namespace {

// Merges an undriven constant with n loads into the gathered constant.
double merge(std::int32_t n) {
    auto* cct = new MM_DOODLE_CCT();
    MM_SIG* to = cct->add_constant_sig(1, "GLOBAL_LOGIC1");
    MM_SIG* from = cct->add_constant_sig(1, "from");
    for (std::int32_t i = 0; i < n; ++i)
        cct->connect(add_cell(cct, i)->get_in_pin_by_count(0), from, 0);
    auto start = std::chrono::steady_clock::now();
    const bool merged = cct->merge_constant_sigs(from, to);
    double t = seconds_since(start);
    if (!merged || to->get_num_load_pins() != n)
        std::printf("merge moved %d of %d loads\n", to->get_num_load_pins(), n);
    delete cct;
    return t;
}

// Frags in a fixed random order.
int shuffled(const void* a, const void* b) {
    auto key = [](const void* f) {
        return static_cast<std::uint32_t>(static_cast<const MM_FRAG*>(f)->get_tag()) * 2654435761u;
    };
    return key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0;
}

// n frags, each in its own annotation, frag i reading signal ai and driving bi, which
// nothing observes; every other one a buffer table, the rest cells (whose inputs are
// marked redundant, as cells without rules are not simulated). Simulation lists the
// buffers in frag order; the frags are then put in random order.
MM_CCT* unobserved_frags(std::int32_t n) {
    std::string sigs, frags, annos;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::string id = std::to_string(i);
        const std::int32_t in = 2 * i + 1;
        sigs += mmm_text::sig(in, "a" + id, "01", false);
        sigs += mmm_text::sig(in + 1, "b" + id, "01", false);
        frags += i % 2 ? cell_block(i + 1, i, in, in + 1, "redundant")
                       : mmm_text::frag(i + 1, "F" + id, mmm_text::lut_kind(1, "<0>"), {{"I0", in}},
                                        {{"OUT", in + 1}});
        annos += "MM_ANNO( default MM_ANNO_FRAGS( " + std::to_string(i + 1) +
                 " ) MM_ANNO_LOGBLKS( ) ) \n";
    }
    auto* cct = new MM_CCT(static_cast<MM_FACTORY*>(nullptr));
    mmm_text::read(cct, mmm_text::cct(sigs, frags, "", annos));
    cct->simulate();
    cct->sort_frags(shuffled);
    return cct;
}

// Trims n unobserved frags, then their signals, as the trimming pass does.
double trim(std::int32_t n) {
    MM_CCT* cct = unobserved_frags(n);
    auto start = std::chrono::steady_clock::now();
    for (MM_FRAG* frag : mm_frags(cct))
        cct->trim_frag(frag);
    for (MM_SIG* sig : mm_sigs(cct))
        cct->trim_sig(sig);
    double t = seconds_since(start);
    if (cct->get_num_frags() != 0 || cct->get_num_sigs() != 0 || cct->get_num_bufinvs() != 0)
        std::printf("trim left %d frags, %d signals\n", cct->get_num_frags(), cct->get_num_sigs());
    delete cct;
    return t;
}

} // namespace

int main() {
    std::printf("constant merge and trimming: nanoseconds per load or frag\n");
    std::printf("%10s %16s %16s\n", "entries", "merge constant", "trim pass");
    for (std::int32_t n = 25000; n <= 100000; n *= 2)
        std::printf("%10d %16.1f %16.1f\n", n, merge(n) * 1e9 / n, trim(n / 2) * 2e9 / n);
    return 0;
}

// Constant merging and trimming on large circuits: a constant signal whose loads all
// move to the gathered constant, and a trimming pass over a circuit of unobserved frags
// (each in its own annotation, half of them buffers, listed as buffers in random order).
// Each time per load or frag should stay about flat as the circuit grows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "bench_cells.h"
#include "bench_timer.h"

namespace {

// Merges an undriven constant with n loads into the gathered constant.
double merge(std::int32_t n) {
    MM_FACTORY factory;
    auto* cct = new MM_CCT(&factory);
    MM_CCT_NUGGET* nug = cct->get_nugget(cct);
    MM_SIG* to = cct->add_constant_sig(1, "GLOBAL_LOGIC1");
    MM_SIG* from = cct->add_constant_sig(1, "from");
    for (std::int32_t i = 0; i < n; ++i)
        nug->connect(add_cell(nug, i)->get_in_pin_by_count(0), from);
    auto start = std::chrono::steady_clock::now();
    const bool merged = cct->merge_constant_sigs(from, to);
    double t = seconds_since(start);
    if (!merged || to->get_num_load_pins() != n)
        std::printf("merge moved %d of %d loads\n", to->get_num_load_pins(), n);
    delete cct;
    return t;
}

// Trims n unobserved frags, then their signals, as the trimming pass does.
double trim(std::int32_t n) {
    MM_FACTORY factory;
    auto* cct = new MM_CCT(&factory);
    MM_CCT_NUGGET* nug = cct->get_nugget(cct);
    std::vector<MM_FRAG*> buffers;
    for (std::int32_t i = 0; i < n; ++i) {
        MM_FRAG* frag = add_cell(nug, i);
        MM_FRAG_NUGGET* fn = nug->get_nugget(frag);
        MM_PIN* in = frag->get_in_pin_by_count(0);
        nug->connect(in, nug->create_sig(("a" + std::to_string(i)).c_str()));
        nug->connect(frag->get_out_pin_by_count(0),
                     nug->create_sig(("b" + std::to_string(i)).c_str()));
        in->set_redundant(fn, 1);
        auto* anno = new MM_ANNO(frag, nullptr);
        fn->add_anno(anno);
        nug->add_anno(anno);
        if (i % 2 == 0) {
            fn->set_bufinv_in_pin(in);
            buffers.push_back(frag);
        }
    }
    // The trimming walk then takes buffers off anywhere in their list.
    std::shuffle(buffers.begin(), buffers.end(), std::mt19937(7));
    for (MM_FRAG* frag : buffers)
        nug->get_bufinvs()->append(frag, 4);
    auto start = std::chrono::steady_clock::now();
    PLIST_ITER it;
    cct->push_frag_iter(it);
    for (MM_FRAG* frag = cct->get_first_frag(it); frag; frag = cct->get_next_frag(it))
        cct->trim_frag(frag);
    cct->pop_frag_iter(it);
    cct->push_sig_iter(it);
    for (MM_SIG* sig = cct->get_first_sig(it); sig; sig = cct->get_next_sig(it))
        cct->trim_sig(sig);
    cct->pop_sig_iter(it);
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

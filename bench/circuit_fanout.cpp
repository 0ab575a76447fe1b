// High-fanout nets and large annotations: loads connected to one signal and then
// disconnected one by one in connection order, and frags taken out of one annotation
// in order (during a walk of it, and without). Each time per entry should stay about flat.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "basmmanno.h"
#include "basmmdoodle.h"
#include "basmmfrag.h"
#include "basmmwalk.h"
#include "bench_cells.h"
#include "bench_timer.h"

namespace {

struct Fanout {
    double connect = 0;
    double disconnect = 0;
};

Fanout fanout(std::int32_t n) {
    auto* cct = new MM_DOODLE_CCT();
    std::vector<MM_PIN*> loads;
    for (std::int32_t i = 0; i < n; ++i)
        loads.push_back(add_cell(cct, i)->get_in_pin_by_count(0));
    MM_SIG* sig = cct->add_sig("S");
    Fanout t;
    auto start = std::chrono::steady_clock::now();
    for (MM_PIN* pin : loads)
        cct->connect(pin, sig, 0);
    t.connect = seconds_since(start);
    start = std::chrono::steady_clock::now();
    for (MM_PIN* pin : loads)
        cct->disconnect_pin(pin);
    t.disconnect = seconds_since(start);
    delete cct;
    return t;
}

// Takes every frag out of an annotation of n frags, in order, during a walk or not.
double anno_removal(std::int32_t n, bool walking) {
    std::vector<char> frags(static_cast<std::size_t>(n));
    auto frag = [&](std::int32_t i) { return reinterpret_cast<MM_FRAG*>(&frags[i]); };
    MM_ANNO anno(static_cast<signed char>(0));
    for (std::int32_t i = 0; i < n; ++i)
        anno.add_frag(frag(i));
    auto start = std::chrono::steady_clock::now();
    if (walking) {
        for (MM_FRAG* f : mm_frags(&anno))
            anno.remove_frag(f);
    } else {
        for (std::int32_t i = 0; i < n; ++i)
            anno.remove_frag(frag(i));
    }
    double t = seconds_since(start);
    if (anno.get_num_frags() != 0)
        std::printf("annotation kept %d frags\n", anno.get_num_frags());
    return t;
}

} // namespace

int main() {
    std::printf("circuit fanout: nanoseconds per load or frag\n");
    std::printf("%10s %12s %14s %18s %18s\n", "entries", "connect", "disconnect",
                "anno during walk", "anno in order");
    for (std::int32_t n = 50000; n <= 200000; n *= 2) {
        Fanout f = fanout(n);
        std::printf("%10d %12.1f %14.1f %18.1f %18.1f\n", n, f.connect * 1e9 / n,
                    f.disconnect * 1e9 / n, anno_removal(n / 2, true) * 2e9 / n,
                    anno_removal(n / 2, false) * 2e9 / n);
    }
    return 0;
}

// Saving and loading a design database of 100k four-input gates (about a
// million objects): times and the peak memory of each step.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "qdm/qdm_builder.h"
#include "qdm/qdm_io.h"

namespace {

long peak_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    const int gates = 100000;
    const std::string file = "/tmp/bench_qdm_file.qdb";
    auto start = std::chrono::steady_clock::now();
    Qdm_Builder b(file.c_str());
    Qdm_View* view = b.view(b.design("big"), "EXPANDED");
    Qdm_Block* top = b.top(view, "big");
    std::vector<Qdm_Signal*> outs;
    outs.reserve(gates);
    for (int i = 0; i < gates; ++i) {
        Qdm_Block* g = b.prim(top, ("g" + std::to_string(i)).c_str(), 2, 4, i + 1);
        b.prop(g, "LOC", "SLICE_X1Y1");
        for (int k = 0; k < 4 && i > k; ++k)
            b.connect(outs[static_cast<std::size_t>(i - 1 - k)], g->GetPin(k));
        outs.push_back(b.signal(top, ("n" + std::to_string(i)).c_str(), {g->GetPin(4)}));
    }
    std::printf("qdm_file: %d gates built in %.2f s, peak %ld MB\n", gates, seconds_since(start),
                peak_mb());
    start = std::chrono::steady_clock::now();
    if (!b.save())
        return 1;
    struct stat st {};
    ::stat(file.c_str(), &st);
    std::printf("qdm_file: saved %lld MB in %.2f s, peak %ld MB\n",
                static_cast<long long>(st.st_size) >> 20, seconds_since(start), peak_mb());
    start = std::chrono::steady_clock::now();
    Qdm qdm(file.c_str(), "bench", "1", false);
    if (!qdm.Open(file.c_str(), nullptr))
        return 1;
    std::printf("qdm_file: loaded in %.2f s, peak %ld MB\n", seconds_since(start), peak_mb());
    std::remove(file.c_str());
    return 0;
}

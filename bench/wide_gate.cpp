// The import of one wide AND gate: N input pads feed one N-input AND, whose output
// goes through an output buffer to an output pad. Per width, the processor seconds
// of the import (building the gate's function and simulating the circuit) and of a
// second simulation of the imported circuit. A process imports one design, so every
// width runs in a process of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "basmmcct.h"
#include "basmmfactory.h"
#include "bench_child.h"
#include "bench_timer.h"
#include "port/port_msg.h"
#include "qdm/qdm_builder.h"

namespace {

constexpr int PRIM_BUF = 0;
constexpr int PRIM_AND = 2;
constexpr int PRIM_PAD = 8;

Qdm* wide_and(std::int32_t width) {
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("wide"), "EXPANDED");
    Qdm_Block* top = b.top(view, "top");
    Qdm_Block* gate = b.prim(top, "and", PRIM_AND, width);
    for (std::int32_t i = 0; i < width; ++i) {
        const std::string name = "p" + std::to_string(i);
        Qdm_Block* pad = b.block(top, name.c_str(), PRIM_PAD);
        Qdm_Pin* pin = b.pin(pad, "PAD", Qdm_Pin::PIN_INPUT, 7);
        b.signal(top, name.c_str(), {pin, gate->GetPin(i)});
    }
    Qdm_Block* obuf = b.prim(top, "obuf", PRIM_BUF, 1);
    b.prop(obuf, "TYPE", "OBUF");
    Qdm_Block* out = b.block(top, "o", PRIM_PAD);
    b.signal(top, "y", {gate->GetPin(width), obuf->GetPin(0)});
    b.signal(top, "o", {obuf->GetPin(1), b.pin(out, "PAD", Qdm_Pin::PIN_OUTPUT, 7)});
    return b.release();
}

int run(std::int32_t width) {
    Qdm* qdm = wide_and(width);
    auto* factory = new MM_FACTORY; // reads the cell-model library
    auto* cct = new MM_CCT(factory);
    Port_MsgCapture quiet;
    double cpu = cpu_seconds();
    cct->read_qdm(qdm);
    const double import_s = cpu_seconds() - cpu;
    cpu = cpu_seconds();
    cct->simulate();
    const double simulate_s = cpu_seconds() - cpu;
    std::printf("| %6d | %5d | %9.3f | %11.3f |\n", width, cct->get_num_frags(), import_s,
                simulate_s);
    std::fflush(stdout);
    return cct->get_num_frags() == width + 3 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--run")
        return run(std::atoi(argv[2]));
    if (argc != 1) {
        std::fprintf(stderr, "usage: bench_wide_gate\n");
        return 2;
    }
    const std::string self = bench_self("bench_wide_gate");
    if (self.empty())
        return 2;
    std::printf("Import of one N-input AND fed by N input pads (one process per width; "
                "processor seconds)\n\n");
    std::printf("|  width | frags | import s | simulate s |\n");
    std::printf("|--------|-------|----------|------------|\n");
    std::fflush(stdout);
    int status = 0;
    for (std::int32_t width : {256, 1024, 4096}) {
        const std::string command = self + " --run " + std::to_string(width);
        if (std::system(command.c_str()) != 0)
            status = 1;
    }
    return status;
}

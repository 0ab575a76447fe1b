// Guided mapping of generated logical designs (tests/support/logical_netlist.h), the
// design's part TGOOD and every pad's net NOCLIP. Per size, kormap maps the design into
// a guide (trim, process_lutmaps, cover 4, write_qdm to a .lnm file); then 1% of the
// gates change function (AND, OR and XOR in turn) and kormap maps the changed design
// again with "-gf", following the guide. Every run is a kormap process of its own: an
// import and an export happen once per process. One row per size: the seconds of the
// first mapping, of do_base_guide and of guide_report, do_base_guide's time per
// thousand gates (about constant when it grows linearly), the guide's blocks, the
// guided ones and the guided share as guide_report counts them, and the frags after
// mapping.
//
//   bench_guided            25k, 50k and 100k gates
//   bench_guided GATES...   the given sizes
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_child.h"
#include "bench_timer.h"
#include "logical_netlist.h"

namespace {

const char map_script[] = "set f [create_factory]\n"
                          "set c [create_cct $f]\n"
                          "read_qdm $c\n"
                          "trim $c\n"
                          "process_lutmaps $c\n"
                          "cover $c 4\n"
                          "write_qdm $c\n";

// Tcl's time gives the microseconds of one evaluation first.
const char guided_script[] = "set f [create_factory]\n"
                             "set c [create_cct $f]\n"
                             "read_qdm $c\n"
                             "set t [lindex [time {do_base_guide $c $f}] 0]\n"
                             "puts \"bench: guide $t\"\n"
                             "cover $c 4\n"
                             "set t [lindex [time {guide_report $c}] 0]\n"
                             "puts \"bench: report $t\"\n"
                             "write_qdm $c\n";

bool is_gate(const Qdm_Block* block) {
    return block->GetPrimType() >= 2 && block->GetPrimType() <= 4; // AND, OR, XOR
}

// The design of about that many gates with its part and its pads' nets protected.
Qdm* build_design(std::int32_t gates, std::int32_t& made) {
    LogicalNetlistGen gen(1);
    Qdm* qdm = gen.build(gates / 3 * 4); // every fourth leaf is a flip-flop
    made = gen.stats().gates;
    Qdm_Design* design = qdm->GetNativeQdm()->designs().front();
    Qdm_Property::NewPropertyString("PART", "TGOOD", design, true, true);
    qdm_walk_blocks(design->views().front()->GetBlock(), [](Qdm_Block* block) {
        if (block->GetPrimType() != 8) // PAD
            return;
        for (Qdm_Pin* pin : block->pins())
            if (Qdm_Signal* sig = pin->GetSignal())
                if (!sig->GetNetwork()->GetPropertyByName("NOCLIP"))
                    Qdm_Property::NewPropertyBool("NOCLIP", sig->GetNetwork(), true, true);
    });
    return qdm;
}

// Every hundredth gate gets the next function.
void change_gates(Qdm* qdm) {
    std::int32_t n = 0;
    qdm_walk_blocks(qdm->GetNativeQdm()->designs().front()->views().front()->GetBlock(),
                    [&n](Qdm_Block* block) {
                        if (is_gate(block) && n++ % 100 == 0)
                            block->SetPrimType(2 + (block->GetPrimType() - 1) % 3);
                    });
}

// kormap in the folder with the arguments; its messages go to messages.txt.
ChildRun run_kormap(const std::string& kormap, const std::string& dir, const std::string& args) {
    return run_child("cd " + dir + " && " + kormap + " " + args + " 2>>messages.txt");
}

// The number after the line's prefix, or -1.
double figure(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atof(line.c_str() + prefix.size());
    return -1;
}

int count_lines(const std::string& file) {
    std::ifstream in(file);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

int run_size(const std::string& bin, std::int32_t size) {
    char pattern[] = "/tmp/kor_bench_guided_XXXXXX";
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "bench_guided: cannot make a work folder\n");
        return 1;
    }
    const std::string dir = pattern;
    std::int32_t gates = 0;
    Qdm* qdm = build_design(size, gates);
    bool ok = qdm->Save((dir + "/d1.qdb").c_str());
    change_gates(qdm);
    ok = qdm->Save((dir + "/d2.qdb").c_str()) && ok;
    delete qdm;
    std::ofstream(dir + "/map.tcl") << map_script;
    std::ofstream(dir + "/guided.tcl") << guided_script;

    const std::string kormap = bin + "/kormap";
    const ChildRun first = run_kormap(kormap, dir, "--design d1.qdb --output g1.lnm -s map.tcl");
    const ChildRun second =
        run_kormap(kormap, dir, "--design d2.qdb --output out2.qdb -s guided.tcl -gf g1.wcd");
    const double guide_s = figure(second.lines, "bench: guide ") * 1e-6;
    const double report_s = figure(second.lines, "bench: report ") * 1e-6;
    const double blocks = figure(second.lines, "Total number of frags in guide LNMs = ");
    const double guided = figure(second.lines, "Total number of guided frags = ");
    const double after = figure(second.lines, "Total number of frags after mapping = ");
    const int messages = count_lines(dir + "/messages.txt");
    ok = ok && first.ok && second.ok && blocks > 0;
    std::printf(
        "| %7d | %7.2f | %8.3f | %8.3f | %11.2f | %7.0f | %7.0f | %7.2f %% | %7.0f | %8d |%s\n",
        gates, first.wall, guide_s, report_s, guide_s * 1e6 / gates, blocks, guided,
        blocks > 0 ? guided * 100.0 / blocks : 0.0, after, messages, ok ? "" : " FAILED");
    std::fflush(stdout);
    if (ok)
        std::system(("rm -rf " + dir).c_str());
    else
        std::fprintf(stderr, "bench_guided: the runs are kept in %s\n", dir.c_str());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::int32_t> sizes;
    for (int i = 1; i < argc; ++i)
        if ((sizes.emplace_back(std::atoi(argv[i]))) <= 0) {
            std::fprintf(stderr, "usage: bench_guided [GATES...]\n");
            return 2;
        }
    if (sizes.empty())
        sizes = {25000, 50000, 100000};
    const std::string self = bench_self("bench_guided");
    if (self.empty())
        return 2;
    std::string bin(self);
    bin.erase(bin.rfind('/'));
    setenv("KOR_DEVICE_PATH", (bin + "/../tests/devmod").c_str(), 1);
    setenv("VOR_MAP_VERBOSE_GUIDE_REPORT", "1", 1);
    std::printf("Guided mapping of generated logical designs, 1%% of the gates changed (kormap "
                "processes)\n"
                "|   gates |   map s |  guide s | report s | guide ms/kg |  blocks |  guided |"
                "     share |   frags | messages |\n"
                "|---------|---------|----------|----------|-------------|---------|---------|"
                "-----------|---------|----------|\n");
    std::fflush(stdout);
    int failed = 0;
    for (std::int32_t size : sizes)
        failed += run_size(bin, size);
    return failed ? 1 : 0;
}

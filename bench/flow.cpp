// The whole mapping flow of examples/flow/flow.tcl on generated logical designs
// (tests/support/logical_netlist.h), from opening the design file to the saved
// mapped file, as kormap runs it: per phase (open and read the file, import, each
// stage, export, save) its processor seconds and the peak resident memory while it
// ran; for the whole run the seconds, microseconds and kilobytes per primitive block
// and the messages; and the checker's verdict on the mapped file (flowcheck, up to
// 100k blocks). Each size is generated, mapped and checked in child processes of
// their own: an import happens once per process.
//
//   bench_flow                25k and 100k primitive blocks
//   bench_flow --1m           and 1M
//   bench_flow BLOCKS...      the given sizes
#include <sys/resource.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basmamgr.h"
#include "basmmcheck.h"
#include "bench_child.h"
#include "bench_memory.h"
#include "bench_timer.h"
#include "logical_netlist.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm.h"

namespace {

constexpr std::int32_t largest_checked = 100000;

// One measured phase, as the child prints it: "phase NAME CPU_S PEAK_MB".
struct Phase {
    std::string name;
    double seconds = 0;
    double peak_mb = 0;
};

class PhaseClock {
public:
    void start() {
        reset_peak_memory();
        cpu_ = cpu_seconds();
    }
    void stop(const std::string& name) {
        std::printf("phase %s %.6f %.1f\n", name.c_str(), cpu_seconds() - cpu_, status_mb("VmHWM"));
    }

private:
    double cpu_ = 0;
};

// The script's complete commands, comments and blank lines left out.
std::vector<std::string> script_commands(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> commands;
    std::string pending, line;
    while (std::getline(in, line)) {
        if (pending.empty() &&
            (line.empty() || line.find_first_not_of(" \t") == std::string::npos ||
             line[line.find_first_not_of(" \t")] == '#'))
            continue;
        pending += line + "\n";
        if (Tcl_CommandComplete(pending.c_str())) {
            commands.push_back(pending);
            pending.clear();
        }
    }
    return commands;
}

// The phase a script command measures: the command a "stage" line runs (the
// import and export by their role), else empty: set-up that the next stage's
// measurement takes in.
std::string phase_of(const std::string& command) {
    std::istringstream words(command);
    std::string first, tag, name;
    words >> first >> tag >> name;
    if (first != "stage")
        return "";
    if (name == "read_qdm")
        return "import";
    if (name == "write_qdm")
        return "export";
    return name;
}

// Reports every problem of the circuit check; true when there is none.
bool check_circuits() {
    const std::vector<std::string> problems = mm_check_all_ccts();
    for (const std::string& problem : problems)
        std::fprintf(stderr, "bench_flow: circuit check: %s\n", problem.c_str());
    return problems.empty();
}

// Maps IN into OUT through the script, as kormap --design IN --output OUT -s SCRIPT.
int run_flow(const char* in, const char* out, const char* script) {
    Port_MsgCapture quiet;
    PhaseClock clock;
    clock.start();
    Qdm* qdm = new Qdm(in, "Korlib", "1.0", false); // freed by CloseAll
    if (!qdm->Open(in, out))
        return 1;
    Qdm_Design* design = qdm->GetNativeQdm()->designs().front();
    Qdm_Txn txn(qdm, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
    Qdh_PrimContext context("Korlib", qdm);
    auto* prim_design = new Qdh_PrimDesign(&context, design); // owned by the context
    Qdh_PrimView* view = prim_design->SpecializeView(design->GetViewByName("EXPANDED"));
    clock.stop("open_and_read");

    MA_MAPMGR::init_qdm(qdm);
    MA_MAPMGR::init_prim_design(prim_design);
    MA_MAPMGR::init_prim_view(view);
    std::unique_ptr<MA_MAPMGR> mapmgr(MA_MAPMGR::create_mapmgr(nullptr));
    const std::vector<std::string> commands = script_commands(script);
    const auto last_stage = std::find_if(commands.rbegin(), commands.rend(), [](const auto& c) {
                                return !phase_of(c).empty();
                            }).base();
    clock.start();
    for (auto command = commands.begin(); command != commands.end(); ++command) {
        if (mapmgr->eval_script(command->c_str()) != 0) {
            std::fprintf(stderr, "bench_flow: %s", mapmgr->get_error_info());
            return 1;
        }
        if (std::string phase = phase_of(*command); !phase.empty()) {
            clock.stop(phase);
            // Once, after the last stage and outside the measurements: the circuits hold.
            if (command + 1 == last_stage && !check_circuits())
                return 1;
            clock.start();
        }
    }
    mapmgr.reset();
    Qdm::CloseAll();
    clock.stop("save");
    std::printf("messages %zu\n", quiet.get_texts(Port_MsgLevel::Warning).size() +
                                      quiet.get_texts(Port_MsgLevel::Error).size());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("system %.3f\n", static_cast<double>(usage.ru_stime.tv_sec) +
                                     1e-6 * static_cast<double>(usage.ru_stime.tv_usec));
    return 0;
}

int make_design(std::int32_t blocks, const char* file) {
    LogicalNetlistGen gen(1);
    std::unique_ptr<Qdm> qdm(gen.build(blocks));
    if (!qdm->Save(file))
        return 1;
    std::printf("blocks %d\n", gen.stats().terminals);
    return 0;
}

struct SizeResult {
    std::int32_t blocks = 0;
    std::vector<Phase> phases;
    double wall = 0;
    double system = 0; // of the processor seconds, those in the kernel
    std::string messages = "-";
    std::string verdict = "-";
    bool ok = false;
};

SizeResult run_size(const std::string& self, const std::string& bin, const std::string& script,
                    std::int32_t size) {
    SizeResult result;
    char pattern[] = "/tmp/kor_bench_flow_XXXXXX";
    if (!mkdtemp(pattern))
        return result;
    const std::string dir = pattern;
    const std::string design = dir + "/gen.qdb";
    const std::string mapped = dir + "/gen_map.qdb";
    ChildRun made = run_child(self + " --make " + std::to_string(size) + " " + design);
    for (const std::string& line : made.lines)
        std::sscanf(line.c_str(), "blocks %d", &result.blocks);
    ChildRun flow =
        made.ok ? run_child(self + " --run " + design + " " + mapped + " " + script) : ChildRun();
    for (const std::string& line : flow.lines) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "phase") {
            Phase& p = result.phases.emplace_back();
            words >> p.name >> p.seconds >> p.peak_mb;
        } else if (kind == "messages") {
            words >> result.messages;
        } else if (kind == "system") {
            words >> result.system;
        }
    }
    result.wall = flow.wall;
    result.ok = made.ok && flow.ok;
    if (result.ok && result.blocks <= largest_checked) {
        const bool same =
            std::system((bin + "/flowcheck " + mapped + " >" + dir + "/check.txt 2>&1").c_str()) ==
            0;
        result.verdict = same ? "equivalent" : "DIFFERS";
        result.ok = same;
    }
    if (result.ok)
        std::system(("rm -rf " + dir).c_str());
    else
        std::fprintf(stderr, "bench_flow: the run of %d blocks is kept in %s\n", size, dir.c_str());
    return result;
}

void print_table(const std::vector<SizeResult>& results) {
    std::printf("| phase            |");
    for (const SizeResult& r : results)
        std::printf(" %9d s | peak MB |", r.blocks);
    std::printf("\n|------------------|");
    for (std::size_t i = 0; i < results.size(); ++i)
        std::printf("-------------|---------|");
    std::printf("\n");
    const std::vector<Phase>& names = results.front().phases;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::printf("| %-16s |", names[i].name.c_str());
        for (const SizeResult& r : results)
            if (i < r.phases.size())
                std::printf(" %11.3f | %7.0f |", r.phases[i].seconds, r.phases[i].peak_mb);
            else
                std::printf(" %11s | %7s |", "-", "-");
        std::printf("\n");
    }
    auto whole = [&](const char* label, auto value) {
        std::printf("| %-16s |", label);
        for (const SizeResult& r : results)
            std::printf(" %11s | %7s |", value(r).c_str(), "");
        std::printf("\n");
    };
    auto fixed = [](double v, int digits) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", digits, v);
        return std::string(text);
    };
    auto cpu = [](const SizeResult& r) {
        double s = 0;
        for (const Phase& p : r.phases)
            s += p.seconds;
        return s;
    };
    auto peak = [](const SizeResult& r) {
        double mb = 0;
        for (const Phase& p : r.phases)
            mb = std::max(mb, p.peak_mb);
        return mb;
    };
    whole("whole run s", [&](const SizeResult& r) { return fixed(cpu(r), 3); });
    whole("of which system", [&](const SizeResult& r) { return fixed(r.system, 3); });
    whole("wall s", [&](const SizeResult& r) { return fixed(r.wall, 3); });
    whole("us/block", [&](const SizeResult& r) { return fixed(cpu(r) * 1e6 / r.blocks, 1); });
    whole("peak MB", [&](const SizeResult& r) { return fixed(peak(r), 0); });
    whole("KB/block", [&](const SizeResult& r) { return fixed(peak(r) * 1024 / r.blocks, 2); });
    whole("messages", [](const SizeResult& r) { return r.messages; });
    whole("checker", [](const SizeResult& r) { return r.verdict; });
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--make")
        return make_design(std::atoi(argv[2]), argv[3]);
    if (argc == 5 && std::string(argv[1]) == "--run")
        return run_flow(argv[2], argv[3], argv[4]);
    std::vector<std::int32_t> sizes;
    bool million = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--1m")
            million = true;
        else if ((sizes.emplace_back(std::atoi(argv[i]))) <= 0) {
            std::fprintf(stderr, "usage: bench_flow [--1m] [BLOCKS...]\n");
            return 2;
        }
    }
    if (sizes.empty())
        sizes = {25000, 100000};
    if (million)
        sizes.push_back(1000000);
    const std::string self = bench_self("bench_flow");
    if (self.empty())
        return 2;
    std::string bin(self);
    bin.erase(bin.rfind('/'));
    const std::string script = std::string(KOR_SOURCE_DIR) + "/examples/flow/flow.tcl";
    std::printf("The flow of examples/flow/flow.tcl on generated logical designs (one process "
                "per size;\nprocessor seconds and peak resident MB of each phase)\n");
    std::fflush(stdout);
    std::vector<SizeResult> results;
    int failed = 0;
    for (std::int32_t size : sizes) {
        results.push_back(run_size(self, bin, script, size));
        failed += !results.back().ok;
    }
    print_table(results);
    return failed ? 1 : 0;
}

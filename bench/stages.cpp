// The mapping stages on large generated netlists: random logic (tests/support/cover_netlist.h)
// with added buffer chains, unobserved cones and flip-flops whose clock enable is
// unconnected (a model with a CE tie-off key, registered here). Each stage runs as its
// command in a map manager; one row per stage and size, with the time per gate, which
// should stay about flat as the netlist grows. After trim, push_bufinv and
// decompose_cct the values of every surviving signal under 256 seeded random vectors
// are checked against the netlist's; a failed check prints `check failed:` and the
// exit status is then 1. The tie-off must leave no flip-flop with CE unconnected. (A
// table whose first inputs form no bound set of the function stays whole: random
// covers keep some tables wider than 4.)
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "basmamgr.h"
#include "basmmmodel.h"
#include "bench_timer.h"
#include "cover_netlist.h"
#include "port/port_msg.h"
#include "ut/ut_cmdargs.h"

namespace {

constexpr std::int32_t vector_words = 4;

std::uint64_t vector_word(const std::string& name, std::int32_t w) {
    std::seed_seq seed(name.begin(), name.end());
    std::mt19937_64 rng(seed);
    rng.discard(static_cast<unsigned long long>(w));
    return rng();
}

// Random logic plus, per 100 gates, a buffer-buffer-inverter chain into an output
// and an unobserved two-gate cone.
GenNetlist netlist(std::int32_t gates) {
    GenNetlist n = gen_random(gates, 18);
    std::mt19937_64 rng(18);
    auto any_sig = [&] { return static_cast<std::int32_t>(rng() % n.num_sigs()); };
    for (std::int32_t i = 0; i < gates / 100; ++i) {
        const std::int32_t s = any_sig();
        std::int32_t chain = n.add_gate({s}, "<0>");
        chain = n.add_gate({chain}, "<0>");
        chain = n.add_gate({chain}, "!<0>");
        n.outputs.push_back(n.add_gate({chain, any_sig()}, "(<0>*<1>)"));
        const std::int32_t cone = n.add_gate({any_sig(), any_sig()}, "(<0>@<1>)");
        n.add_gate({cone}, "!<0>");
    }
    return n;
}

// Registers the model on first use.
void flip_flop_model() {
    static MM_MODEL* ff = [] {
        auto* m = new MM_MODEL("FDCE", 4, 0, 0);
        m->add_in_name("D", 0);
        m->add_in_name("CE", 0);
        m->set_dangle_tie_key("VCC");
        m->add_in_name("C", 0);
        m->add_out_name("Q", 0);
        return m;
    }();
    (void)ff;
}

// The netlist's dump with one flip-flop per 100 gates (D on an existing signal, CE
// unconnected, C on s0, Q on a new observed signal).
std::string dump_with_flip_flops(const GenNetlist& n) {
    flip_flop_model();
    std::string sigs, frags;
    const auto gates = static_cast<std::int32_t>(n.gates.size());
    for (std::int32_t i = 0; i < gates / 100; ++i) {
        const std::int32_t q = n.num_sigs() + i + 1;
        const std::int32_t d = 100 * i % (n.num_sigs() + i) + 1;
        sigs += mmm_text::sig(q, "q" + std::to_string(i), "01Z", true);
        frags += mmm_text::frag(gates + i + 1, "ff" + std::to_string(i), "MM_RULE_FRAG( FDCE )",
                                {{"D", d}, {"CE", 0}, {"C", 1}}, {{"Q", q}});
    }
    std::string text = gen_dump(n);
    // Both lists end the sections of the generated dump.
    text.insert(text.find(") \nMM_ANNO_LIST( "), frags);
    text.insert(text.find(") \nMM_CCT_FRAGS( "), sigs);
    return text;
}

// The dump read into a scratch circuit, simulated.
MM_CCT* build(const std::string& dump) {
    auto* cct = new MM_CCT(static_cast<MM_FACTORY*>(nullptr));
    cct->read_mmm(dump.c_str(), static_cast<Qdh_PrimDesign*>(nullptr));
    cct->simulate();
    return cct;
}

int failed = 0;

void check(const LutSim& before, MM_CCT* cct, const char* stage) {
    const LutSim after(cct, vector_words, vector_word);
    for (const auto& [sig, words] : after.values())
        if (before.values().count(sig) && before.values().at(sig) != words) {
            std::fprintf(stderr, "check failed: %s changed values on %s\n", stage, sig.c_str());
            ++failed;
            return;
        }
}

void row(const char* stage, std::int32_t gates, double seconds) {
    std::printf("| %-16s | %7d | %8.3f | %10.1f |\n", stage, gates, seconds, seconds * 1e9 / gates);
    std::fflush(stdout);
}

void run(MA_MAPMGR& mapmgr, std::int32_t gates) {
    const std::string dump = "bench_stages_" + std::to_string(gates) + ".mmm";
    std::ofstream(dump) << dump_with_flip_flops(netlist(gates));
    Port_MsgCapture quiet; // tie-off's trace lines and the check's messages
    auto timed = [&](MM_CCT* cct, const char* stage, const std::string& args) {
        const std::string line = std::string(stage) + " " + std::to_string(cct->get_tag()) + args;
        auto start = std::chrono::steady_clock::now();
        if (mapmgr.eval_script(line.c_str()) != 0) {
            std::fprintf(stderr, "check failed: %s\n", line.c_str());
            ++failed;
        }
        row(stage, gates, seconds_since(start));
    };

    // "-u" marks every signal no_clip, so it runs on a copy of its own.
    MM_CCT* marked = build(dump);
    timed(marked, "set_no_clip", "");
    delete marked;

    MM_CCT* cct = build(dump);
    const LutSim before(cct, vector_words, vector_word);
    timed(cct, "trim", "");
    check(before, cct, "trim");
    timed(cct, "gather_constants", "");
    timed(cct, "push_bufinv", "");
    check(before, cct, "push_bufinv");
    mapmgr.eval_script(("cover " + std::to_string(cct->get_tag()) + " 6").c_str());
    const LutSim covered(cct, vector_words, vector_word);
    timed(cct, "decompose_cct", " 4 4");
    check(covered, cct, "decompose_cct");
    timed(cct, "tie_off", "");
    if (!cct->find_frag_by_name("ff0")->get_in_pin_by_count(1)->get_sig()) {
        std::fprintf(stderr, "check failed: ff0 still has CE unconnected\n");
        ++failed;
    }
    timed(cct, "logical_drc", "");
    delete cct;
    std::remove(dump.c_str());
}

} // namespace

int main() {
    UT_CMDARGS args;
    args.add_switch("-u");
    MA_MAPMGR::init_utargs(&args);
    MA_MAPMGR mapmgr;
    std::printf("| stage            |   gates |  seconds | ns per gate |\n");
    std::printf("|------------------|---------|----------|-------------|\n");
    for (std::int32_t gates : {25000, 50000, 100000})
        run(mapmgr, gates);
    return failed ? 1 : 0;
}

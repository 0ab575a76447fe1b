// Circuit text dumps of growing size: a generated dump of look-up tables (each
// with its annotation) is read into a circuit and written back, and the text
// written must equal the text generated. The time per frag should stay about flat.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "basmmcct.h"

namespace {

// Equations as the writer spells them, so that the dump written back is the one generated.
const char* const equations[] = {"((<0>*<1>)+(<2>*<3>))", "(<0>@(<1>@(<2>@<3>)))",
                                 "(<0>*(<1>*(<2>*<3>)))", "(((!<0>*<1>)+<0>)*(<2>+!<3>))"};
// Has to agree with the equations above, which refer to inputs <0> to <3>.
constexpr int lut_inputs = 4;
constexpr int num_inputs = 64;

struct Pin {
    std::int32_t frag;
    int index; // -1 for the output
};

// A dump of n four-input look-up tables over 64 primary inputs, each table
// reading four earlier signals chosen by a fixed pseudo-random sequence.
std::string generate_dump(std::int32_t n) {
    // Signal tags start at 1: tags 1 to 64 are the primary inputs and tag 64 + f is the output of
    // table f, so table 1 drives signal 65. Slot 0 of the loads stays empty.
    std::int32_t num_sigs = num_inputs + n;
    std::vector<std::vector<Pin>> loads(static_cast<std::size_t>(num_sigs) + 1);
    // One flat array, four entries per table: input i of table f sits at (f - 1) * 4 + i.
    std::vector<std::int32_t> inputs(static_cast<std::size_t>(n) * lut_inputs);
    std::uint32_t seed = 12345;
    for (std::int32_t f = 1; f <= n; ++f)
        for (int i = 0; i < lut_inputs; ++i) {
            // Unsigned arithmetic wraps at 32 bits by definition, so every run generates the same
            // netlist for a given n.
            seed = seed * 1103515245u + 12345u;
            // The modulus admits only the primary inputs and the outputs of earlier tables: table
            // 1 picks from 1 to 64, table 2 from 1 to 65. The netlist therefore has no cycles. The
            // shift drops the low bits, which repeat with short periods in such a generator. A
            // table may draw the same signal twice.
            std::int32_t sig = 1 + static_cast<std::int32_t>((seed >> 8) % (num_inputs + f - 1));
            inputs[static_cast<std::size_t>(f - 1) * lut_inputs + i] = sig;
            // Loads collect in ascending table and pin order, and the load lines below keep that
            // order; the byte comparison in main depends on it.
            loads[static_cast<std::size_t>(sig)].push_back({f, i});
        }
    auto sig_name = [](std::int32_t s) { return "net_" + std::to_string(s); };
    auto frag_name = [](std::int32_t f) { return "lut_" + std::to_string(f); };
    const std::string banner = "// ////////////////////////////////////// // \n";

    // The spaces before the line ends are part of the compared text, so they matter as much as the
    // words.
    std::ostringstream out;
    out << "// basmmcct 1.1 \n// .mmm created using basmm pslist unknown \n\n"
        << banner << "MM_CCT( \n"
        << banner << "\n"
        << banner << "MM_CCT_SIGS( \n"
        << banner << "\n";
    for (std::int32_t s = 1; s <= num_sigs; ++s) {
        bool primary = s <= num_inputs;
        out << "MM_SIG( " << s << " " << sig_name(s) << " \n    " << (primary ? "01Z" : "01")
            << " \n    MM_DRIVE_PINS( \n";
        // Only table outputs have a driver line; a primary input keeps an empty list.
        if (!primary)
            out << "        // " << s - num_inputs << " OUT " << frag_name(s - num_inputs) << " \n";
        out << "    ) \n    MM_LOAD_PINS( \n";
        for (const Pin& pin : loads[static_cast<std::size_t>(s)])
            out << "        // " << pin.frag << " I" << pin.index << " " << frag_name(pin.frag)
                << " \n";
        out << "    ) \n) \n";
    }
    out << ") \n" << banner << "MM_CCT_FRAGS( \n" << banner << "\n";
    for (std::int32_t f = 1; f <= n; ++f) {
        // The four equations take turns by tag: table 1 gets the second, table 4 the first.
        out << "MM_FRAG( " << f << " " << frag_name(f) << " \n    MM_LUT_FRAG( LUT " << lut_inputs
            << " " << equations[f % 4] << " ) \n    MM_IN_PINS( \n";
        for (int i = 0; i < lut_inputs; ++i) {
            std::int32_t s = inputs[static_cast<std::size_t>(f - 1) * lut_inputs + i];
            out << "        I" << i << " " << s << " // " << sig_name(s) << " \n";
        }
        std::int32_t o = num_inputs + f;
        out << "    ) \n    MM_OUT_PINS( \n        OUT " << o << " 01 // " << sig_name(o)
            << " \n    ) \n) \n";
    }
    out << ") \n\nMM_ANNO_LIST( \n";
    for (std::int32_t f = 1; f <= n; ++f)
        out << "    MM_ANNO( default \n        MM_ANNO_FRAGS( \n            " << f
            << " \n        ) \n        MM_ANNO_LOGBLKS( \n            \n        ) \n    ) \n";
    out << ") \n) \n";
    return out.str();
}

std::string read_file(const std::string& path) {
    // A file that cannot be opened yields an empty string, which then counts as a mismatch.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    // The process id keeps concurrent runs from overwriting each other's files.
    std::string base = "/tmp/kor_bench_dump_" + std::to_string(::getpid());
    std::string in_path = base + "_in.mmm";
    std::string out_path = base + "_out.mmm";
    std::printf("circuit text dump: read and write per frag\n");
    std::printf("%8s %10s %12s %12s %6s\n", "frags", "bytes", "read us", "write us", "same");
    bool all_same = true;
    for (std::int32_t n : {25000, 50000, 100000}) {
        std::string text = generate_dump(n);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(in_path, std::ios::binary) << text;
        auto* cct = new MM_CCT(static_cast<MM_FACTORY*>(nullptr));
        auto start = std::chrono::steady_clock::now();
        cct->read_mmm(in_path.c_str(), static_cast<Qdh_PrimDesign*>(nullptr));
        double read = seconds_since(start);
        start = std::chrono::steady_clock::now();
        cct->write_mmm(out_path.c_str());
        double write = seconds_since(start);
        // Freed outside both timings and before the next size builds its own circuit.
        delete cct;
        bool same = read_file(out_path) == text;
        // A mismatch does not stop the larger sizes; it shows in its row and in the exit status.
        all_same = all_same && same;
        // Seconds become microseconds per frag: 0.5 s for 25000 frags prints as 20.000.
        std::printf("%8d %10zu %12.3f %12.3f %6s\n", n, text.size(), 1e6 * read / n,
                    1e6 * write / n, same ? "yes" : "NO");
    }
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    return all_same ? 0 : 1;
}

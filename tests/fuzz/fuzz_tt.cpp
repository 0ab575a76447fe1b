// Truth-table strings: read, write, read again; the writings must agree, and
// the conversions of an accepted table must not fail.
#include "basmmbdd.h"
#include "basmmtt.h"
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = kor_fuzz_text(data, size);
    std::string first;
    if (!kor_fuzz_protect(
            [&] { first = kor_fuzz_written(MM_TT_FUNC::read_from_name(text.c_str())); }) ||
        first.empty())
        return 0;
    // A wide table is written as its minterms (a megabyte for 14 variables);
    // its round trip is linear but would pass the hang limit of the
    // instrumented build, so only writings up to the input bound go round.
    if (first.size() > 65536)
        return 0;
    std::string second;
    if (!kor_fuzz_protect([&] {
            MM_TT_FUNC* g = MM_TT_FUNC::read_from_name(first.c_str());
            if (!g)
                return;
            // The conversions of small tables only: the minterm writers need
            // two variables, and wide tables would slow the run down.
            if (g->get_num_vars() >= 2 && g->get_num_vars() <= 8) {
                delete[] g->create_sop_string();
                delete g->create_bdd_from_tt();
            }
            second = kor_fuzz_written(g);
        }))
        kor_fuzz_finding("a written truth table is rejected when read back or converted");
    if (first != second)
        kor_fuzz_finding("a written truth table reads back differently");
    return 0;
}

// Equation strings: read, write, read again; the two writings must agree.
#include "basmmbdd.h"
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = kor_fuzz_text(data, size);
    std::string first;
    // A fatal message or a null function, written as "", just ends the run: arbitrary bytes need
    // not be an equation.
    if (!kor_fuzz_protect(
            [&] { first = kor_fuzz_written(MM_BDD_FUNC::read_from_name(text.c_str())); }) ||
        first.empty())
        return 0;
    std::string second;
    // Rejection now counts, since the writer made this text; a null function leaves second empty
    // and fails the comparison below.
    if (!kor_fuzz_protect(
            [&] { second = kor_fuzz_written(MM_BDD_FUNC::read_from_name(first.c_str())); }))
        kor_fuzz_finding("a written equation is rejected when read back");
    if (first != second)
        kor_fuzz_finding("a written equation reads back differently");
    return 0;
}

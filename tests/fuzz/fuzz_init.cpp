// INIT values of look-up tables: the first byte gives the input count, the
// rest is the value.
#include "basmmbdd.h"
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    unsigned short n = data[0] % 8;
    std::string text = kor_fuzz_text(data + 1, size - 1);
    kor_fuzz_protect([&] { delete MM_BDD_FUNC::read_from_init(text.c_str(), n); });
    return 0;
}

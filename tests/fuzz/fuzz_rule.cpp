// The strings of cell models: the first byte chooses an input rule, an output
// rule or a delay; the rest is the text. Accepted rules are written and read
// again; the writings must agree.
#include "basmmmodel.h"
#include "basmmrule.h"
#include "fuzz_harness.h"
#include "ut/ut_strobj.h"

namespace {

// Inputs A, B, C; outputs Q, P.
MM_MODEL* model() {
    static MM_MODEL* m = [] {
        auto* made = new MM_MODEL("FUZZ3", 5, 0, 0);
        made->add_in_name("A", 0);
        made->add_in_name("B", 0);
        made->add_in_name("C", 0);
        made->add_out_name("Q", 0);
        made->add_out_name("P", 0);
        return made;
    }();
    return m;
}

template <class Rule> std::string read_written(const std::string& text) {
    Rule rule(model());
    rule.read(text.c_str());
    UT_STROBJ out;
    rule.write(model(), &out);
    return out.get_text();
}

template <class Rule> void round_trip(const std::string& text) {
    std::string first;
    if (!kor_fuzz_protect([&] { first = read_written<Rule>(text); }))
        return;
    std::string second;
    if (!kor_fuzz_protect([&] { second = read_written<Rule>(first); }))
        kor_fuzz_finding("a written rule is rejected when read back");
    if (first != second)
        kor_fuzz_finding("a written rule reads back differently");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    model();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string text = kor_fuzz_text(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        round_trip<MM_IN_RULE>(text);
        break;
    case 1:
        round_trip<MM_OUT_RULE>(text);
        break;
    default:
        kor_fuzz_protect([&] {
            MM_DLY_SPEC spec(model());
            spec.read(text.c_str());
        });
    }
    return 0;
}

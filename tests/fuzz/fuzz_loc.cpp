// Locations and relative locations: the first byte chooses which (even a location,
// odd a relative location), the rest is the text. A text that parses reads back
// unchanged, and its reading parses again.
#include <memory>

#include "fuzz_harness.h"
#include "pc/pc_constmgr.h"
#include "pc/pc_loc.h"

namespace {

void check_loc(const std::string& text, signed char hierarchical) {
    static const PC_CONSTMGR mgr;
    wchar_t* diag = nullptr;
    std::unique_ptr<PC_LOC> loc(mgr.createLoc(text.c_str(), hierarchical, diag));
    if (!loc)
        return;
    if (text != loc->getString() || loc->isHierarchical() != hierarchical)
        kor_fuzz_finding("a location reads back differently");
    std::unique_ptr<PC_LOC> again(mgr.createLoc(loc->getString(), 0, diag));
    if (!again)
        kor_fuzz_finding("a location's text does not parse again");
}

void check_rloc(const std::string& text) {
    std::unique_ptr<PC_RLOC> rloc(PC_RLOC::createRloc(text.c_str()));
    if (!rloc)
        return;
    if (text != rloc->getString())
        kor_fuzz_finding("a relative location reads back differently");
    std::unique_ptr<PC_RLOC> again(PC_RLOC::createRloc(rloc->getString()));
    if (!again || again->has_extension() != rloc->has_extension())
        kor_fuzz_finding("a relative location's text does not parse again alike");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // A text ends at its first NUL, as any C text does.
    std::string text = kor_fuzz_text(data + 1, size - 1).c_str();
    if (data[0] % 2 == 0)
        check_loc(text, data[0] % 4 == 2);
    else
        check_rloc(text);
    return 0;
}

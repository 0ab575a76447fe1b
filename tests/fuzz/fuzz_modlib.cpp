// Cell-model libraries: the bytes are read as a design-database file, and each
// design's PHYSICAL top block is read as a model. Models stay registered, so
// every input's types get a prefix of their own.
#include <string>

#include "basmmlnwrap.h"
#include "basmmmodel.h"
#include "fuzz_harness.h"
#include "qdm/qdm_builder.h"

namespace {

void read_models(Qdm* qdm, const std::string& prefix) {
    Qdm_DesignItr designs = qdm->GetNativeQdm()->GetDesignItr();
    for (Qdm_Design* design = designs.Next(); design; design = designs.Next()) {
        Qdm_View* view = design->GetViewByName("PHYSICAL");
        Qdm_Block* top = view ? view->GetBlock() : nullptr;
        if (!top)
            continue;
        if (const char* type = LNW::get_string_prop(top, "TYPE"))
            Qdm_Property::NewPropertyString("TYPE", (prefix + type).c_str(), top, true, true);
        MM_MODEL::read_model(top);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static long inputs = 0;
    const std::string prefix = "F" + std::to_string(++inputs) + "_";
    const std::string text = kor_fuzz_text(data, size);
    kor_fuzz_protect([&] {
        Qdm* qdm = Qdm_Builder::FromJson(text.c_str());
        if (!qdm)
            return;
        read_models(qdm, prefix);
        delete qdm;
    });
    return 0;
}

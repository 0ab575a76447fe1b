// Timespecs: the bytes are read as a design-database file. A timing builder over
// the first view of the first design reads the definitions and is offered every
// reference property of every block, pin and network. A database built without
// errors loses the references of logic that drives nothing, as the mapper would
// trim it, is trimmed, and is annotated into a new physical view of the same
// design, which must then write.
#include "fuzz_harness.h"
#include "qdm/qdm_builder.h"
#include "qdm/qdm_io.h"
#include "tmd_build.h"

namespace {

void build_trim_annotate(Qdm* qdm) {
    Qdm_Design* design = qdm->GetNativeQdm()->GetDesignItr().Next();
    Qdm_View* view = design ? design->GetViewItr().Next() : nullptr;
    if (!view)
        return;
    // As the import does: the logical view's new name keeps the physical one from
    // replacing it.
    view->SetName("MAPEXPANDED");
    TmdBuild build(view);
    if (build.errors() != 0)
        return;
    build.trim_refs(TmdBuild::drives_nothing);
    build.annotate(Qdm_View::NewView("FRAGCOVERED", design, true, false, true));
    std::string text, error;
    if (!qdm_write_text(qdm->GetNativeQdm(), &text, &error))
        kor_fuzz_finding("an annotated database cannot be written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = kor_fuzz_text(data, size);
    kor_fuzz_protect([&] {
        Qdm* qdm = Qdm_Builder::FromJson(text.c_str());
        if (!qdm)
            return;
        build_trim_annotate(qdm);
        delete qdm;
    });
    return 0;
}

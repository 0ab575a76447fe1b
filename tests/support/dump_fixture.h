// Fixtures of the circuit text dump: a small logical design whose expanded
// view the annotations name, rendering a circuit to text and reading text back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basmmcct.h"
#include "basmmtmgr.h"
#include "basmmtoken.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"
#include "qdm/qdm_builder.h"
#include "test_files.h"
#include "ut/ut_strobj.h"

// A design with the view "MAPEXPANDED" holding two tagged primitives, whose
// tag manager is installed as the expanded view's (once per process).
struct ExpandedDesign {
    Qdm_Builder b;
    Qdm_Design* design = b.design("logic");
    Qdm_View* view = b.view(design, "MAPEXPANDED");
    Qdm_Block* top = b.top(view, "logic");
    Qdm_Block* and7 = b.prim(top, "and7", 2, 2, 7);
    Qdm_Block* buf8 = b.prim(top, "buf8", 0, 1, 8);
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdh_PrimDesign* prim_design = new Qdh_PrimDesign(&ctx, design);

    ExpandedDesign() {
        prim_design->SpecializeView(view);
        static Qdh_TagManager* tagmgr = new Qdh_TagManager(view);
        Kl_MAPEXP_tagmgr::Instance()->set_tagmgr(tagmgr);
    }
    Qdh_PrimBlock* block(Qdm_Block* native) { return QdmResolve(&ctx, native); }
};

// The dump of the circuit, with the models listing.
inline std::string dump_text(const MM_CCT* cct) {
    UT_STROBJ out;
    auto* ts = new MM_TOKEN_STREAM(&out);
    cct->write_mmm(ts, 1);
    delete ts;
    return out.get_text();
}

// A new scratch circuit read from the text through a file.
inline MM_CCT* read_text(const std::string& text, Qdh_PrimDesign* design = nullptr,
                         const std::string& name = "read") {
    std::string path = kor_test::shared_temp_path("kor_dump_" + name);
    kor_test::write_all(path, text);
    auto* cct = new MM_CCT(static_cast<MM_FACTORY*>(nullptr));
    cct->read_mmm(path.c_str(), design);
    return cct;
}

// The dump after reading the text back.
inline std::string reread(const std::string& text, Qdh_PrimDesign* design = nullptr) {
    std::unique_ptr<MM_CCT> cct(read_text(text, design));
    return dump_text(cct.get());
}

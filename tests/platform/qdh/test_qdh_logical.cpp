// The logical design an import reads: which design and view, and why none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdh/qdh_logical.h"
#include "qdm/qdm_builder.h"

namespace {

// A database of one design "d" with the views named, in that order (none: no design).
struct Case {
    std::vector<std::string> views;
    bool has_design;
    Qdh_LogicalDesign::Problem problem;
    const char* view; // the view read, or null
    bool expanded;
};

} // namespace

TEST(QdhLogicalDesign, PicksExpandedElseTheFirstViewAndSaysWhyNot) {
    const Case cases[] = {
        {{"PHYSICAL", "EXPANDED", "OTHER"}, true, Qdh_LogicalDesign::NONE, "EXPANDED", true},
        {{"PHYSICAL", "OTHER"}, true, Qdh_LogicalDesign::NONE, "PHYSICAL", false},
        {{}, true, Qdh_LogicalDesign::NO_VIEW, nullptr, false},
        {{}, false, Qdh_LogicalDesign::NO_DESIGN, nullptr, false},
    };
    for (const Case& c : cases) {
        Qdm_Builder b;
        if (c.has_design) {
            Qdm_Design* design = b.design("d");
            for (const std::string& name : c.views)
                b.view(design, name.c_str());
        }
        Qdh_LogicalDesign logical = Qdh_LogicalDesign::Open(b.get_qdm());
        const std::string what = c.view ? c.view : "no view";
        EXPECT_EQ(logical.problem, c.problem) << what;
        EXPECT_EQ(logical.expanded, c.expanded) << what;
        if (!c.view) {
            // Nothing is begun on a database that cannot be read.
            EXPECT_EQ(logical.txn, nullptr);
            EXPECT_EQ(logical.context, nullptr);
            EXPECT_EQ(b.get_qdm()->GetTxn(), nullptr);
            continue;
        }
        EXPECT_EQ(b.get_qdm()->GetTxn(), logical.txn.get());
        ASSERT_NE(logical.view, nullptr);
        EXPECT_STREQ(logical.view->GetNativeQdmView()->GetName(), c.view);
        EXPECT_EQ(logical.design->GetNativeQdmDesign()->GetName(), std::string("d"));
        EXPECT_EQ(logical.design->GetViewByName(c.view), logical.view);
        EXPECT_EQ(logical.view->GetContext(), logical.context.get());
    }
}

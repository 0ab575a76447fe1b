/*
 * Checks how location texts are parsed, what keeps an area group alive, what a copied constraint
 * owns, and when two constraints can or must combine. The parsing and combining tests loop over
 * tables that pair an input with its expected result. A constraint takes over the location objects
 * set on it but shares its group with the manager and with other constraints, so the tests never
 * free a group or a location they have handed over.
 */
#include <gtest/gtest.h>

#include <memory>

#include "pc/pc_areagroup.h"
#include "pc/pc_constmgr.h"
#include "pc/pc_constraint.h"
#include "pc/pc_loc.h"

TEST(ConstraintsManager, LocationsParseByTheirSyntax) {
    struct Case {
        const char* text;
        bool parses;
    };
    // An accepted text starts with a letter and has a digit before any dot. One dot may follow,
    // but only with something after it: "P12.A" parses, "P12." and "P12.A.B" don't. "TL" fails for
    // want of a digit, and "A.1" has its only digit after the dot.
    const Case cases[] = {
        {"P12", true},   {"R3C7", true}, {"SLICE_X1Y2", true}, {"P12.A", true},  {"x9_", true},
        {"TL", false},   {"12P", false}, {"_P1", false},       {"P12.", false},  {"P12.A.B", false},
        {"P1 2", false}, {"P-1", false}, {"", false},          {nullptr, false}, {"A.1", false},
    };
    PC_CONSTMGR mgr;
    for (const Case& c : cases) {
        // A non-null start value, so that the null check after the call proves createLoc cleared
        // the pointer, whether or not the text parsed.
        wchar_t* diag = reinterpret_cast<wchar_t*>(&mgr);
        std::unique_ptr<PC_LOC> loc(mgr.createLoc(c.text, 1, diag));
        EXPECT_EQ(loc != nullptr, c.parses) << (c.text ? c.text : "(null)");
        EXPECT_EQ(diag, nullptr);
        if (loc) {
            EXPECT_STREQ(loc->getString(), c.text);
            EXPECT_EQ(loc->isHierarchical(), 1);
        }
    }
}

TEST(ConstraintsManager, RelativeLocationsParseAndKnowTheirExtension) {
    struct Case {
        const char* text;
        bool parses;
        bool extension;
    };
    // Both numbers are required and may carry one minus sign: "R-3C12" parses, "R--1C1" and "RC1"
    // don't. The letters must be upper case with R first, and an extension needs text after its
    // dot.
    const Case cases[] = {
        {"R0C0", true, false},   {"R-3C12", true, false}, {"R1C-1.S0", true, true},
        {"RC1", false, false},   {"R1C", false, false},   {"r1c1", false, false},
        {"R1C1.", false, false}, {"R1C1X", false, false}, {"R--1C1", false, false},
        {"C1R1", false, false},  {"", false, false},      {nullptr, false, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PC_RLOC> rloc(PC_RLOC::createRloc(c.text));
        ASSERT_EQ(rloc != nullptr, c.parses) << (c.text ? c.text : "(null)");
        if (rloc) {
            EXPECT_STREQ(rloc->getString(), c.text);
            EXPECT_EQ(rloc->has_extension(), c.extension) << c.text;
        }
    }
    EXPECT_EQ(PC_RLOC::getExtType(), 0);
}

TEST(ConstraintsManager, SharedAreaGroupOutlivesItsManager) {
    auto* mgr = new PC_CONSTMGR;
    auto* group = new PC_AREA_GROUP("AG1");
    EXPECT_TRUE(mgr->addGroup(group));
    EXPECT_FALSE(mgr->addGroup(group));
    EXPECT_EQ(mgr->findGroup("AG1"), group);
    EXPECT_EQ(mgr->findGroup("AG2"), nullptr);
    EXPECT_EQ(mgr->findGroup(nullptr), nullptr);

    auto a = std::make_unique<PC_CONSTRAINT>();
    a->setAreaGroup(group);
    // The manager goes first, so from here only the constraint keeps the group alive.
    delete mgr;
    // The copy shares the group and copies the rest; both outlive the manager.
    auto b = std::make_unique<PC_CONSTRAINT>(*a);
    // If the copy had not taken its own hold on the group, this would free it and the checks below
    // would read freed memory.
    a.reset();
    ASSERT_EQ(b->getAreaGroup(), group);
    EXPECT_STREQ(b->getAreaGroup()->getName(), "AG1");
}

TEST(ConstraintsManager, ConstraintCopiesWhatItIsGiven) {
    std::string name = "blk";
    PC_CONSTRAINT c;
    c.setBlkname(name.c_str());
    c.setXBlkname("x");
    c.setMacroname("m");
    c.setLoc(new PC_LOC("P12", 0));
    c.setRloc(PC_RLOC::createRloc("R1C2"));
    name = "changed";
    EXPECT_STREQ(c.getBlkname(), "blk");

    PC_CONSTRAINT copy(c);
    // Clearing the original must not reach the copy, which has its own location and names.
    c.setLoc(nullptr);
    c.setBlkname(nullptr);
    EXPECT_EQ(c.getBlkname(), nullptr);
    EXPECT_STREQ(copy.getBlkname(), "blk");
    EXPECT_STREQ(copy.getXBlkname(), "x");
    EXPECT_STREQ(copy.getMacroname(), "m");
    ASSERT_NE(copy.getLoc(), nullptr);
    EXPECT_STREQ(copy.getLoc()->getString(), "P12");
    ASSERT_NE(copy.getRloc(), nullptr);
    EXPECT_NE(copy.getRloc(), c.getRloc());
    EXPECT_STREQ(copy.getRloc()->getString(), "R1C2");
    EXPECT_EQ(copy.getAreaGroup(), nullptr);
    EXPECT_EQ(copy.getModularCellType(), 0);
}

TEST(ConstraintsManager, CombineRules) {
    struct Side {
        const char* blk = nullptr;
        const char* xblk = nullptr;
        const char* loc = nullptr;
        const char* group = nullptr;
    };
    struct Case {
        const char* what;
        Side a, b;
        bool can, must;
    };
    // Only equal block names force a combination; equal locations or groups merely allow it. In
    // {"A", "B"} against {"B"} the block names differ as well, so {"A"} against {nullptr, "A"} is
    // the row that tests exclusion alone.
    const Case cases[] = {
        {"empty", {}, {}, true, false},
        {"equal block names", {"B"}, {"B"}, true, true},
        {"different block names", {"A"}, {"B"}, false, false},
        {"one block name", {"A"}, {}, true, false},
        {"excluded name is the other's block", {"A", "B"}, {"B"}, false, false},
        {"excluded name of the other", {"A"}, {nullptr, "A"}, false, false},
        {"excluded name elsewhere", {"A", "C"}, {"A"}, true, true},
        {"equal locations", {nullptr, nullptr, "P1"}, {nullptr, nullptr, "P1"}, true, false},
        {"different locations", {nullptr, nullptr, "P1"}, {nullptr, nullptr, "P2"}, false, false},
        {"one location", {nullptr, nullptr, "P1"}, {}, true, false},
        {"equal groups",
         {nullptr, nullptr, nullptr, "G"},
         {nullptr, nullptr, nullptr, "G"},
         true,
         false},
        {"different groups",
         {nullptr, nullptr, nullptr, "G"},
         {nullptr, nullptr, nullptr, "H"},
         false,
         false},
        {"one group", {nullptr, nullptr, nullptr, "G"}, {}, true, false},
    };
    PC_CONSTMGR mgr;
    auto make = [&](const Side& s) {
        auto c = std::make_unique<PC_CONSTRAINT>();
        c->setBlkname(s.blk);
        c->setXBlkname(s.xblk);
        if (s.loc)
            c->setLoc(new PC_LOC(s.loc, 0));
        if (s.group) {
            // The manager lives through the whole loop, so a group is made once per name and both
            // sides naming "G" get the same object.
            if (!mgr.findGroup(s.group))
                mgr.addGroup(new PC_AREA_GROUP(s.group));
            c->setAreaGroup(mgr.findGroup(s.group));
        }
        return c;
    };
    for (const Case& c : cases) {
        auto a = make(c.a), b = make(c.b);
        for (int order = 0; order < 2; ++order) {
            const PC_CONSTRAINT* x = order ? b.get() : a.get();
            const PC_CONSTRAINT* y = order ? a.get() : b.get();
            EXPECT_EQ(x->canCombine(y, false), c.can) << c.what;
            EXPECT_EQ(x->mustCombine(y, false), c.must) << c.what;
        }
        // A fixed answer on either side overrides the rules.
        b->set_can_combine(!c.can);
        b->set_must_combine(!c.must);
        // The fixed answers sit on b but are asked through a, and are the opposite of the table's,
        // so the rules could not yield them.
        EXPECT_EQ(a->canCombine(b.get(), false), !c.can) << c.what;
        EXPECT_EQ(a->mustCombine(b.get(), false), !c.must) << c.what;
    }
}

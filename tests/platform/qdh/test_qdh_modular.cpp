// Modular-design records and the file converter.
#include <gtest/gtest.h>

#include "qdh/qdh_fileconv.h"
#include "qdh/qdh_modular.h"
#include "qdm/qdm_builder.h"
#include "qdm_test_util.h"

TEST(QdhModular, RecordsReadFromAFile) {
    Qdm qdm("m", "test", "1", false);
    ASSERT_TRUE(qdm.Open(qdm_good("mapped.qdb").c_str(), nullptr));
    Qdm_Design* design = qdm.GetNativeQdm()->GetDesignItr().Next();
    Qdm_View* logical = design->GetViewByName("MAPEXPANDED");
    Qdh_ModularDesign md(logical, 0);
    EXPECT_TRUE(md.HasActiveModule());
    EXPECT_EQ(md.GetDesignState(), 2);
    EXPECT_STREQ(md.GetPIMPath(), "pims");
    // The modules at 0 and 1 are used below without a null check, so a wrong count has to end the
    // test here. An index outside 0 to 1, negative ones included, gives null.
    ASSERT_EQ(md.GetNumModules(), 2);
    EXPECT_EQ(md.GetModule(2), nullptr);
    EXPECT_EQ(md.GetModule(-1), nullptr);
    Qdh_Module* active = md.GetModule(0);
    Qdh_Module* pim = md.GetModule(1);
    EXPECT_TRUE(active->IsActiveModule());
    EXPECT_FALSE(active->IsPIM());
    EXPECT_TRUE(pim->IsPIM());
    EXPECT_STREQ(active->GetName(), "mod1");
    // The name is the module's name plus ".lnm" in a new array that the caller frees with
    // delete[]. A PIM has no such name and gives null.
    char* lnm = active->BuildLnmName();
    EXPECT_STREQ(lnm, "mod1.lnm");
    delete[] lnm;
    EXPECT_EQ(pim->BuildLnmName(), nullptr);
    // These static queries need only a block, not the record object. A block that is no module,
    // such as the top block, simply answers false.
    EXPECT_TRUE(Qdh_ModularDesign::IsActiveModule(active->GetQdmBlock()));
    EXPECT_FALSE(Qdh_ModularDesign::IsPIM(active->GetQdmBlock()));
    EXPECT_TRUE(Qdh_ModularDesign::IsPIM(pim->GetQdmBlock()));
    EXPECT_FALSE(Qdh_ModularDesign::IsInactiveModule(pim->GetQdmBlock()));
    EXPECT_FALSE(Qdh_ModularDesign::IsActiveModule(logical->GetBlock()));

    // A view without modular records is no error: the object is built and answers with false,
    // zeros and nulls.
    Qdh_ModularDesign none(design->GetViewByName("FRAGCOVERED"), 0);
    EXPECT_FALSE(none.HasActiveModule());
    EXPECT_EQ(none.GetDesignState(), 0);
    EXPECT_EQ(none.GetNumModules(), 0);
    EXPECT_EQ(none.GetPIMPath(), nullptr);
}

TEST(QdhModular, ASecondActiveModuleIsAMisuse) {
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("d"), "V");
    Qdm_Block* top = b.top(view, "t");
    b.module(view, b.block(top, "a"), Qdh_Module::ACTIVE, "a");
    // The first active module is accepted. The second, in the same view, ends the child process
    // with code 3.
    EXPECT_EXIT(b.module(view, b.block(top, "b"), Qdh_Module::ACTIVE, "b"),
                ::testing::ExitedWithCode(3), "second active module");
}

TEST_F(QdmFiles, ReadAsQdmOpensReadOnlyAndNeverWrites) {
    // Works on a copy, so a stray write could not damage the shared sample file.
    std::string file = copy_good("mapped.qdb");
    std::string before = kor_test::read_all(file);
    Qdm* qdm = nullptr;
    Qdm_Txn* txn = nullptr;
    Qdh_FileConv::ReadAsQdm(file.c_str(), qdm, txn, false);
    ASSERT_NE(qdm, nullptr);
    EXPECT_EQ(qdm->GetTxn(), txn);
    // The change is made in memory only. The file is compared after both objects are gone, so a
    // write during their destruction would show up as well.
    Qdm_Design::NewDesign("changed", qdm, true, true);
    delete txn;
    delete qdm;
    EXPECT_EQ(kor_test::read_all(file), before);

    Port_MsgCapture capture;
    // Both variables still hold the deleted objects' addresses, so the nulls below prove that a
    // failed open resets them. It reports no message, which leaves telling the user to the caller.
    Qdh_FileConv::ReadAsQdm(path("missing.qdb").c_str(), qdm, txn, false);
    EXPECT_EQ(qdm, nullptr);
    EXPECT_EQ(txn, nullptr);
    EXPECT_TRUE(capture.get_records().empty());
    EXPECT_EQ(Qdh_FileConv::ReadDesignAsLnd(file.c_str(), false), nullptr);
    EXPECT_FALSE(Qdh_FileConv::WriteAsQdm(file.c_str(), static_cast<LN_DESIGN*>(nullptr)));
    // The two unsupported conversions report one error each. A wrong count stops the test before
    // the first text is read.
    ASSERT_EQ(capture.get_texts(Port_MsgLevel::Error).size(), 2u);
    EXPECT_THAT(capture.get_texts(Port_MsgLevel::Error)[0],
                ::testing::HasSubstr("not supported by the stand-in"));
}

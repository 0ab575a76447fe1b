// The cell-model library reader, on one small fixture library per case under
// tests/circuit/data/ (each test runs in its own process: models stay registered).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "basmmmodel.h"
#include "basmmrule.h"
#include "pm/pm.h"
#include "port/port_msg.h"
#include "ut/ut_strobj.h"

namespace {

using ::testing::ExitedWithCode;

void read_library(const char* folder, const char* file = "mapfrags.qda") {
    std::string path = std::string(KOR_SOURCE_DIR) + "/tests/circuit/data/" + folder;
    setenv("KOR_DEVICE_PATH", path.c_str(), 1);
    PM_SPEC spec(nullptr, 2);
    MM_MODEL::read_model_library(&spec, file);
}

std::string default_rule(const char* type) {
    MM_MODEL* model = MM_MODEL::find_model(type);
    EXPECT_EQ(model->get_num_in_rules(), 1);
    UT_STROBJ text;
    model->get_in_rule(0)->write(model, &text);
    return text.get_text();
}

TEST(ModelLibrary, FileNotFoundNamesTheRequestedFile) {
    EXPECT_EXIT(read_library("nolib", "nosuch.qda"), ExitedWithCode(3),
                "Cannot find mapper frag library file nosuch.qda.\n");
}

TEST(ModelLibrary, NoLibraryDesignsGiveNoModels) {
    std::int32_t before = MM_MODEL::get_num_models();
    read_library("nolib");
    EXPECT_EQ(MM_MODEL::get_num_models(), before);
}

TEST(ModelLibrary, DesignWithoutPhysicalViewIsFatal) {
    EXPECT_EXIT(read_library("noview"), ExitedWithCode(3),
                "Unable to find library physical view.\n");
}

TEST(ModelLibrary, TopBlockWithoutTypeIsSkippedSilently) {
    Port_MsgCapture cap;
    read_library("notype");
    EXPECT_EQ(MM_MODEL::find_model("UNTYPED"), nullptr);
    EXPECT_NE(MM_MODEL::find_model("TYPED"), nullptr);
    EXPECT_TRUE(cap.get_records().empty());
}

TEST(ModelLibrary, TwoDesignsOfOneTypeCollide) {
    EXPECT_EXIT(read_library("collision"), ExitedWithCode(3), "model name collision.\n");
}

TEST(ModelLibrary, RuleAsPlainStringIsAnAssertion) {
    EXPECT_EXIT(read_library("plainrule"), ExitedWithCode(3),
                "prop->GetPropertyType\\(\\) == Qdm_Property::QDM_PROPERTY_STRING_LIST");
}

TEST(ModelLibrary, PinsKeysAndDefaultRules) {
    read_library("pins");
    MM_MODEL* outkeys = MM_MODEL::find_model("OUTKEYS");
    ASSERT_NE(outkeys, nullptr);
    EXPECT_EQ(outkeys->get_num_in(), 1);
    EXPECT_EQ(outkeys->get_global_key(0), nullptr) << "the output's GLOBAL is not applied";
    EXPECT_FALSE(outkeys->is_dangle_constant(0, 1)) << "nor its DANGLE";

    MM_MODEL* split = MM_MODEL::find_model("SPLIT");
    ASSERT_EQ(split->get_num_in(), 1);
    ASSERT_EQ(split->get_num_out(), 1);
    EXPECT_STREQ(split->get_in_name(0), "SNK");
    EXPECT_STREQ(split->get_out_name(0), "OUT");

    EXPECT_EQ(default_rule("AND2X"), "* *   * *   01 ");
    EXPECT_EQ(default_rule("TWO3"), "* * *   * * *   01 01 ");
}

} // namespace

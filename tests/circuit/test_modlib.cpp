// The cell-model library reader, on one small fixture library per case under
// tests/circuit/data/ (each test runs in its own process: models stay registered).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "basmmbdd.h"
#include "basmmwalk.h"

#include "basmmmodel.h"
#include "basmmrule.h"
#include "pm/pm.h"
#include "port/port_msg.h"
#include "ut/ut_strobj.h"

namespace {

using ::testing::ExitedWithCode;

// Reads one fixture library into the process-wide registry. The spec lives only for the duration
// of the call, while the models stay behind for find_model.
void read_library(const char* folder, const char* file = "mapfrags.qda") {
    std::string path = std::string(KOR_SOURCE_DIR) + "/tests/circuit/data/" + folder;
    // The path is set before the spec is built and the library read, and the last argument makes
    // it replace any value already in the environment.
    setenv("KOR_DEVICE_PATH", path.c_str(), 1);
    PM_SPEC spec(nullptr, 2);
    MM_MODEL::read_model_library(&spec, file);
}

// Returns the text of a model's single input rule, for fixtures that are expected to get exactly
// one. The type must have been read before.
std::string default_rule(const char* type) {
    MM_MODEL* model = MM_MODEL::find_model(type);
    EXPECT_EQ(model->get_num_in_rules(), 1);
    UT_STROBJ text;
    model->get_in_rule(0)->write(model, &text);
    return text.get_text();
}

TEST(ModelLibrary, FileNotFoundNamesTheRequestedFile) {
    // The message carries the file name as it was passed in, not the path made from the device
    // folder.
    EXPECT_EXIT(read_library("nolib", "nosuch.qda"), ExitedWithCode(3),
                "Cannot find mapper frag library file nosuch.qda.\n");
}

TEST(ModelLibrary, NoLibraryDesignsGiveNoModels) {
    // The count is compared with its earlier value, so the test does not depend on the registry
    // starting out empty.
    std::int32_t before = MM_MODEL::get_num_models();
    read_library("nolib");
    EXPECT_EQ(MM_MODEL::get_num_models(), before);
}

TEST(ModelLibrary, DesignWithoutPhysicalViewIsFatal) {
    EXPECT_EXIT(read_library("noview"), ExitedWithCode(3),
                "Unable to find library physical view.\n");
}

TEST(ModelLibrary, TopBlockWithoutTypeIsSkippedSilently) {
    // The capture must exist before the read, or a message given while the block is skipped would
    // go unrecorded.
    Port_MsgCapture cap;
    read_library("notype");
    EXPECT_EQ(MM_MODEL::find_model("UNTYPED"), nullptr);
    // Skipping the untyped block does not stop the read: the typed model is still registered.
    EXPECT_NE(MM_MODEL::find_model("TYPED"), nullptr);
    EXPECT_TRUE(cap.get_records().empty());
}

TEST(ModelLibrary, TwoDesignsOfOneTypeCollide) {
    // The fatal message is the one the model constructor gives for a type that is already
    // registered.
    EXPECT_EXIT(read_library("collision"), ExitedWithCode(3), "model name collision.\n");
}

TEST(ModelLibrary, RuleAsPlainStringIsAnAssertion) {
    // The text is the asserted expression itself. Its parentheses are escaped because the pattern
    // is a regular expression.
    EXPECT_EXIT(read_library("plainrule"), ExitedWithCode(3),
                "prop->GetPropertyType\\(\\) == Qdm_Property::QDM_PROPERTY_STRING_LIST");
}

TEST(ModelLibrary, PinsKeysAndDefaultRules) {
    read_library("pins");
    MM_MODEL* outkeys = MM_MODEL::find_model("OUTKEYS");
    ASSERT_NE(outkeys, nullptr);
    // The single input at index 0 is where the output's keys would show up if the reader put them
    // on the wrong pin.
    EXPECT_EQ(outkeys->get_num_in(), 1);
    EXPECT_EQ(outkeys->get_global_key(0), nullptr) << "the output's GLOBAL is not applied";
    EXPECT_FALSE(outkeys->is_dangle_constant(0, 1)) << "nor its DANGLE";

    MM_MODEL* split = MM_MODEL::find_model("SPLIT");
    ASSERT_EQ(split->get_num_in(), 1);
    ASSERT_EQ(split->get_num_out(), 1);
    // Inputs and outputs are numbered separately, so both names are at index 0.
    EXPECT_STREQ(split->get_in_name(0), "SNK");
    EXPECT_STREQ(split->get_out_name(0), "OUT");

    // The whole text is compared, so the runs of blanks and the trailing blank count too.
    EXPECT_EQ(default_rule("AND2X"), "* *   * *   01 ");
    EXPECT_EQ(default_rule("TWO3"), "* * *   * * *   01 01 ");
}

// The block properties beyond pins and input rules, against a model without them.
TEST(ModelLibrary, MarksOutputRulesCopyNamesFunctionAndDelays) {
    // Both models come from one library, so the settings found on PROPS must not leak into PLAIN.
    read_library("props");
    MM_MODEL* plain = MM_MODEL::find_model("PLAIN");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->can_boot_cycle());
    EXPECT_FALSE(plain->constant_stopper());
    EXPECT_FALSE(plain->funky_no_trim());
    EXPECT_EQ(plain->get_num_out_rules(), 0);
    EXPECT_EQ(plain->get_num_copy_propnames(), 1); // SECURE_CONFIG, every model's
    EXPECT_EQ(plain->get_equiv_func(), nullptr);
    EXPECT_EQ(plain->get_num_delay_specs(), 0);

    MM_MODEL* m = MM_MODEL::find_model("PROPS");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->can_boot_cycle());
    EXPECT_TRUE(m->constant_stopper());
    EXPECT_TRUE(m->funky_no_trim());

    std::vector<std::string> out_rules;
    for (unsigned short i = 0; i < m->get_num_out_rules(); ++i) {
        // A new text object for each rule keeps the rules apart, so each can be compared on its
        // own and in order.
        UT_STROBJ text;
        m->get_out_rule(i)->write(m, &text);
        out_rules.push_back(text.get_text());
    }
    EXPECT_EQ(out_rules, (std::vector<std::string>{"X   X * ", "*   * X "}));

    std::vector<std::string> copy_names;
    for (const char* name : mm_copy_propnames(m))
        copy_names.push_back(name);
    // The entry with a comma stays one name; it is not split into two.
    EXPECT_EQ(copy_names, (std::vector<std::string>{"SECURE_CONFIG", "DRIVE", "SLEW,HIGHEST"}));

    ASSERT_NE(m->get_equiv_func(), nullptr);
    // The functions are compared by what they compute, not by their text. The one read here
    // belongs to the test, which deletes it.
    MM_BDD_FUNC* and2 = MM_BDD_FUNC::read_from_name("(<0>*<1>)");
    EXPECT_TRUE(m->get_equiv_func()->is_equivalent(and2));
    delete and2;

    // Each spec names the input and the output it times.
    ASSERT_EQ(m->get_num_delay_specs(), 2);
    // match_delay_spec takes an input index and an output index. Each spec must match its own
    // input and reject the other, since a spec that matched everything would pass the positive
    // checks alone.
    const MM_DLY_SPEC* a_to_y = m->get_delay_spec(0);
    const MM_DLY_SPEC* b_to_y = m->get_delay_spec(1);
    EXPECT_TRUE(a_to_y->match_delay_spec(0, 0));
    EXPECT_FALSE(a_to_y->match_delay_spec(1, 0));
    EXPECT_DOUBLE_EQ(a_to_y->get_delay(), 2.5);
    EXPECT_TRUE(b_to_y->match_delay_spec(1, 0));
    EXPECT_FALSE(b_to_y->match_delay_spec(0, 0));
    EXPECT_DOUBLE_EQ(b_to_y->get_delay(), 4.0);
}

} // namespace

// With VOR_MAP_CHECK_EQN_STRING and VOR_MAP_DJ_VERBOSE set at load.
#include <gtest/gtest.h>

#include "basmmbdd.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "ut/ut_strobj.h"

TEST(BddEqnCheck, WritersReadTheirTextBack) {
    ASSERT_NE(Port_Env::GetEnv("VOR_MAP_CHECK_EQN_STRING"), nullptr);
    MM_BDD_FUNC* f = MM_BDD_FUNC::read_from_name("((<0>*<1>)+!<2>)");
    // Opened after the read, so the count below covers only what the two writers report.
    Port_MsgCapture capture;
    UT_STROBJ text;
    f->write_to_string(&text);
    UT_STROBJ config;
    f->write_packer_eqn_string(&config);
    auto lines = capture.get_texts(Port_MsgLevel::Debug);
    // Two lines per writer, the text read back and then the verdict. The assertion stops the test
    // before a shorter list is indexed.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string("newfun: ") + text.get_text() + " \n");
    EXPECT_EQ(lines[1].rfind("eqn equivalent: ", 0), 0u);
    EXPECT_EQ(lines[2], std::string("newfun: ") + config.get_text() + " \n");
    // Both verdict lines must match in full, since both texts describe the same function.
    EXPECT_EQ(lines[3], lines[1]);
    EXPECT_TRUE(capture.get_texts(Port_MsgLevel::Error).empty());
    delete f;
}

// read_physical with a logical-netlist design registered: the old mapped-netlist
// reader reads nothing into a fresh circuit, says so once per process, and refuses a
// circuit that already holds a logical design.
#include <gtest/gtest.h>

#include <string>

#include "basmamgr.h"
#include "ln/ln.h"
#include "port/port_msg.h"

using ::testing::ExitedWithCode;

namespace {

// Evaluates the lines in turn; the status of the last.
int run(MA_MAPMGR& mapmgr, std::initializer_list<const char*> lines) {
    int status = 0;
    for (const char* line : lines)
        status = mapmgr.eval_script(line);
    return status;
}

} // namespace

TEST(ReadPhysical, ReadsNothingIntoAFreshCircuitAndSaysSoOnce) {
    LN_DESIGN design("d", nullptr);
    MA_MAPMGR::init_lnd(&design);
    MA_MAPMGR mapmgr;
    EXPECT_EQ(run(mapmgr, {"set f [create_factory]", "set c [create_cct $f]"}), 0);
    Port_MsgCapture capture;
    EXPECT_EQ(run(mapmgr, {"read_physical $c"}), 0);
    EXPECT_STREQ(mapmgr.get_result(), "");
    EXPECT_EQ(run(mapmgr, {"read_physical $c"}), 0);
    EXPECT_EQ(capture.get_texts(Port_MsgLevel::Debug),
              std::vector<std::string>{"need to port read_lnm() to Qdm\n"});
    EXPECT_EQ(run(mapmgr, {"delete_cct $c", "delete_factory $f"}), 0);
}

TEST(ReadPhysicalDeath, ACircuitThatHoldsALogicalDesignIsRefused) {
    EXPECT_EXIT(
        {
            LN_DESIGN design("d", nullptr);
            MA_MAPMGR::init_lnd(&design);
            MA_MAPMGR mapmgr;
            const std::string build =
                "build_cct $c " KOR_SOURCE_DIR "/examples/counter/counter.qdb";
            run(mapmgr, {"set f [create_factory]", "set c [create_cct $f]", build.c_str(),
                         "read_physical $c"});
        },
        ExitedWithCode(3), "already been read");
}

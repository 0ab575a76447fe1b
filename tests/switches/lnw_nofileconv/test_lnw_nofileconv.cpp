// With VOR_MAP_DONT_USE_FILECONV set at load, designs and libraries are read
// and written as streams through the logical-netlist environment.
#include <gtest/gtest.h>

#include <string>

#include "basmmlnwrap.h"

using ::testing::ExitedWithCode;

// A file that exists, so opening it succeeds and the calls return null instead of exiting.
const std::string existing = std::string(KOR_SOURCE_DIR) + "/data/mapfrags.qda";

TEST(LnwNoFileConv, ReadsThroughTheEnvironment) {
    // Must run before anything in this process creates the environment, or the null check that
    // follows fails. The first create_design call then brings it into being.
    LNW::delete_design(nullptr); // no environment yet: nothing to do
    EXPECT_EQ(LNW::get_ln_env(), nullptr);
    EXPECT_EQ(LNW::create_design(existing.c_str(), 0), nullptr) << "the stand-in reads nothing";
    EXPECT_NE(LNW::get_ln_env(), nullptr);
    EXPECT_EQ(LNW::create_library(existing.c_str()), nullptr);
    // EXPECT_EXIT runs the call in a child process, so exit code 3 ends the child and the test
    // goes on.
    EXPECT_EXIT(LNW::create_design("/no/such/d.lnd", 0), ExitedWithCode(3),
                "Cannot open lnd file /no/such/d.lnd.\n");
    EXPECT_EXIT(LNW::create_library("/no/such/l.lnl"), ExitedWithCode(3),
                "Cannot open lnl file /no/such/l.lnl.\n");
}

TEST(LnwNoFileConv, WritesThroughTheEnvironment) {
    LN_DESIGN design("d", nullptr);
    LN_LIBRARY library("lib");
    EXPECT_EXIT(LNW::write_design("/no/such/dir/d.lnm", &design), ExitedWithCode(3),
                "Cannot open lnm file /no/such/dir/d.lnm.\n");
    EXPECT_EXIT(LNW::write_library("/no/such/dir/l.lnl", &library), ExitedWithCode(3),
                "Problem opening model library file /no/such/dir/l.lnl.\n");
    // The build directory exists, so the open succeeds and the failure comes from the write, with
    // a different message from the missing directory above.
    std::string file = std::string(KOR_BINARY_DIR) + "/lnw_nofileconv.lnm";
    EXPECT_EXIT(LNW::write_design(file.c_str(), &design), ExitedWithCode(3),
                "Cannot write lnm file .*lnw_nofileconv.lnm.\n");
}

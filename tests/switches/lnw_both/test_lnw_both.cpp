// With both VOR_MAP_WRITE_QDM and VOR_MAP_DONT_USE_FILECONV set at load, the
// environment writes the native stream: the converter is not used.
#include <gtest/gtest.h>

#include <string>

#include "basmmlnwrap.h"

TEST(LnwBoth, WritesTheNativeStream) {
    LN_DESIGN design("d", nullptr);
    LN_LIBRARY library("lib");
    std::string file = std::string(KOR_BINARY_DIR) + "/lnw_both.lnm";
    EXPECT_EXIT(LNW::write_design(file.c_str(), &design), ::testing::ExitedWithCode(3),
                "Cannot write lnm file .*lnw_both.lnm.\n");
    EXPECT_EXIT(LNW::write_library(file.c_str(), &library), ::testing::ExitedWithCode(3),
                "Problem writing model library file .*lnw_both.lnm.\n");
}
